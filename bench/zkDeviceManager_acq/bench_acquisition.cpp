// Acquisition speed.
// - Frame production: one 1920 x 1200 frame rendered into cold request memory, against one
//   cold memcpy of a frame of the same size timed in the same iterations (goal: ratio <= 2).
// - Request round trip through the C interface (requestImage, waitForResult, unlockRequest)
//   on a 64 x 64 image as fast as possible (goal: >= 20,000 per second), against a bare
//   hand-over to another thread and back (mutex and condition variable), the least any
//   round trip through a driver thread costs.
#include "FrameLayout.h"
#include "FrameMemory.h"
#include "TestPatternGenerator.h"
#include "zkDeviceManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Enough frame buffers that each one has left every cache by the time it is used again.
class ColdFrames {
public:
    explicit ColdFrames(std::size_t frameSize) : size_(frameSize) {
        constexpr std::size_t kTouchedBytes = 256u << 20;
        const std::size_t count = std::max<std::size_t>(6, kTouchedBytes / frameSize / 3 * 3);
        frames_.resize(count);
        for (auto& frame : frames_) {
            frame.reserve(frameSize);
        }
    }
    // The buffer untouched for the longest time.
    std::byte* take() {
        std::byte* frame = frames_[next_].data();
        next_ = (next_ + 1) % frames_.size();
        return frame;
    }
    std::size_t size() const { return size_; }

private:
    std::size_t size_;
    std::vector<zkdm::FrameMemory> frames_;
    std::size_t next_ = 0;
};

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void BM_FrameProduction(benchmark::State& state, int32_t pixelFormat) {
    const zkdm::FrameLayout layout = *zkdm::frameLayoutFor(pixelFormat, 1920, 1200);
    ColdFrames frames(layout.size);
    zkdm::TestPatternGenerator generator;
    uint64_t frameNr = 0;
    double renderTotal = 0.0;
    double copyTotal = 0.0;
    for (auto _ : state) {
        std::byte* source = frames.take();
        std::byte* copyTarget = frames.take();
        std::byte* renderTarget = frames.take();
        const auto t0 = Clock::now();
        std::memcpy(copyTarget, source, layout.size);
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        generator.render(layout, {frameNr++, 10000.0, 0.0}, renderTarget);
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        copyTotal += seconds(t1 - t0);
        renderTotal += seconds(t2 - t1);
        state.SetIterationTime(seconds(t2 - t1));
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = renderTotal / n * 1e3;
    state.counters["memcpy_ms"] = copyTotal / n * 1e3;
    state.counters["ratio"] = renderTotal / copyTotal;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(layout.size));
}

BENCHMARK_CAPTURE(BM_FrameProduction, Mono8, ZK_PF_MONO8)->UseManualTime()->MinTime(1.0);
BENCHMARK_CAPTURE(BM_FrameProduction, RGBx888Packed, ZK_PF_RGBX888_PACKED)
    ->UseManualTime()
    ->MinTime(1.0);
BENCHMARK_CAPTURE(BM_FrameProduction, RGB888Planar, ZK_PF_RGB888_PLANAR)
    ->UseManualTime()
    ->MinTime(1.0);
BENCHMARK_CAPTURE(BM_FrameProduction, YUV422Packed, ZK_PF_YUV422_PACKED)
    ->UseManualTime()
    ->MinTime(1.0);

// Two threads passing a token back and forth: the baseline of a round trip.
class PingPong {
public:
    PingPong()
        : partner_([this] {
              std::unique_lock lock(mutex_);
              for (;;) {
                  changed_.wait(lock, [this] { return ball_ != 0; });
                  if (ball_ < 0) {
                      return;
                  }
                  ball_ = 0;
                  changed_.notify_all();
              }
          }) {}
    ~PingPong() {
        {
            std::lock_guard lock(mutex_);
            ball_ = -1;
        }
        changed_.notify_all();
        partner_.join();
    }
    void roundTrip() {
        std::unique_lock lock(mutex_);
        ball_ = 1;
        changed_.notify_all();
        changed_.wait(lock, [this] { return ball_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int ball_ = 0;
    std::thread partner_; // last: starts once the members above exist
};

// The built-in monochrome camera, opened at 64 x 64 and as fast as requests come.
class SmallCamera {
public:
    SmallCamera() {
        zkHandle devices = ZK_INVALID_HANDLE;
        // No stored start-up setting of the user's may change the camera.
        ::setenv("ZKDM_SETTINGS_DIR", "/nonexistent/zkdm-bench", 1);
        ok_ = DMR_Init(&devices) == ZK_OK &&
              findDevice(&device_, ZK_DEVICE_BY_SERIAL, "VD000001", 0, '*') == ZK_OK &&
              openDevice(device_, &driver_) == ZK_OK && set("Base/Camera/Width", "64") &&
              set("Base/Camera/Height", "64") &&
              set("Base/Camera/FrameRateMode", "AsFastAsPossible");
    }
    ~SmallCamera() {
        closeDevice(driver_, device_);
        closeLibrary();
    }
    bool ok() const { return ok_; }
    bool roundTrip() {
        int32_t requestNr = -1;
        return requestImage(driver_, 0, 0) >= 0 &&
               waitForResult(driver_, 5000, 0, &requestNr) == ZK_OK &&
               unlockRequest(driver_, requestNr) == ZK_OK;
    }

private:
    bool set(const std::string& path, const char* value) {
        zkHandle list = driver_;
        const auto slash = path.rfind('/');
        zkHandle property = ZK_INVALID_HANDLE;
        return findComponent(driver_, path.substr(0, slash).c_str(), &list, ZK_SEARCH_BIND_LIST,
                             0) == ZK_OK &&
               findComponent(list, path.substr(slash + 1).c_str(), &property, ZK_SEARCH_BELOW, 1) ==
                   ZK_OK &&
               writeString(property, value, 0) == ZK_OK;
    }

    zkHandle device_ = ZK_INVALID_HANDLE;
    zkHandle driver_ = ZK_INVALID_HANDLE;
    bool ok_ = false;
};

void BM_RequestRoundTrip(benchmark::State& state) {
    SmallCamera camera;
    if (!camera.ok()) {
        state.SkipWithError("the built-in camera did not open");
        return;
    }
    PingPong baseline;
    double tripTotal = 0.0;
    double baselineTotal = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        baseline.roundTrip();
        const auto t1 = Clock::now();
        if (!camera.roundTrip()) {
            state.SkipWithError("a round trip failed");
            return;
        }
        const auto t2 = Clock::now();
        baselineTotal += seconds(t1 - t0);
        tripTotal += seconds(t2 - t1);
        state.SetIterationTime(seconds(t2 - t1));
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["round_trips_per_s"] = n / tripTotal;
    state.counters["handover_us"] = baselineTotal / n * 1e6;
    state.counters["ratio"] = tripTotal / baselineTotal;
}

BENCHMARK(BM_RequestRoundTrip)->UseManualTime()->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
