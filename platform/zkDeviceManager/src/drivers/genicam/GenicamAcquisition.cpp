/*
 * Runs a camera's acquisition on two threads that start in the constructor. The feeder takes the
 * requests the queue hands out and starts the camera on the first of them. It then pushes each
 * request's memory into the Aravis stream as a buffer. The collector pops the filled buffers,
 * checks that the image lies in that memory with a known layout, and finishes the request.
 * inStream_, under streamMutex_, records which requests the stream holds and when they were
 * pushed, so that a failure hands each back once and a late buffer is ignored. shutdown closes the
 * queue and joins the feeder before the collector, and only then drops the stream.
 */
#include "GenicamAcquisition.h"

#include "PixelFormats.h"

#include <new>

namespace zkdm::genicam {
namespace {

// How often an idle feeder publishes the statistics, so that the frame rate falls to 0 when
// frames stop, and how long the collector waits for a buffer before it looks whether to stop.
constexpr auto kIdleTick = std::chrono::milliseconds(500);
// The value is in microseconds, as Aravis's pop timeout takes it: 100 ms between the collector's
// checks of stopping_.
constexpr guint64 kPopTimeout_us = 100000;

// Gives the duration as fractional seconds, for example 33 ms as 0.033.
double seconds(RequestQueue::Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Keeps the request number in the buffer's user data, so the collector can tell which request a
// buffer is for; requestOf reads it back, so request 7 goes in as 7 and comes out as 7.
gpointer tagOf(int32_t requestNr) {
    return reinterpret_cast<gpointer>(static_cast<std::intptr_t>(requestNr));
}

int32_t requestOf(ArvBuffer* buffer) {
    return static_cast<int32_t>(reinterpret_cast<std::intptr_t>(arv_buffer_get_user_data(buffer)));
}

} // namespace

std::shared_ptr<GenicamAcquisition>
GenicamAcquisition::create(ArvDevice* camera, StoreAccess& access,
                           std::shared_ptr<AcquisitionSink> sink, int32_t requestCount) {
    // The stream is made without a callback: buffers come back only through
    // arv_stream_timeout_pop_buffer in collectLoop.
    ArvStream* stream = arv_device_create_stream(camera, nullptr, nullptr, nullptr);
    if (stream == nullptr) {
        return nullptr;
    }
    // The constructor is private, so std::make_shared cannot reach it.
    return std::shared_ptr<GenicamAcquisition>(
        new GenicamAcquisition(camera, stream, access, std::move(sink), requestCount));
}

// The camera gets its own reference, while the stream made in create is adopted. feeder_ and
// collector_ are declared last, so every member they use is built before the threads run.
GenicamAcquisition::GenicamAcquisition(ArvDevice* camera, ArvStream* stream, StoreAccess& access,
                                       std::shared_ptr<AcquisitionSink> sink, int32_t requestCount)
    : camera_(static_cast<ArvDevice*>(g_object_ref(camera))), stream_(stream), access_(access),
      sink_(std::move(sink)), queue_(requestCount), opened_(Clock::now()),
      feeder_([this] { feedLoop(); }), collector_([this] { collectLoop(); }) {
}

GenicamAcquisition::~GenicamAcquisition() {
    shutdown();
}

// call_once makes a second shutdown, such as the one in the destructor, do nothing.
void GenicamAcquisition::shutdown() {
    std::call_once(stopped_, [this] {
        queue_.close();
        // Closing the queue lets the feeder's beginCapture return nothing, so feedLoop ends.
        // Joining the feeder before the collector stops means no buffer is pushed once no one
        // pops. The join also makes the feeder's last write of acquiring_ visible to the check
        // below.
        feeder_.join();
        stopping_ = true;
        collector_.join();
        if (acquiring_) {
            arv_device_execute_command(camera_.get(), "AcquisitionStop", nullptr);
        }
        // The stream ends its thread and drops its buffers before the requests' memory they
        // lend goes away.
        std::lock_guard lock(streamMutex_);
        stream_.reset();
        inStream_.clear();
    });
}

int32_t GenicamAcquisition::requestImage() {
    // A negative number is the queue's error code and is returned unchanged.
    const int32_t requestNr = queue_.queueRequest(false);
    if (requestNr < 0) {
        return requestNr;
    }
    publishState(requestNr);
    // withdraw fails when the feeder has already taken the request; feed then fails it itself,
    // because present_ is false.
    if (!present_ && queue_.withdraw(requestNr)) {
        fail({requestNr}, RequestResult::DeviceRemoved);
    }
    queue_.wakeDriver();
    return requestNr;
}

zkResult GenicamAcquisition::waitForResult(int32_t timeout_ms, int32_t& requestNr) {
    const zkResult result = queue_.waitForResult(timeout_ms, requestNr);
    if (result == ZK_OK) {
        // Only a request that was actually handed back has a new state to publish.
        publishState(requestNr);
    }
    return result;
}

zkResult GenicamAcquisition::unlockRequest(int32_t requestNr) {
    const zkResult result = queue_.unlock(requestNr);
    if (result == ZK_OK) {
        publishState(requestNr);
    }
    return result;
}

zkResult GenicamAcquisition::resetRequestQueue() {
    // Only requests still waiting in the queue are aborted; those already pushed into the stream
    // complete as usual. The call always returns ZK_OK.
    fail(queue_.withdrawQueued(), RequestResult::Aborted);
    return ZK_OK;
}

zkResult GenicamAcquisition::describeImage(int32_t requestNr, ImageBuffer& buffer,
                                           std::shared_ptr<const void>* owner) const {
    return queue_.describeImage(requestNr, buffer, owner);
}

void GenicamAcquisition::unplug() {
    // present_ is cleared first so that requests queued from now on are failed by requestImage or
    // feed rather than pushed.
    present_ = false;
    fail(queue_.withdrawQueued(), RequestResult::DeviceRemoved);
    failInStream(RequestResult::DeviceRemoved);
}

void GenicamAcquisition::replug() {
    present_ = true;
}

void GenicamAcquisition::failInStream(RequestResult result) {
    // The numbers are copied out so that fail runs after streamMutex_ is released. fail publishes
    // through finish, whose statistics read takes streamMutex_ again in underruns.
    std::vector<int32_t> requests;
    {
        std::lock_guard lock(streamMutex_);
        if (!stream_ || inStream_.empty()) {
            return;
        }
        // The stream drops the buffers it holds; it runs again for the next request.
        arv_stream_stop_thread(stream_.get(), TRUE);
        for (const auto& [requestNr, pushed] : inStream_) {
            requests.push_back(requestNr);
        }
        inStream_.clear();
        // A buffer the collector popped before the stop finds no entry in inStream_ and is dropped
        // in complete.
        arv_stream_start_thread(stream_.get());
    }
    fail(requests, result);
}

// Aborted requests count as aborted and every other result counts as an error; for example, three
// requests withdrawn on unplugging add 3 to errorCount. Each is finished with no layout or data.
void GenicamAcquisition::fail(const std::vector<int32_t>& requests, RequestResult result) {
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

void GenicamAcquisition::feedLoop() {
    for (;;) {
        // beginCapture returns nothing when the idle deadline passes or the queue is closed; only
        // a closed queue ends the loop.
        const auto requestNr = queue_.beginCapture(Clock::now(), Clock::now() + kIdleTick);
        if (requestNr) {
            feed(*requestNr);
        } else if (queue_.closed()) {
            return;
        } else {
            publishStatistics();
        }
    }
}

void GenicamAcquisition::feed(int32_t requestNr) {
    // The camera is touched only under the store's read lock, so a feature write from the library
    // cannot run at the same time.
    publishState(requestNr);
    gint64 payload = 0;
    // Once AcquisitionStart has succeeded, started stays true, so the command is sent only for the
    // first request, or again after a failed attempt.
    bool started = acquiring_;
    access_.read([&](const ComponentStore&) {
        payload = arv_device_get_integer_feature_value(camera_.get(), "PayloadSize", nullptr);
        if (!started) {
            Error error;
            arv_device_execute_command(camera_.get(), "AcquisitionStart", error.out());
            started = !error;
        }
    });
    acquiring_ = started;
    if (!present_ || payload <= 0 || !started) {
        // A missing camera, a payload of 0 or less, or a failed start fails only this request. The
        // next request tries to start the camera again.
        fail({requestNr}, present_ ? RequestResult::Error : RequestResult::DeviceRemoved);
        return;
    }
    std::byte* memory = nullptr;
    try {
        // The request's memory is sized to PayloadSize; if it cannot be had, the request comes
        // back as OutOfMemory and nothing is pushed.
        memory = queue_.reserveMemory(requestNr, static_cast<std::size_t>(payload));
    } catch (const std::bad_alloc&) {
        fail({requestNr}, RequestResult::OutOfMemory);
        return;
    }
    // The buffer lends the request's memory to the stream; it frees none of it.
    ArvBuffer* buffer =
        arv_buffer_new_full(static_cast<std::size_t>(payload), memory, tagOf(requestNr), nullptr);
    std::lock_guard lock(streamMutex_);
    // The request is recorded before the push, and under the same lock, so that the collector and
    // failInStream always find it. The push time serves as the exposure start and as the start of
    // the capture time.
    inStream_.emplace(requestNr, Clock::now());
    arv_stream_push_buffer(stream_.get(), buffer);
}

void GenicamAcquisition::collectLoop() {
    while (!stopping_) {
        // The pop returns null after 100 ms without a frame, so stopping_ is seen soon after
        // shutdown sets it.
        if (ArvBuffer* buffer = arv_stream_timeout_pop_buffer(stream_.get(), kPopTimeout_us)) {
            complete(buffer);
        }
    }
}

void GenicamAcquisition::complete(ArvBuffer* filled) {
    // Holds the popped buffer so that it is released on every return below.
    const GObjectPtr<ArvBuffer> buffer(filled);
    const int32_t requestNr = requestOf(filled);
    Clock::time_point pushed;
    {
        std::lock_guard lock(streamMutex_);
        const auto it = inStream_.find(requestNr);
        // A request failed meanwhile (unplugged) was given back already.
        if (it == inStream_.end()) {
            return;
        }
        pushed = it->second;
        inStream_.erase(it);
    }
    const auto done = Clock::now();
    FrameInfo info;
    info.requestNr = requestNr;
    // Both times are in microseconds since the acquisition was made; for example, a push 2.000 s
    // and a completion 2.033 s after opening give exposeStart_us 2000000 and timeStamp_us 2033000.
    info.timeStamp_us =
        std::chrono::duration_cast<std::chrono::microseconds>(done - opened_).count();
    info.exposeStart_us =
        std::chrono::duration_cast<std::chrono::microseconds>(pushed - opened_).count();
    // A result stays Error unless the status is success, the pixel format and the frame layout are
    // known, and the image fits the request's memory.
    info.result = RequestResult::Error;
    bool incomplete = false;
    if (arv_buffer_get_status(filled) == ARV_BUFFER_STATUS_SUCCESS) {
        const auto format = libraryPixelFormat(arv_buffer_get_image_pixel_format(filled));
        const auto layout = format ? frameLayoutFor(*format, arv_buffer_get_image_width(filled),
                                                    arv_buffer_get_image_height(filled))
                                   : std::nullopt;
        std::size_t size = 0;
        const void* data = arv_buffer_get_image_data(filled, &size);
        std::size_t lent = 0;
        const void* memory = arv_buffer_get_data(filled, &lent);
        // The image lies in the request's own memory, where the caller will look for it.
        if (layout && data == memory && size >= layout->size) {
            info.result = RequestResult::Ok;
            info.layout = layout;
            info.data = data;
            info.offsetX = arv_buffer_get_image_x(filled);
            info.offsetY = arv_buffer_get_image_y(filled);
        }
    } else {
        // Only a failed buffer status counts as incomplete; a good buffer in an unknown format
        // counts as an error alone.
        incomplete = true;
    }
    {
        std::lock_guard lock(statisticsMutex_);
        if (info.result == RequestResult::Ok) {
            // frameId counts the frames delivered since the acquisition was made; resetStatistics
            // does not set it back.
            info.frameId = ++framesDelivered_;
            ++statistics_.frameCount;
            frameRate_.frame(done);
            captureTimeSum_ += seconds(done - pushed);
            // The queue time is from the moment the request was queued to its push; with the
            // capture time above, these give the averages in statistics.
            queueTimeSum_ += seconds(pushed - queue_.queuedAt(requestNr));
            ++timedFrames_;
        } else {
            ++statistics_.errorCount;
            statistics_.framesIncompleteCount += incomplete ? 1 : 0;
        }
    }
    finish(info);
}

// The stream counts since it started, which is why statistics subtracts underrunsAtReset_. The
// lock keeps shutdown from dropping the stream during the read, and without a stream the result is
// 0.
guint64 GenicamAcquisition::underruns() {
    guint64 completed = 0;
    guint64 failures = 0;
    guint64 underruns = 0;
    std::lock_guard lock(streamMutex_);
    if (stream_) {
        arv_stream_get_statistics(stream_.get(), &completed, &failures, &underruns);
    }
    return underruns;
}

AcquisitionStatistics GenicamAcquisition::statistics() {
    const guint64 underruns = this->underruns();
    std::lock_guard lock(statisticsMutex_);
    AcquisitionStatistics current = statistics_;
    // For example, 12 underruns now and 10 at the last reset give 2 lost images.
    current.lostImagesCount = static_cast<int32_t>(underruns - underrunsAtReset_);
    current.framesPerSecond = frameRate_.rate(Clock::now());
    // Averages are computed only from frames that were timed; until the first Ok frame the fields
    // keep the values in statistics_.
    if (timedFrames_ > 0) {
        const auto n = static_cast<double>(timedFrames_);
        current.captureTime_s = captureTimeSum_ / n;
        current.queueTime_s = queueTimeSum_ / n;
    }
    return current;
}

void GenicamAcquisition::resetStatistics() {
    // The underrun count is read before statisticsMutex_ is taken, as in statistics, so
    // streamMutex_ is never taken while statisticsMutex_ is held.
    const guint64 underruns = this->underruns();
    {
        std::lock_guard lock(statisticsMutex_);
        underrunsAtReset_ = underruns;
        statistics_ = {};
        frameRate_.reset();
        captureTimeSum_ = queueTimeSum_ = 0.0;
        timedFrames_ = 0;
    }
    publishStatistics();
}

void GenicamAcquisition::publishState(int32_t requestNr) {
    std::lock_guard lock(publishMutex_);
    sink_->publishState(requestNr, queue_.state(requestNr));
}

void GenicamAcquisition::publishStatistics() {
    std::lock_guard publishing(publishMutex_);
    const AcquisitionStatistics current = statistics();
    // Idle ticks publish nothing unless something changed, such as the frame rate dropping.
    if (published_ == current) {
        return;
    }
    published_ = current;
    sink_->publishStatistics(current);
}

void GenicamAcquisition::finish(const FrameInfo& info) {
    std::lock_guard publishing(publishMutex_);
    const AcquisitionStatistics current = statistics();
    const bool changed = published_ != current;
    published_ = current;
    // The sink is given the statistics only when they differ from those last published; otherwise
    // it gets nullptr. The queue records the capture as finished only after the sink has the
    // frame.
    sink_->finishFrame(info, changed ? &current : nullptr);
    queue_.finishCapture(info.requestNr, info.layout);
}

} // namespace zkdm::genicam
