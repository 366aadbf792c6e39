/*
 * Drives an AcquisitionEngine through whole requests while a recording sink receives the frames,
 * request states and statistics the engine publishes. Each request is queued with requestImage,
 * collected with waitForResult, inspected through the sink or describeImage, and handed back with
 * unlockRequest. The sink's startFrame supplies the capture settings for each frame, so changing
 * them between requests changes the next frame. The tests cover frame content per format, a format
 * with no layout, a queue reset, very low frame rates, resizing the request pool, and an unplug
 * and replug during a live loop on a second thread.
 */
#include "AcquisitionEngine.h"

#include <gtest/gtest.h>

#include <string>

#include <atomic>
#include <cstring>
#include <limits>
#include <map>
#include <thread>

namespace zkdm {
namespace {

// Records what the engine publishes, as the component tree would hold it.
class RecordingSink : public AcquisitionSink {
public:
    // Called when a capture begins. It marks the request as in the driver and returns a copy of
    // the current settings under the lock, so a setSettings call from the test thread takes effect
    // from the next frame on.
    CaptureSettings startFrame(int32_t requestNr) override {
        std::lock_guard lock(mutex_);
        states_[requestNr] = RequestState::InDriver;
        return settings_;
    }
    // Stores the result and marks the request Ready. Statistics are copied only when the engine
    // passes them, so a null pointer keeps the last published counts.
    void finishFrame(const FrameInfo& info, const AcquisitionStatistics* statistics) override {
        std::lock_guard lock(mutex_);
        results_[info.requestNr] = info;
        states_[info.requestNr] = RequestState::Ready;
        if (statistics != nullptr) {
            statistics_ = *statistics;
        }
    }
    // Overwrites whatever an earlier call left, so state() reports the latest publication, such as
    // Locked after waitForResult and Idle after unlockRequest.
    void publishState(int32_t requestNr, RequestState state) override {
        std::lock_guard lock(mutex_);
        states_[requestNr] = state;
    }
    void publishStatistics(const AcquisitionStatistics& statistics) override {
        std::lock_guard lock(mutex_);
        statistics_ = statistics;
    }

    void setSettings(const CaptureSettings& settings) {
        std::lock_guard lock(mutex_);
        settings_ = settings;
    }
    // The map's operator[] inserts a default entry, so asking about a request that never finished
    // returns a default FrameInfo rather than failing.
    FrameInfo result(int32_t requestNr) {
        std::lock_guard lock(mutex_);
        return results_[requestNr];
    }
    RequestState state(int32_t requestNr) {
        std::lock_guard lock(mutex_);
        return states_[requestNr];
    }
    AcquisitionStatistics statistics() {
        std::lock_guard lock(mutex_);
        return statistics_;
    }

private:
    std::mutex mutex_;
    // Fields in order, as every test fills them: pixel format, width, height, exposure_us, gain_dB
    // and a frame rate in Hz; this default is a 32 x 8 Mono8 frame.
    CaptureSettings settings_{ZK_PF_MONO8, 32, 8, 10000.0, 0.0, 0.0};
    std::map<int32_t, FrameInfo> results_;
    std::map<int32_t, RequestState> states_;
    AcquisitionStatistics statistics_;
};

class AcquisitionEngineTest : public ::testing::Test {
protected:
    // One request through the engine: queued, waited for without a time limit, checked, and
    // given back. Returns the result the caller saw.
    FrameInfo snap(AcquisitionEngine& engine) {
        const int32_t queued = engine.requestImage();
        EXPECT_GE(queued, 0);
        int32_t requestNr = -1;
        // A timeout of -1 waits without limit. The one request queued just before is the only one
        // in flight, so it must be the one that returns.
        EXPECT_EQ(engine.waitForResult(-1, requestNr), ZK_OK);
        EXPECT_EQ(requestNr, queued);
        const FrameInfo info = sink.result(requestNr);
        // Between waitForResult and unlockRequest the engine has published Locked, and unlocking
        // publishes Idle; a failed request takes the same path.
        EXPECT_EQ(sink.state(requestNr), RequestState::Locked);
        EXPECT_EQ(engine.unlockRequest(requestNr), ZK_OK);
        EXPECT_EQ(sink.state(requestNr), RequestState::Idle);
        return info;
    }

