// The acquisition of an open GenICam camera: the library's request queue over an Aravis
// stream. Every queued request lends its own memory to the stream as an Aravis buffer, so the
// camera's frame lands in the request without a copy; the stream runs from the first request
// until shutdown. Results and statistics are published as the virtual camera publishes them.
// Losing the camera (or unplugging it) fails every request with DeviceRemoved.
#pragma once

#include "Aravis.h"
#include "core/acquisition/FrameRateMeter.h"
#include "core/acquisition/RequestQueue.h"
#include "core/driver/DeviceAcquisition.h"
#include "core/driver/StoreAccess.h"
#include "drivers/virtual/capture/AcquisitionEngine.h"

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

namespace zkdm::genicam {

class GenicamAcquisition final : public DeviceAcquisition {
public:
    // Creates the stream of `camera`; nullptr when the camera has none.
    // Camera features are only used under `access`'s read lock, so never at the same time as
    // the library's writes.
    static std::shared_ptr<GenicamAcquisition> create(ArvDevice* camera, StoreAccess& access,
                                                      std::shared_ptr<AcquisitionSink> sink,
                                                      int32_t requestCount);
    ~GenicamAcquisition() override;
    GenicamAcquisition(const GenicamAcquisition&) = delete;
    GenicamAcquisition& operator=(const GenicamAcquisition&) = delete;

    void shutdown() override;
    int32_t requestImage() override;
    zkResult waitForResult(int32_t timeout_ms, int32_t& requestNr) override;
    zkResult unlockRequest(int32_t requestNr) override;
    zkResult resetRequestQueue() override;
    zkResult describeImage(int32_t requestNr, ImageBuffer& buffer,
                           std::shared_ptr<const void>* owner = nullptr) const override;
    int32_t requestCount() const override { return queue_.slotCount(); }
    void unplug() override;
    void replug() override;

    void resetStatistics();

private:
    using Clock = RequestQueue::Clock;

    GenicamAcquisition(ArvDevice* camera, ArvStream* stream, StoreAccess& access,
                       std::shared_ptr<AcquisitionSink> sink, int32_t requestCount);

    // Hands queued requests to the stream.
    void feedLoop();
    void feed(int32_t requestNr);
    // Takes filled buffers out of the stream.
    void collectLoop();
    void complete(ArvBuffer* buffer);
    // Requests the stream still holds come back with `result`.
    void failInStream(RequestResult result);
    void fail(const std::vector<int32_t>& requests, RequestResult result);
    void publishState(int32_t requestNr);
    void publishStatistics();
    void finish(const FrameInfo& info);
    AcquisitionStatistics statistics();
    // Frames the stream lost for want of a buffer since it started.
    guint64 underruns();

    GObjectPtr<ArvDevice> camera_;
    GObjectPtr<ArvStream> stream_;
    StoreAccess& access_;
    const std::shared_ptr<AcquisitionSink> sink_;
    RequestQueue queue_;
    const Clock::time_point opened_;
    std::atomic<bool> present_{true};
    std::atomic<bool> stopping_{false};
    bool acquiring_ = false; // the camera was started; the feeder's

    // The requests the stream holds, and when they went in; with the stream's use.
    std::mutex streamMutex_;
    std::map<int32_t, Clock::time_point> inStream_;

    std::mutex publishMutex_;
    std::optional<AcquisitionStatistics> published_;
    std::mutex statisticsMutex_;
    AcquisitionStatistics statistics_;
    FrameRateMeter frameRate_;
    int32_t framesDelivered_ = 0;
    double captureTimeSum_ = 0.0;
    double queueTimeSum_ = 0.0;
    int64_t timedFrames_ = 0;
    guint64 underrunsAtReset_ = 0; // the stream counts frames lost for want of a buffer

    std::once_flag stopped_;
    std::thread feeder_;
    std::thread collector_;
};

} // namespace zkdm::genicam
