#pragma once

#include "TestPatternGenerator.h"
#include "core/acquisition/FrameLayout.h"
#include "core/acquisition/FrameRateMeter.h"
#include "core/acquisition/RequestQueue.h"
#include "core/driver/DeviceAcquisition.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace zkdm {

// How a request finished; the value of its "Result" property. 0 delivered an image, positive
// came back without one although nothing failed, negative failed.
enum class RequestResult : int32_t {
    Ok = 0,
    Aborted = 1,
    Error = -2,
    DeviceRemoved = -3,
    OutOfMemory = -4,
};

// What the next frame looks like and how fast frames come; read before every frame.
struct CaptureSettings {
    int32_t pixelFormat = ZK_PF_MONO8;
    int32_t width = 640;
    int32_t height = 480;
    double exposure_us = 10000.0;
    double gain_dB = 0.0;
    double frameRate_Hz = 25.0; // 0 or less: as fast as requests come; at least one a day
    int32_t offsetX = 0;        // where the image lies on the sensor
    int32_t offsetY = 0;
    TestPattern pattern = TestPattern::Bands;
    int32_t patternSpeed = 4;              // pixels per frame
    double referenceExposure_us = 10000.0; // gives the full pattern at 0 dB
};

// The description of one finished request.
struct FrameInfo {
    int32_t requestNr = -1;
    RequestResult result = RequestResult::Ok;
    int32_t frameId = 0;        // frames delivered since the device opened, this one included
    int64_t exposeStart_us = 0; // since the device opened
    int64_t timeStamp_us = 0;   // when the frame was complete, since the device opened
    int32_t exposeTime_us = 0;
    double gain_dB = 0.0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    double imageAverage = 0.0;
    std::optional<FrameLayout> layout; // nothing when the request carries no image
    const void* data = nullptr;
};

// The acquisition counters of a device.
struct AcquisitionStatistics {
    double framesPerSecond = 0.0;
    int32_t frameCount = 0;
    int32_t errorCount = 0;
    int32_t abortedRequestsCount = 0;
    int32_t timedOutRequestsCount = 0; // the virtual camera never gives up on a request
    int32_t lostImagesCount = 0;       // nor loses or cuts a frame
    int32_t framesIncompleteCount = 0;
    double captureTime_s = 0.0;   // mean time from the driver taking a request to its result
    double imageProcTime_s = 0.0; // mean time spent producing the image within that
    double formatConvertTime_s = 0.0;
    double queueTime_s = 0.0; // mean time requests waited for the driver
    double missingDataAverage_pc = 0.0;
    int64_t retransmitCount = 0;

    bool operator==(const AcquisitionStatistics&) const = default;
};

// The component-tree side of a device's acquisition: where the driver reads its settings and
// publishes what happened. Called from the driver thread and from callers' threads at once;
// each call is one short update of the tree.
class AcquisitionSink {
public:
    virtual ~AcquisitionSink() = default;
    // A request went into the driver: publishes its state, and answers the settings its
    // frame is taken with.
    virtual CaptureSettings startFrame(int32_t requestNr) = 0;
    // A request is finished: its result, info and image members and its state Ready, and the
    // statistics when they changed (else nullptr). Always before the caller can get the
    // request from waitForResult.
    virtual void finishFrame(const FrameInfo& info, const AcquisitionStatistics* statistics) = 0;
    virtual void publishState(int32_t requestNr, RequestState state) = 0;
    virtual void publishStatistics(const AcquisitionStatistics& statistics) = 0;
};

// The acquisition of one open device: its request queue and the driver thread that fills
// requests with test images at the configured frame rate. Unplugging makes the device absent:
// queued requests, the one in the driver and every one queued until the device is plugged in
// again come back at once with RequestResult::DeviceRemoved, so that a caller who keeps
// requests queued always learns of it. Every member may be called from several threads at
// once.
class AcquisitionEngine final : public DeviceAcquisition {
public:
    AcquisitionEngine(std::shared_ptr<AcquisitionSink> sink, int32_t requestCount);
    ~AcquisitionEngine() override;

    // Stops the driver and waits for it to end; callers still waiting for a result get
    // DEV_NOT_OPEN, and so does every later call. Must not be called by the driver, i.e. not
    // from within the sink.
    void shutdown() override;
    AcquisitionEngine(const AcquisitionEngine&) = delete;
    AcquisitionEngine& operator=(const AcquisitionEngine&) = delete;

    // The request number queued, or DEV_NO_FREE_REQUEST.
    int32_t requestImage() override;
    zkResult waitForResult(int32_t timeout_ms, int32_t& requestNr) override;
    zkResult unlockRequest(int32_t requestNr) override;
    // Queued requests come back with RequestResult::Aborted.
    zkResult resetRequestQueue() override;
    // As RequestQueue::describeImage; `owner` keeps the memory after shutdown too.
    zkResult describeImage(int32_t requestNr, ImageBuffer& buffer,
                           std::shared_ptr<const void>* owner = nullptr) const override;
    zkResult setRequestCount(int32_t count);
    int32_t requestCount() const override;

    void unplug() override;
    void replug() override;
    bool present() const { return present_; }

    void resetStatistics();
    AcquisitionStatistics statistics() const;

private:
    AcquisitionStatistics currentStatistics() const; // statisticsMutex_ held
    void driverLoop();
    void capture(int32_t requestNr);
    // Hands withdrawn requests back with `result` and its statistics counted.
    void failWithdrawn(const std::vector<int32_t>& requests, RequestResult result);
    // Publishes the request's state as the queue has it now, so that publications from
    // several threads always end with the latest state.
    void publishState(int32_t requestNr);
    void publishStatistics();
    // Publishes a finished request and hands it to the result queue.
    void finish(const FrameInfo& info);
    int64_t microsecondsSinceOpen(RequestQueue::Clock::time_point at) const;

    const std::shared_ptr<AcquisitionSink> sink_;
    RequestQueue queue_;
    std::atomic<bool> present_{true};
    const RequestQueue::Clock::time_point opened_;
    std::mutex publishMutex_;

    // Touched only by the driver thread.
    TestPatternGenerator generator_;
    RequestQueue::Clock::time_point lastFrameStart_{};
    RequestQueue::Clock::duration frameInterval_{};
    uint64_t framesProduced_ = 0; // moves the pattern

    mutable std::mutex statisticsMutex_;
    AcquisitionStatistics statistics_;
    mutable FrameRateMeter frameRate_;
    std::optional<AcquisitionStatistics> published_; // publishMutex_ held
    int32_t framesDelivered_ = 0; // since open, unlike the resettable frame count
    double captureTimeSum_ = 0.0;
    double imageProcTimeSum_ = 0.0;
    double queueTimeSum_ = 0.0;
    int64_t timedFrames_ = 0;

    std::once_flag stopped_;
    std::thread driver_; // last: starts once everything above exists
};

} // namespace zkdm
