// Acquisition speed, in CPU time, each case against a baseline measured in the same run.
// - Frame production: one 1920 x 1200 frame rendered into cold request memory, against one
//   cold memcpy of a frame of the same size timed in the same iterations (goal: ratio <= 2).
// - Request round trip through the C interface (requestImage, waitForResult, unlockRequest)
//   on a 64 x 64 image as fast as possible, against a bare hand-over to another thread and
//   back (mutex and condition variable), the least any round trip through a driver thread
//   costs; both in the CPU time of the whole process (caller and driver thread), on an idle
//   machine and on a busy one, where another process keeps one of the cores busy. Goal:
//   >= 50,000 round trips per second of wall time on either machine.
// - User-interface reads: readInt latency (p50, p99, p99.9; wall time per call: a reader that
//   waits for a lock uses no CPU) from the benchmark thread while a 1920 x 1200 Mono8 camera
//   delivers frames as fast as it can to a worker thread, against the same reads while the
//   camera is idle (goal: p99 <= 5x the idle p99).
#include "FrameLayout.h"
#include "FrameMemory.h"
#include "RatioReporter.h"
#include "TestPatternGenerator.h"
#include "zkDeviceManager.h"

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// CPU time of the calling thread, in seconds.
double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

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
        const double t0 = threadCpuSeconds();
        std::memcpy(copyTarget, source, layout.size);
        benchmark::ClobberMemory();
        const double t1 = threadCpuSeconds();
        generator.render(layout, {frameNr++, 10000.0, 0.0}, renderTarget);
        benchmark::ClobberMemory();
        const double t2 = threadCpuSeconds();
        copyTotal += t1 - t0;
        renderTotal += t2 - t1;
        state.SetIterationTime(t2 - t1);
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

enum class Machine { Idle, Busy };

// Another process that keeps one core busy while it lives: the busy machine. A process of its
// own, so that its CPU time is not the benchmark's.
class CoreBurner {
public:
    explicit CoreBurner(Machine machine) {
        if (machine == Machine::Busy) {
            pid_ = ::fork();
            if (pid_ == 0) {
                for (unsigned long spin = 0;; ++spin) {
                    benchmark::DoNotOptimize(spin);
                }
            }
        }
    }
    ~CoreBurner() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    CoreBurner(const CoreBurner&) = delete;
    CoreBurner& operator=(const CoreBurner&) = delete;

private:
    pid_t pid_ = -1;
};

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

// A built-in camera, opened with the given settings; no stored setting of the user's may
// change it.
class Camera {
public:
    Camera(const char* serial, const std::vector<std::pair<const char*, const char*>>& settings) {
        zkHandle devices = ZK_INVALID_HANDLE;
        ::setenv("ZKDM_SETTINGS_DIR", "/nonexistent/zkdm-bench", 1);
        ok_ = DMR_Init(&devices) == ZK_OK &&
              findDevice(&device_, ZK_DEVICE_BY_SERIAL, serial, 0, '*') == ZK_OK &&
              openDevice(device_, &driver_) == ZK_OK;
        for (const auto& [path, value] : settings) {
            ok_ = ok_ && writeString(property(path), value, 0) == ZK_OK;
        }
    }
    ~Camera() {
        closeDevice(driver_, device_);
        closeLibrary();
    }
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    bool ok() const { return ok_; }
    zkHandle driver() const { return driver_; }
    zkHandle property(const std::string& path) const {
        zkHandle list = driver_;
        const auto slash = path.rfind('/');
        zkHandle found = ZK_INVALID_HANDLE;
        if (findComponent(driver_, path.substr(0, slash).c_str(), &list, ZK_SEARCH_BIND_LIST, 0) ==
            ZK_OK) {
            findComponent(list, path.substr(slash + 1).c_str(), &found, ZK_SEARCH_BELOW, 1);
        }
        return found;
    }
    bool roundTrip() const {
        int32_t requestNr = -1;
        return requestImage(driver_, 0, 0) >= 0 &&
               waitForResult(driver_, 5000, 0, &requestNr) == ZK_OK &&
               unlockRequest(driver_, requestNr) == ZK_OK;
    }

private:
    zkHandle device_ = ZK_INVALID_HANDLE;
    zkHandle driver_ = ZK_INVALID_HANDLE;
    bool ok_ = false;
};

