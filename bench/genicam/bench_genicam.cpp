// GigE Vision streaming of 1920 x 1200 Mono8 frames from Aravis's fake GigE camera
// (arv-fake-gv-camera-0.8 on 127.0.0.1) through the GenICam driver, against Aravis's own
// client, arv-camera-test-0.8, on the same camera in the same run. The camera is set up
// beforehand with packets of 8000 bytes and a frame rate above what it can deliver; each client
// sets 1920 x 1200 Mono8 itself (ours through the C interface).
// - ours: the C interface loop of the application's acquisition worker (every request
//   queued; waitForResult, getRequestImageBuffer, unlockRequest, requestImage) over 600
//   frames, timed after a warm-up, counting the complete ones; CPU time of the whole process
//   (caller, driver and Aravis threads), frame rate in wall time.
// - baseline: arv-camera-test-0.8 as a child process with the same settings, once for 1 s
//   and once for 1 s more than our frames took; the difference of the two runs (CPU from
//   wait4, completed buffers from its report, wall time) leaves out its start and set-up,
//   as our loop does.
// Five repetitions of each; the figures printed at the end are the medians.
// Goals: frame rate >= the baseline's, CPU per frame <= 1.2x the baseline's.
// Zero copy: during the warm-up every frame's image buffer must point where Aravis says the
// image lies ("Image/Data" of the request entry, as the driver tests check), and in the timed
// loop every frame must lie in memory one of the requests showed during the warm-up.
//
// GigE Vision discovery broadcasts on every interface: the program runs only inside a private
// network namespace whose one interface is loopback (see run.sh).
#include "OnlyLoopback.h"
#include "RatioReporter.h"
#include "zkDeviceManager.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFrames = 600;
constexpr int kWarmUpFrames = 30;
constexpr const char* kWidth = "1920";
constexpr const char* kHeight = "1200";
constexpr const char* kPacketSize = "8000";
// Above what the fake camera can deliver: both clients take frames as fast as they come.
constexpr const char* kFrameRate = "1000";

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::string text(zkHandle h) {
    std::vector<char> buffer(256);
    size_t size = buffer.size();
    return readString(h, buffer.data(), &size, nullptr, 0) == ZK_OK ? std::string(buffer.data())
                                                                    : std::string();
}

zkHandle below(zkHandle base, const char* name, int32_t depth) {
    zkHandle found = ZK_INVALID_HANDLE;
    return findComponent(base, name, &found, ZK_SEARCH_BELOW, depth) == ZK_OK ? found
                                                                              : ZK_INVALID_HANDLE;
}

// The frame rate of our loop, for the length of the baseline's runs.
double g_oursFramesPerSecond = 0.0;