    // The engine gets the shared pointer while the tests use the reference, so both act on the
    // same sink object.
    std::shared_ptr<RecordingSink> recorder = std::make_shared<RecordingSink>();
    RecordingSink& sink = *recorder;
};

TEST_F(AcquisitionEngineTest, EachRequestCarriesAFreshFrameInItsOwnMemory) {
    AcquisitionEngine engine(recorder, 2);
    // A three-entry channel table is enough for the three-channel formats; describeImage fills it
    // in place.
    ChannelData channels[3]{};
    ImageBuffer buffer{};
    buffer.channels = channels;
    int32_t lastFrameId = 0;
    // Three sizes and formats, including an odd-sized planar frame with 5000 µs exposure and 6 dB
    // gain.
    const CaptureSettings formats[] = {
        {ZK_PF_MONO8, 32, 8, 10000.0, 0.0, 0.0},
        {ZK_PF_RGB888_PLANAR, 17, 5, 5000.0, 6.0, 0.0},
        {ZK_PF_MONO12, 4, 4, 10000.0, 0.0, 0.0},
    };
    for (const CaptureSettings& settings : formats) {
        SCOPED_TRACE("pixel format " + std::to_string(settings.pixelFormat));
        // Takes effect at the next startFrame, that is, with the next requestImage.
        sink.setSettings(settings);
        for (int i = 0; i < 3; ++i) {
            const int32_t requestNr = engine.requestImage();
            ASSERT_GE(requestNr, 0);
            int32_t finished = -1;
            ASSERT_EQ(engine.waitForResult(-1, finished), ZK_OK);
            const FrameInfo info = sink.result(finished);
            ASSERT_EQ(info.result, RequestResult::Ok);
            // Frame ids must strictly increase across format changes; since lastFrameId starts at
            // 0, the first id must be positive.
            EXPECT_GT(info.frameId, lastFrameId);
            lastFrameId = info.frameId;
            // Exposure comes back as whole microseconds: 10000.0 gives 10000 and 5000.0 gives
            // 5000.
            EXPECT_EQ(info.exposeTime_us, static_cast<int32_t>(settings.exposure_us));
            EXPECT_EQ(info.gain_dB, settings.gain_dB);
            EXPECT_GE(info.timeStamp_us, info.exposeStart_us);
            ASSERT_EQ(engine.describeImage(finished, buffer), ZK_OK);
            // describeImage must point at the same memory that the sink's FrameInfo carries, with
            // the layout's size.
            EXPECT_EQ(buffer.data, info.data);
            EXPECT_EQ(buffer.pixelFormat, settings.pixelFormat);
            EXPECT_EQ(buffer.width, settings.width);
            EXPECT_EQ(buffer.height, settings.height);
            EXPECT_EQ(buffer.size, info.layout->size);
            ASSERT_EQ(engine.unlockRequest(finished), ZK_OK);
        }
    }
    // 3 formats times 3 requests give 9 frames, both in the published statistics and in
    // engine.statistics().
    const AcquisitionStatistics statistics = sink.statistics();
    EXPECT_EQ(statistics.frameCount, 9);
    EXPECT_EQ(statistics.errorCount, 0);
    EXPECT_EQ(engine.statistics().frameCount, 9);

    // The zeroed counts are published to the sink at once, while the frame id counter is left
    // alone.
    engine.resetStatistics();
    EXPECT_EQ(sink.statistics().frameCount, 0);
    EXPECT_EQ(snap(engine).frameId, lastFrameId + 1) << "frame ids count on across resets";
    EXPECT_EQ(sink.statistics().frameCount, 1);
}

TEST_F(AcquisitionEngineTest, AnImpossibleFormatFailsTheRequestWithoutAnImage) {
    AcquisitionEngine engine(recorder, 1);
    // A width of 0 has no layout, yet snap still succeeds: the request is finished, locked and
    // unlocked like a good one.
    sink.setSettings({ZK_PF_MONO8, 0, 8, 10000.0, 0.0, 0.0});
    const FrameInfo info = snap(engine);
    EXPECT_EQ(info.result, RequestResult::Error);
    EXPECT_FALSE(info.layout);
    // A failed frame counts as an error and not as a frame.
    EXPECT_EQ(sink.statistics().errorCount, 1);
    EXPECT_EQ(sink.statistics().frameCount, 0);
}

TEST_F(AcquisitionEngineTest, ResetSendsQueuedRequestsBackAborted) {
    // One frame every 1000 s: the first request is served at once, the others stay queued.
    sink.setSettings({ZK_PF_MONO8, 8, 8, 10000.0, 0.0, 0.001});
    AcquisitionEngine engine(recorder, 4);
    for (int i = 0; i < 3; ++i) {
        // A fresh pool hands out request numbers 0, 1 and 2 in order.
        ASSERT_EQ(engine.requestImage(), i);
    }
    int32_t requestNr = -1;
    ASSERT_EQ(engine.waitForResult(-1, requestNr), ZK_OK);
    EXPECT_EQ(requestNr, 0);
    EXPECT_EQ(sink.result(0).result, RequestResult::Ok);
    // A zero timeout only polls. Request 1 is queued, but its frame is 1000 s away.
    EXPECT_EQ(engine.waitForResult(0, requestNr), DEV_WAIT_TIMEOUT);

    // The waiting requests come back at once as Aborted, in queue order 1 then 2, so zero timeouts
    // are enough below.
    ASSERT_EQ(engine.resetRequestQueue(), ZK_OK);
    for (const int32_t expected : {1, 2}) {
        ASSERT_EQ(engine.waitForResult(0, requestNr), ZK_OK);
        EXPECT_EQ(requestNr, expected);
        EXPECT_EQ(sink.result(requestNr).result, RequestResult::Aborted);
        // Aborted's numeric value is positive.
        EXPECT_GT(static_cast<int32_t>(sink.result(requestNr).result), 0);
        EXPECT_EQ(sink.state(requestNr), RequestState::Locked);
        EXPECT_EQ(engine.unlockRequest(requestNr), ZK_OK);
    }
    // Aborts are counted apart from errors.
    EXPECT_EQ(sink.statistics().abortedRequestsCount, 2);
    EXPECT_EQ(sink.statistics().errorCount, 0);
}

TEST_F(AcquisitionEngineTest, RatesTooSlowForTheClockWaitTheLongestInterval) {
    // These rates give intervals of 1e10 s and 1e300 s; for denorm_min, 1/rate overflows to
    // infinity. The test only requires that the first frame arrives and the second does not within
    // 100 ms.
    for (const double rate_Hz : {1e-10, 1e-300, std::numeric_limits<double>::denorm_min()}) {
        SCOPED_TRACE(rate_Hz);
        sink.setSettings({ZK_PF_MONO8, 8, 8, 10000.0, 0.0, rate_Hz});
        // A new engine per rate, built after the settings are set, so request numbers restart at
        // 0.
        AcquisitionEngine engine(recorder, 2);
        ASSERT_EQ(engine.requestImage(), 0);
        ASSERT_EQ(engine.requestImage(), 1);
        int32_t requestNr = -1;
        ASSERT_EQ(engine.waitForResult(-1, requestNr), ZK_OK);
        EXPECT_EQ(engine.waitForResult(100, requestNr), DEV_WAIT_TIMEOUT)
            << "the second frame is due a day later";
    }
}

TEST_F(AcquisitionEngineTest, RequestCountChangesOnlyOverIdleRequests) {
    sink.setSettings({ZK_PF_MONO8, 8, 8, 10000.0, 0.0, 0.001});
    AcquisitionEngine engine(recorder, 2);
    ASSERT_EQ(engine.requestImage(), 0);
    // Growing succeeds even while request 0 is queued.
    ASSERT_EQ(engine.setRequestCount(5), ZK_OK);
    EXPECT_EQ(engine.requestCount(), 5);
    for (int i = 1; i < 5; ++i) {
        ASSERT_EQ(engine.requestImage(), i);
    }
    EXPECT_EQ(engine.requestImage(), DEV_NO_FREE_REQUEST);
    // Shrinking to one request would drop requests 1 to 4, which are all queued, so the count
    // stays 5.
    EXPECT_EQ(engine.setRequestCount(1), DEV_REQUEST_BUSY);
    EXPECT_EQ(engine.requestCount(), 5);
}

// A live loop on another thread, as an acquisition worker runs it, while the device is
// unplugged and plugged in again.
TEST_F(AcquisitionEngineTest, UnplugDuringLiveFailsRequestsUntilReplugged) {
    // Four requests, which the worker keeps queued as long as requestImage accepts them.
    AcquisitionEngine engine(recorder, 4);
    std::atomic<bool> live{true};
    std::atomic<int> goodFrames{0};
    std::atomic<int> failedFrames{0};
    std::thread worker([&] {
        while (live) {
            // Queues until requestImage returns a negative code, which keeps every free request in
            // the engine.
            while (engine.requestImage() >= 0) {
            }
            int32_t requestNr = -1;
            // The 20 ms limit makes the loop recheck `live`, so the worker stops soon after live
            // is set to false.
            if (engine.waitForResult(20, requestNr) != ZK_OK) {
                continue;
            }
            const FrameInfo info = sink.result(requestNr);
            if (info.result == RequestResult::Ok) {
                ++goodFrames;
            } else {
                // While the device is absent, each request finishes as DeviceRemoved with no
                // layout.
                EXPECT_EQ(info.result, RequestResult::DeviceRemoved);
                EXPECT_FALSE(info.layout);
                ++failedFrames;
            }
            EXPECT_EQ(engine.unlockRequest(requestNr), ZK_OK);
        }
    });
    // Spins with yield until the condition holds.
    auto waitFor = [](auto condition) {
        while (!condition()) {
            std::this_thread::yield();
        }
    };
    waitFor([&] { return goodFrames > 10; });
    engine.unplug();
    EXPECT_FALSE(engine.present());
    // Requests still finished before the unplug may deliver; after them only failures come.
    waitFor([&] { return failedFrames > 20; });
    // The snapshot is taken after 20 failures. Every good frame counted after it, while 20 more
    // failures arrive, would be one delivered during the absence.
    const int goodWhileAbsent = goodFrames;
    waitFor([&] { return failedFrames > 40; });
    EXPECT_LE(goodFrames - goodWhileAbsent, 0) << "no frame while the device is absent";
    engine.replug();
    const int goodBeforeReplug = goodFrames;
    waitFor([&] { return goodFrames > goodBeforeReplug + 10; });
    live = false;
    worker.join();
    // Each DeviceRemoved result counts as one error in the published statistics.
    EXPECT_EQ(sink.statistics().errorCount, failedFrames.load());
}

} // namespace
} // namespace zkdm