void BM_Baseline_HandOver(benchmark::State& state, Machine machine) {
    CoreBurner burner(machine);
    PingPong pingPong;
    const auto start = Clock::now();
    for (auto _ : state) {
        pingPong.roundTrip();
    }
    state.counters["round_trips_per_s"] =
        static_cast<double>(state.iterations()) / seconds(Clock::now() - start);
}

void BM_RequestRoundTrip(benchmark::State& state, Machine machine) {
    CoreBurner burner(machine);
    const Camera camera("VD000001", {{"Base/Camera/Width", "64"},
                                     {"Base/Camera/Height", "64"},
                                     {"Base/Camera/FrameRateMode", "AsFastAsPossible"}});
    if (!camera.ok()) {
        state.SkipWithError("the built-in camera did not open");
        return;
    }
    const auto start = Clock::now();
    for (auto _ : state) {
        if (!camera.roundTrip()) {
            state.SkipWithError("a round trip failed");
            return;
        }
    }
    state.counters["round_trips_per_s"] =
        static_cast<double>(state.iterations()) / seconds(Clock::now() - start);
}

BENCHMARK_CAPTURE(BM_Baseline_HandOver, idle, Machine::Idle)->MeasureProcessCPUTime()->MinTime(1.0);
BENCHMARK_CAPTURE(BM_RequestRoundTrip, idle, Machine::Idle)->MeasureProcessCPUTime()->MinTime(1.0);
BENCHMARK_CAPTURE(BM_Baseline_HandOver, busy, Machine::Busy)->MeasureProcessCPUTime()->MinTime(1.0);
BENCHMARK_CAPTURE(BM_RequestRoundTrip, busy, Machine::Busy)->MeasureProcessCPUTime()->MinTime(1.0);

// Takes every frame of the camera as the program's acquisition worker does: keeps the
// requests queued, fetches each result's image and gives the request back.
class FreeRunningWorker {
public:
    explicit FreeRunningWorker(const Camera& camera)
        : thread_([this, driver = camera.driver()] {
              ImageBuffer* buffer = nullptr;
              createImageBuffer(&buffer, 1);
              while (run_) {
                  while (requestImage(driver, 0, 0) >= 0) {
                  }
                  int32_t requestNr = -1;
                  if (waitForResult(driver, 100, 0, &requestNr) == ZK_OK) {
                      getRequestImageBuffer(driver, requestNr, &buffer);
                      unlockRequest(driver, requestNr);
                      ++frames_;
                  }
              }
              releaseImageBuffer(&buffer);
          }) {}
    ~FreeRunningWorker() {
        run_ = false;
        thread_.join();
    }
    FreeRunningWorker(const FreeRunningWorker&) = delete;
    FreeRunningWorker& operator=(const FreeRunningWorker&) = delete;
    long frames() const { return frames_; }

private:
    std::atomic<bool> run_{true};
    std::atomic<long> frames_{0};
    std::thread thread_; // last: starts once the members above exist
};

enum class Acquisition { Idle, Live };

void BM_GuiReadInt(benchmark::State& state, Acquisition acquisition) {
    const Camera camera("VD000002", {{"Base/ImageFormatControl/PixelFormat", "Mono8"},
                                     {"Base/Camera/FrameRateMode", "AsFastAsPossible"}});
    const zkHandle exposure = camera.property("Base/Camera/ExposeTime_us");
    if (!camera.ok() || exposure == ZK_INVALID_HANDLE) {
        state.SkipWithError("the built-in camera did not open");
        return;
    }
    std::optional<FreeRunningWorker> worker;
    if (acquisition == Acquisition::Live) {
        worker.emplace(camera);
    }
    constexpr int kReadsPerIteration = 64;
    // Latencies by the nanosecond up to 128 us; the last bucket holds every longer one.
    std::vector<uint64_t> histogram(std::size_t{1} << 17);
    int32_t value = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        for (int i = 0; i < kReadsPerIteration; ++i) {
            const auto t0 = Clock::now();
            readInt(exposure, &value, 0);
            const auto t1 = Clock::now();
            const auto ns = static_cast<std::size_t>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
            ++histogram[std::min(ns, histogram.size() - 1)];
        }
        benchmark::DoNotOptimize(value);
    }
    const double elapsed = seconds(Clock::now() - start);
    const auto reads = static_cast<double>(state.iterations()) * kReadsPerIteration;
    auto percentile = [&](double p) {
        double seen = 0;
        for (std::size_t ns = 0; ns < histogram.size(); ++ns) {
            seen += static_cast<double>(histogram[ns]);
            if (seen >= p * reads) {
                return static_cast<double>(ns);
            }
        }
        return static_cast<double>(histogram.size());
    };
    state.counters["p50_ns"] = percentile(0.50);
    state.counters["p99_ns"] = percentile(0.99);
    state.counters["p999_ns"] = percentile(0.999);
    // Reads that waited: longer than a microsecond, per million.
    double waited = 0;
    for (std::size_t ns = 1000; ns < histogram.size(); ++ns) {
        waited += static_cast<double>(histogram[ns]);
    }
    state.counters["waited_ppm"] = waited / reads * 1e6;
    state.counters["frames_per_s"] = worker ? static_cast<double>(worker->frames()) / elapsed : 0.0;
}