// The fake camera, discovered and opened; closed again at the end, so that the baseline can
// take control of the camera.
class OpenCamera {
public:
    OpenCamera() {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        for (;;) {
            if (DMR_Init(&devices_) == ZK_OK &&
                findDevice(&device_, ZK_DEVICE_BY_SERIAL, "*GV01", 0, '*') == ZK_OK) {
                break;
            }
            closeLibrary();
            if (Clock::now() > deadline) {
                error_ = "the fake GigE camera (serial GV01) was not discovered";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        if (openDevice(device_, &driver_) != ZK_OK) {
            error_ = "the fake GigE camera did not open";
            return;
        }
        base_ = below(driver_, "Base", 1);
        for (const auto& [name, value] :
             {std::pair{"PixelFormat", "Mono8"}, {"Width", kWidth}, {"Height", kHeight}}) {
            const zkHandle feature = below(base_, name, 8);
            zkResult written = PH_COMPONENT_NOT_FOUND;
            if (feature != ZK_INVALID_HANDLE) {
                written = writeString(feature, value, 0);
            }
            if (written != ZK_OK) {
                error_ = std::string("setting ") + name + " to " + value + " failed (" +
                         std::to_string(written) + ")";
                return;
            }
        }
    }
    ~OpenCamera() {
        if (driver_ != ZK_INVALID_HANDLE) {
            resetRequestQueue(driver_, 0, 0);
            closeDevice(driver_, device_);
        }
        closeLibrary();
    }
    OpenCamera(const OpenCamera&) = delete;
    OpenCamera& operator=(const OpenCamera&) = delete;

    const std::string& error() const { return error_; }
    zkHandle driver() const { return driver_; }
    zkHandle result(int32_t requestNr) {
        if (static_cast<std::size_t>(requestNr) >= results_.size()) {
            results_.resize(static_cast<std::size_t>(requestNr) + 1, ZK_INVALID_HANDLE);
        }
        zkHandle& handle = results_[static_cast<std::size_t>(requestNr)];
        if (handle == ZK_INVALID_HANDLE) {
            handle = below(entry(requestNr), "Result", 1);
        }
        return handle;
    }
    zkHandle entry(int32_t requestNr) const {
        zkHandle requests = ZK_INVALID_HANDLE;
        if (findComponent(driver_, "Requests", &requests, ZK_SEARCH_BIND_LIST, 0) != ZK_OK) {
            return ZK_INVALID_HANDLE;
        }
        return below(requests, ("Entry " + std::to_string(requestNr)).c_str(), 1);
    }

private:
    zkHandle devices_ = ZK_INVALID_HANDLE;
    zkHandle device_ = ZK_INVALID_HANDLE;
    zkHandle driver_ = ZK_INVALID_HANDLE;
    zkHandle base_ = ZK_INVALID_HANDLE;
    std::vector<zkHandle> results_;
    std::string error_;
};

void BM_GenICamDriver(benchmark::State& state) {
    for (auto _ : state) {
        OpenCamera camera;
        if (!camera.error().empty()) {
            state.SkipWithError(camera.error().c_str());
            return;
        }
        const zkHandle driver = camera.driver();
        ImageBuffer* buffer = nullptr;
        createImageBuffer(&buffer, 1);
        while (requestImage(driver, 0, 0) >= 0) {
        }
        int failed = 0;
        int copied = 0;
        std::set<const void*> requestMemory;
        // One frame: false when no result came.
        auto frame = [&](bool warmUp) {
            int32_t requestNr = -1;
            if (waitForResult(driver, 5000, 0, &requestNr) != ZK_OK) {
                return false;
            }
            int32_t result = -1;
            if (readInt(camera.result(requestNr), &result, 0) != ZK_OK || result != 0) {
                ++failed;
            } else if (getRequestImageBuffer(driver, requestNr, &buffer) != ZK_OK ||
                       buffer->size != 1920u * 1200u) {
                ++failed;
            } else if (warmUp) {
                const zkHandle data = below(camera.entry(requestNr), "Data", 2);
                if (std::stoull(text(data), nullptr, 16) ==
                    reinterpret_cast<std::uintptr_t>(buffer->data)) {
                    requestMemory.insert(buffer->data);
                } else {
                    ++copied;
                }
            } else if (!requestMemory.contains(buffer->data)) {
                ++copied;
            }
            unlockRequest(driver, requestNr);
            requestImage(driver, 0, 0);
            return true;
        };
        for (int i = 0; i < kWarmUpFrames; ++i) {
            if (!frame(true)) {
                state.SkipWithError("no frame came within 5 s during the warm-up");
                return;
            }
        }
        const double cpu0 = processCpuSeconds();
        const auto wall0 = Clock::now();
        for (int i = 0; i < kFrames; ++i) {
            if (!frame(false)) {
                state.SkipWithError("no frame came within 5 s");
                return;
            }
        }
        const double cpu = processCpuSeconds() - cpu0;
        const double wall = seconds(Clock::now() - wall0);
        releaseImageBuffer(&buffer);
        // Like arv-camera-test-0.8's completed buffers, only complete frames count.
        const double good = kFrames - failed;
        g_oursFramesPerSecond = good / wall;
        state.SetIterationTime(wall);
        state.counters["frames"] = good;
        state.counters["frames_per_s"] = good / wall;
        state.counters["cpu_us_per_frame"] = cpu / good * 1e6;
        state.counters["failed"] = failed;
        state.counters["not_request_memory"] = copied;
    }
}

struct ChildRun {
    double cpu = 0.0;  // user + system, seconds
    double wall = 0.0; // from start to exit, seconds
    long completed = -1;
    long failures = -1;
    long packetSize = -1;
};

std::optional<ChildRun> runChild(const char* const* argv);

long reported(const std::string& output, const std::string& name) {
    const std::size_t at = output.find(name + " ");
    const std::size_t equals = at == std::string::npos ? at : output.find('=', at);
    return equals == std::string::npos ? -1 : std::strtol(output.c_str() + equals + 1, nullptr, 10);
}

// arv-camera-test-0.8 streaming 1920 x 1200 Mono8 for a number of seconds, with the packet
// size and frame rate the camera has.
std::optional<ChildRun> runArvCameraTest(int durationSeconds) {
    const std::string duration = std::to_string(durationSeconds);
    const char* argv[] = {
        "arv-camera-test-0.8", "-w",         kWidth,           "-h",   kHeight, "--features",
        "PixelFormat=Mono8",   "--duration", duration.c_str(), nullptr};
    return runChild(argv);
}

std::optional<ChildRun> runChild(const char* const* argv) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t pid = -1;
    const auto start = Clock::now();
    const int spawned =
        posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string output;
    char chunk[4096];
    for (ssize_t n; spawned == 0 && (n = read(out[0], chunk, sizeof chunk)) > 0;) {
        output.append(chunk, static_cast<std::size_t>(n));
    }
    close(out[0]);
    if (spawned != 0) {
        return std::nullopt;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    ChildRun run;
    run.wall = seconds(Clock::now() - start);
    auto toSeconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    run.cpu = toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
    run.packetSize = reported(output, "gv packet size");
    run.completed = reported(output, "n_completed_buffers");
    run.failures = reported(output, "n_failures");
    if (run.completed < 0 || run.failures < 0) {
        return std::nullopt;
    }
    return run;
}

void BM_Baseline_ArvCameraTest(benchmark::State& state) {
    // As many frames as our loop took, at our frame rate, in whole seconds.
    const int streaming =
        g_oursFramesPerSecond > 0
            ? std::max(1, static_cast<int>(std::lround(kFrames / g_oursFramesPerSecond)))
            : 2;
    for (auto _ : state) {
        const std::optional<ChildRun> shortRun = runArvCameraTest(1);
        const std::optional<ChildRun> longRun = runArvCameraTest(1 + streaming);
        if (!shortRun || !longRun || longRun->completed <= shortRun->completed) {
            state.SkipWithError("arv-camera-test-0.8 (aravis-tools) did not stream");
            return;
        }
        const auto frames = static_cast<double>(longRun->completed - shortRun->completed);
        const double wall = longRun->wall - shortRun->wall;
        state.SetIterationTime(wall);
        state.counters["frames"] = frames;
        state.counters["frames_per_s"] = frames / wall;
        state.counters["cpu_us_per_frame"] = (longRun->cpu - shortRun->cpu) / frames * 1e6;
        state.counters["failed"] = static_cast<double>(longRun->failures + shortRun->failures);
        state.counters["packet_size"] = static_cast<double>(longRun->packetSize);
    }
}

BENCHMARK(BM_GenICamDriver)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_ArvCameraTest)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The console report, and the counters of each benchmark's median run.
class StreamReporter : public RatioReporter {
public:
    StreamReporter() : RatioReporter(RatioReporter::Clock::Real) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") {
                continue;
            }
            for (const auto& [name, counter] : run.counters) {
                counters_[run.run_name.function_name][name] = counter.value;
            }
        }
        RatioReporter::ReportRuns(runs);
    }
    std::optional<double> counter(const std::string& benchmark, const std::string& name) const {
        const auto found = counters_.find(benchmark);
        if (found == counters_.end() || !found->second.contains(name)) {
            return std::nullopt;
        }
        return found->second.at(name);
    }

