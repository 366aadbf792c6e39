#include "AcquisitionEngine.h"

#include <cmath>
#include <new>

namespace zkdm {
namespace {

using Clock = RequestQueue::Clock;

// How often an idle driver looks at the statistics, so that the frame rate falls to 0 when
// frames stop.
constexpr auto kIdleTick = std::chrono::milliseconds(500);

// The longest time between two frames: a slower frame rate, down to the smallest positive
// double whose interval no clock holds, waits as long.
constexpr Clock::duration kLongestFrameInterval = std::chrono::hours(24);

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The time from one frame to the next at `rate_Hz`; none at 0 or less, or not a number.
Clock::duration frameIntervalFor(double rate_Hz) {
    if (!(rate_Hz > 0.0)) {
        return Clock::duration::zero();
    }
    const double interval_s = 1.0 / rate_Hz;
    return interval_s < seconds(kLongestFrameInterval)
               ? std::chrono::duration_cast<Clock::duration>(
                     std::chrono::duration<double>(interval_s))
               : kLongestFrameInterval;
}

} // namespace

AcquisitionEngine::AcquisitionEngine(std::shared_ptr<AcquisitionSink> sink, int32_t requestCount)
    : sink_(std::move(sink)), queue_(requestCount), opened_(Clock::now()),
      driver_([this] { driverLoop(); }) {
}

AcquisitionEngine::~AcquisitionEngine() {
    shutdown();
}

void AcquisitionEngine::shutdown() {
    std::call_once(stopped_, [this] {
        queue_.close();
        driver_.join();
    });
}

int64_t AcquisitionEngine::microsecondsSinceOpen(Clock::time_point at) const {
    return std::chrono::duration_cast<std::chrono::microseconds>(at - opened_).count();
}

int32_t AcquisitionEngine::requestImage() {
    // The driver is woken once the request's state is published, so that it does not wake
    // only to wait while the caller publishes.
    const int32_t requestNr = queue_.queueRequest(false);
    if (requestNr < 0) {
        return requestNr;
    }
    publishState(requestNr);
    // Taken back here unless the driver got it first; the driver fails it the same way.
    if (!present_ && queue_.withdraw(requestNr)) {
        failWithdrawn({requestNr}, RequestResult::DeviceRemoved);
    }
    queue_.wakeDriver();
    return requestNr;
}

zkResult AcquisitionEngine::waitForResult(int32_t timeout_ms, int32_t& requestNr) {
    const zkResult result = queue_.waitForResult(timeout_ms, requestNr);
    if (result == ZK_OK) {
        publishState(requestNr);
    }
    return result;
}

zkResult AcquisitionEngine::unlockRequest(int32_t requestNr) {
    const zkResult result = queue_.unlock(requestNr);
    if (result == ZK_OK) {
        publishState(requestNr);
    }
    return result;
}

zkResult AcquisitionEngine::resetRequestQueue() {
    failWithdrawn(queue_.withdrawQueued(), RequestResult::Aborted);
    return ZK_OK;
}

zkResult AcquisitionEngine::describeImage(int32_t requestNr, ImageBuffer& buffer,
                                          std::shared_ptr<const void>* owner) const {
    return queue_.describeImage(requestNr, buffer, owner);
}

zkResult AcquisitionEngine::setRequestCount(int32_t count) {
    return queue_.resize(count);
}

int32_t AcquisitionEngine::requestCount() const {
    return queue_.slotCount();
}

void AcquisitionEngine::unplug() {
    present_ = false;
    failWithdrawn(queue_.withdrawQueued(), RequestResult::DeviceRemoved);
}

void AcquisitionEngine::replug() {
    present_ = true;
}

void AcquisitionEngine::failWithdrawn(const std::vector<int32_t>& requests, RequestResult result) {
    if (requests.empty()) {
        return;
    }
    {
        std::lock_guard lock(statisticsMutex_);
        const auto count = static_cast<int32_t>(requests.size());
        if (result == RequestResult::Aborted) {
            statistics_.abortedRequestsCount += count;
        } else {
            statistics_.errorCount += count;
        }
    }
    for (const int32_t requestNr : requests) {
        FrameInfo info;
        info.requestNr = requestNr;
        info.result = result;
        finish(info);
    }
}

void AcquisitionEngine::resetStatistics() {
    {
        std::lock_guard lock(statisticsMutex_);
        statistics_ = {};
        frameRate_.reset();
        captureTimeSum_ = imageProcTimeSum_ = queueTimeSum_ = 0.0;
        timedFrames_ = 0;
    }
    publishStatistics();
}

AcquisitionStatistics AcquisitionEngine::currentStatistics() const {
    AcquisitionStatistics current = statistics_;
    current.framesPerSecond = frameRate_.rate(Clock::now());
    if (timedFrames_ > 0) {
        const auto n = static_cast<double>(timedFrames_);
        current.captureTime_s = captureTimeSum_ / n;
        current.imageProcTime_s = imageProcTimeSum_ / n;
        current.queueTime_s = queueTimeSum_ / n;
    }
    return current;
}

AcquisitionStatistics AcquisitionEngine::statistics() const {
    std::lock_guard lock(statisticsMutex_);
    return currentStatistics();
}

void AcquisitionEngine::publishState(int32_t requestNr) {
    std::lock_guard lock(publishMutex_);
    sink_->publishState(requestNr, queue_.state(requestNr));
}

void AcquisitionEngine::publishStatistics() {
    std::lock_guard publishing(publishMutex_);
    const AcquisitionStatistics current = statistics();
    if (published_ == current) {
        return;
    }
    published_ = current;
    sink_->publishStatistics(current);
}

void AcquisitionEngine::finish(const FrameInfo& info) {
    // Under the publication lock until the queue has it, so that no state published from
    // another thread in between can overwrite Ready with an older state.
    std::lock_guard publishing(publishMutex_);
    const AcquisitionStatistics current = statistics();
    const bool changed = published_ != current;
    published_ = current;
    sink_->finishFrame(info, changed ? &current : nullptr);
    queue_.finishCapture(info.requestNr, info.layout);
}

void AcquisitionEngine::driverLoop() {
    for (;;) {
        const auto requestNr =
            queue_.beginCapture(lastFrameStart_ + frameInterval_, Clock::now() + kIdleTick);
        if (requestNr) {
            capture(*requestNr);
        } else if (queue_.closed()) {
            return;
        } else {
            publishStatistics();
        }
    }
}

void AcquisitionEngine::capture(int32_t requestNr) {
    const auto taken = Clock::now();
    const auto queuedAt = queue_.queuedAt(requestNr);
    // Frames keep to their schedule, so that waking late does not slow the rate down; after
    // a pause of more than one frame the schedule starts again from now.
    const auto scheduled = lastFrameStart_ + frameInterval_;
    lastFrameStart_ = taken - scheduled < frameInterval_ ? scheduled : taken;
    const CaptureSettings settings = [&] {
        std::lock_guard publishing(publishMutex_);
        return sink_->startFrame(requestNr);
    }();
    frameInterval_ = frameIntervalFor(settings.frameRate_Hz);

    FrameInfo info;
    info.requestNr = requestNr;
    info.exposeStart_us = microsecondsSinceOpen(taken);
    info.exposeTime_us = static_cast<int32_t>(std::lround(settings.exposure_us));
    info.gain_dB = settings.gain_dB;
    info.offsetX = settings.offsetX;
    info.offsetY = settings.offsetY;
    info.layout = frameLayoutFor(settings.pixelFormat, settings.width, settings.height);
    double renderSeconds = 0.0;
    if (!present_) {
        info.result = RequestResult::DeviceRemoved;
    } else if (!info.layout) {
        info.result = RequestResult::Error;
    } else {
        try {
            std::byte* memory = queue_.reserveMemory(requestNr, info.layout->size);
            const auto renderStart = Clock::now();
            generator_.render(*info.layout,
                              {framesProduced_++, settings.exposure_us, settings.gain_dB,
                               settings.referenceExposure_us, settings.pattern,
                               settings.patternSpeed},
                              memory);
            renderSeconds = seconds(Clock::now() - renderStart);
            info.data = memory;
            info.imageAverage = generator_.averageLevel();
        } catch (const std::bad_alloc&) {
            info.result = RequestResult::OutOfMemory;
        }
    }
    // Also when the device went away while the frame was produced.
    if (!present_) {
        info.result = RequestResult::DeviceRemoved;
    }
    if (info.result != RequestResult::Ok) {
        info.layout.reset();
    }
    const auto done = Clock::now();
    info.timeStamp_us = microsecondsSinceOpen(done);
    {
        std::lock_guard lock(statisticsMutex_);
        if (info.result == RequestResult::Ok) {
            info.frameId = ++framesDelivered_;
            ++statistics_.frameCount;
            frameRate_.frame(done);
            captureTimeSum_ += seconds(done - taken);
            imageProcTimeSum_ += renderSeconds;
            queueTimeSum_ += seconds(taken - queuedAt);
            ++timedFrames_;
        } else {
            ++statistics_.errorCount;
        }
    }
    finish(info);
}

} // namespace zkdm