BENCHMARK_CAPTURE(BM_GuiReadInt, idle, Acquisition::Idle)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_GuiReadInt, live, Acquisition::Live)->MinTime(2.0);

// The console report, and each benchmark's CPU time and counters by its name without the
// run options ("BM_RequestRoundTrip/busy").
class AcquisitionReporter : public RatioReporter {
public:
    AcquisitionReporter() : RatioReporter(RatioReporter::Clock::Cpu) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                Result& result = results_[run.run_name.function_name];
                result.cpu = run.GetAdjustedCPUTime();
                for (const auto& [name, counter] : run.counters) {
                    result.counters[name] = counter.value;
                }
            }
        }
        RatioReporter::ReportRuns(runs);
    }

    std::optional<double> cpu(const std::string& name) const {
        const auto found = results_.find(name);
        return found == results_.end() ? std::nullopt : std::optional(found->second.cpu);
    }
    std::optional<double> counter(const std::string& name, const std::string& counter) const {
        const auto found = results_.find(name);
        if (found == results_.end() || !found->second.counters.contains(counter)) {
            return std::nullopt;
        }
        return found->second.counters.at(counter);
    }

private:
    struct Result {
        double cpu = 0.0;
        std::map<std::string, double> counters;
    };
    std::map<std::string, Result> results_;
};

void printRoundTrips(const AcquisitionReporter& reporter, const char* machine) {
    const std::string trip = std::string("BM_RequestRoundTrip/") + machine;
    const std::string baseline = std::string("BM_Baseline_HandOver/") + machine;
    const auto tripCpu = reporter.cpu(trip);
    const auto baselineCpu = reporter.cpu(baseline);
    const auto rate = reporter.counter(trip, "round_trips_per_s");
    const auto baselineRate = reporter.counter(baseline, "round_trips_per_s");
    if (!tripCpu || !baselineCpu || !rate || !baselineRate) {
        return;
    }
    std::printf("round trip, %s machine: %.0f/s (hand-over %.0f/s), CPU %.1f us = %.2fx the "
                "hand-over's %.1f us (goal >= 50,000/s: %s)\n",
                machine, *rate, *baselineRate, *tripCpu / 1e3, *tripCpu / *baselineCpu,
                *baselineCpu / 1e3, *rate >= 50000.0 ? "met" : "MISSED");
}

void printReadLatency(const AcquisitionReporter& reporter) {
    const auto idle50 = reporter.counter("BM_GuiReadInt/idle", "p50_ns");
    const auto idle99 = reporter.counter("BM_GuiReadInt/idle", "p99_ns");
    const auto live50 = reporter.counter("BM_GuiReadInt/live", "p50_ns");
    const auto live99 = reporter.counter("BM_GuiReadInt/live", "p99_ns");
    const auto frames = reporter.counter("BM_GuiReadInt/live", "frames_per_s");
    if (!idle50 || !idle99 || !live50 || !live99 || !frames) {
        return;
    }
    const auto idleWaited = reporter.counter("BM_GuiReadInt/idle", "waited_ppm");
    const auto liveWaited = reporter.counter("BM_GuiReadInt/live", "waited_ppm");
    std::printf("readInt while 1920x1200 Mono8 runs free (%.0f frames/s): p50 %.0f ns, p99 %.0f "
                "ns, %.0f ppm over 1 us; idle: p50 %.0f ns, p99 %.0f ns, %.0f ppm over 1 us; p99 "
                "%.2fx idle (goal <= 5x: %s)\n",
                *frames, *live50, *live99, liveWaited.value_or(0), *idle50, *idle99,
                idleWaited.value_or(0), *live99 / *idle99,
                *live99 <= 5 * *idle99 ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    AcquisitionReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    printRoundTrips(reporter, "idle");
    printRoundTrips(reporter, "busy");
    printReadLatency(reporter);
    benchmark::Shutdown();
    return 0;
}