private:
    std::map<std::string, std::map<std::string, double>> counters_;
};

void printRatios(const StreamReporter& reporter) {
    const char* ours = "BM_GenICamDriver";
    const char* theirs = "BM_Baseline_ArvCameraTest";
    const auto fps = reporter.counter(ours, "frames_per_s");
    const auto cpu = reporter.counter(ours, "cpu_us_per_frame");
    const auto baseFps = reporter.counter(theirs, "frames_per_s");
    const auto baseCpu = reporter.counter(theirs, "cpu_us_per_frame");
    if (!fps || !cpu || !baseFps || !baseCpu) {
        return;
    }
    std::printf("1920x1200 Mono8 over loopback (medians): %.1f frames/s, arv-camera-test-0.8 %.1f "
                "frames/s = %.2fx (goal >= 1: %s)\n",
                *fps, *baseFps, *fps / *baseFps, *fps >= *baseFps ? "met" : "MISSED");
    std::printf("client CPU per frame: %.0f us, arv-camera-test-0.8 %.0f us = %.2fx (goal <= 1.2: "
                "%s)\n",
                *cpu, *baseCpu, *cpu / *baseCpu, *cpu <= 1.2 * *baseCpu ? "met" : "MISSED");
    std::printf("frames not in the request's own memory: %.0f, failed frames: %.0f (ours), %.0f "
                "(arv-camera-test-0.8)\n",
                reporter.counter(ours, "not_request_memory").value_or(-1),
                reporter.counter(ours, "failed").value_or(-1),
                reporter.counter(theirs, "failed").value_or(-1));
}

} // namespace

int main(int argc, char** argv) {
    if (!onlyLoopback()) {
        std::fprintf(stderr,
                     "bench_genicam talks GigE Vision, whose discovery broadcasts on every "
                     "network interface: it runs only inside a private network namespace whose "
                     "one interface is loopback. Run bench/genicam/run.sh (as root).\n");
        return 2;
    }
    // Every benchmark program starts with the GenICam driver off; this one streams from the
    // fake GigE camera on loopback.
    setenv("ZKDM_DRIVERS", "genicam", 1);
    setenv("ZKDM_GENICAM_INTERFACES", "GigEVision", 1);
    setenv("ZKDM_BUILTIN_DEVICES", "0", 1);
    setenv("ZKDM_SETTINGS_DIR", "/nonexistent/zkdm-bench-settings", 1);
    // The fake camera's description lists GevSCPSPacketSize and AcquisitionFrameRate in no
    // category, so the driver does not publish them. Both clients find the camera set up
    // beforehand: packets of 8000 bytes (loopback's MTU is 65536) and a frame rate above what it
    // can deliver; the camera keeps the settings for the next client.
    const char* setUp[] = {"arv-camera-test-0.8", "-i", kPacketSize, "-f", kFrameRate,
                           "--duration",          "1",  nullptr};
    // The camera answers once it has started.
    bool setUpDone = false;
    for (int attempt = 0; attempt < 20 && !setUpDone; ++attempt) {
        setUpDone = runChild(setUp).has_value();
        if (!setUpDone) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    }
    if (!setUpDone) {
        std::fprintf(stderr, "setting up the fake GigE camera with arv-camera-test-0.8 "
                             "(aravis-tools) failed: is arv-fake-gv-camera-0.8 running?\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    StreamReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    printRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
