// The program's live path and start-up, through its main window (CQuorinDlg) on virtual
// cameras, as the program runs them when it is given a device on its command line (opened at
// the first refresh tick, live at once, display-only layout):
// - LivePath: one 1920 x 1200 Mono8 frame from the driver's result to the display, at 200
//   frames per second: the CPU time of the acquisition worker's thread (taking the finished
//   request, posting the message, queueing requests again) plus that of the user-interface
//   thread (the message, OnSnapResult with FetchImage and the hand-over of the planes to the
//   display), per frame. The driver's thread, which renders the frames, is not counted, and the
//   window is not shown, so that nothing is drawn. Goal: <= 50 us. Every frame is checked to
//   be drawn from the memory of a request the program holds; one that is not ends the run with
//   an error. Baseline: one cold memcpy of such a frame (ColdCopy); for comparison also the
//   least any hand-over of a frame by a posted message costs (PostedEvent). All three give CPU
//   time as their (manual) time; the ratios are printed at the end.
// - ShownAt30fps: the window shown, the camera at 30 frames per second for 4 s: the share of
//   the frames produced that reach the display (goal >= 0.95), paints per second and the
//   process's CPU time per frame produced.
// - FreeRunning: the same with the camera as fast as it goes on a 64 x 64 image: paints per
//   second (goal: no more than the screen's refresh rate, about 60).
// - StartUp: from constructing the window (with OnInitDialog and show) to its first paint,
//   wall and CPU time of the process, with the two built-in cameras; no goal. The first start
//   of the process is given apart.

#include "dialog/CQuorinDlg.h"
#include "dialog/DialogIds.h"

#include "acquisition/CAcquisitionWorker.h"
#include "propmodel/COptionTreeDeviceManager.h"

#include "devaccess/ComponentLocator.h"
#include "devaccess/Device.h"
#include "devaccess/FunctionInterface.h"
#include "devaccess/Property.h"
#include "devaccess/Request.h"
#include "devaccess/Statistics.h"
#include "devaccess/TolvexRevavazException.h"
#include "prompt/PromptService.h"

#include <zkDisplay.h>
#include <zkDisplayDiagnostics.h>

#include <QApplication>
#include <QEventLoop>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Tolvex::revavaz::Device;
using Tolvex::revavaz::Request;

constexpr int kFrameWidth = 1920;
constexpr int kFrameHeight = 1200;
constexpr std::size_t kFrameBytes = std::size_t{kFrameWidth} * kFrameHeight;
constexpr int kLiveRate_Hz = 200;
constexpr auto kMeasured = 4s;
const char* const kBenchCamera = "BM001920";
const char* const kMonoCamera = "VD000001";

// ---- clocks

double CpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// The CPU time another thread of this process has used, from the first field of its
// schedstat (nanoseconds on a processor); negative when it cannot be read.
double TaskCpuSeconds(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    unsigned long long ns = 0;
    if (!(in >> ns)) {
        return -1.0;
    }
    return static_cast<double>(ns) * 1e-9;
}

std::set<pid_t> Tasks() {
    std::set<pid_t> tasks;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        tasks.insert(static_cast<pid_t>(std::stol(entry.path().filename().string())));
    }
    return tasks;
}

// ---- devices and settings

QTemporaryDir& DeviceFolder() {
    static QTemporaryDir folder;
    return folder;
}

// The 1920 x 1200 Mono8 camera of LivePath, at kLiveRate_Hz.
void WriteBenchCamera() {
    std::ofstream out(DeviceFolder().filePath(QString(kBenchCamera) + ".xml").toStdString());
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<device serial=\"" << kBenchCamera << "\" product=\"BenchCam-M1920\">\n"
        << "  <driver>\n"
        << "    <list name=\"Base\">\n"
        << "      <int name=\"PixelFormat\" value=\"1\"/>\n"
        << "      <int name=\"Width\" value=\"" << kFrameWidth << "\"/>\n"
        << "      <int name=\"Height\" value=\"" << kFrameHeight << "\"/>\n"
        << "      <int name=\"ExposeTime_us\" value=\"10000\" flags=\"writable\"/>\n"
        << "      <double name=\"Gain_dB\" value=\"0\" flags=\"writable\"/>\n"
        << "      <double name=\"FrameRate_Hz\" value=\"" << kLiveRate_Hz
        << "\" flags=\"writable\"/>\n"
        << "    </list>\n"
        << "  </driver>\n"
        << "</device>\n";
}

// The built-in cameras alone, or with the bench camera; read when a window starts.
void UseBenchCamera(bool use) {
    if (use) {
        setenv("ZKDM_DEVICE_DIR", DeviceFolder().path().toLocal8Bit().constData(), 1);
    } else {
        unsetenv("ZKDM_DEVICE_DIR");
    }
}

void WriteSetting(const Device& device, const std::string& name, const std::string& value) {
    const Tolvex::revavaz::ComponentLocator locator(device.driverHandle());
    Tolvex::revavaz::Property(locator.findComponent(name)).writeS(value);
}

// ---- the window

// Answers every box with OK and keeps the text of the last one: a bench run that meets a box
// has gone wrong.
class NoPrompts : public PromptService {
public:
    PromptAnswer ShowMessage(const QString& text, PromptIcon, PromptButtons) override {
        lastMessage = text.toStdString();
        return PromptAnswer::Ok;
    }
    QString GetOpenFileName(const QString&, const QString&) override { return {}; }
    QString GetSaveFileName(const QString&, const QString&, const QString&) override { return {}; }

    std::string lastMessage;
};

// What the display draws from (getImage).
struct DisplayedImage {
    static DisplayedImage Of(zkDisplayHandle display) {
        DisplayedImage image;
        if (getImage(display, &image.data, &image.width, &image.height, &image.bitsPerPixel,
                     &image.pitch) != ZKD_OK) {
            image.data = nullptr;
        }
        return image;
    }
    // Bytes from data to the end of the last line.
    std::size_t Bytes() const {
        return height <= 0
                   ? 0
                   : static_cast<std::size_t>(height - 1) * static_cast<std::size_t>(pitch) +
                         static_cast<std::size_t>(width * bitsPerPixel / 8);
    }

    const void* data = nullptr;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int pitch = 0;
};

// The main window, watched: the image messages it has handled, the frames that reached its
// display (a message after which the display draws from other memory than before: every new
// frame lies in another request) and whether it has been painted.
class WatchedWindow : public CQuorinDlg {
public:
    using CQuorinDlg::CQuorinDlg;

    long long Messages() const { return m_messages; }
    long long FramesShown() const { return m_framesShown; }
    // The thread's CPU time in the window's handling of the messages (OnSnapResult).
    double HandlingCpuSeconds() const { return m_handlingCpu; }
    bool Painted() const { return m_painted; }

protected:
    bool event(QEvent* event) override {
        if (event->type() != static_cast<QEvent::Type>(WM_APP)) {
            return CQuorinDlg::event(event);
        }
        const double cpu0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const bool handled = CQuorinDlg::event(event);
        m_handlingCpu += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;
        ++m_messages;
        const void* data = DisplayedImage::Of(GetDisplay()).data;
        if (data != nullptr && data != m_lastData) {
            ++m_framesShown;
            m_lastData = data;
        }
        return handled;
    }
    void paintEvent(QPaintEvent* event) override {
        m_painted = true;
        CQuorinDlg::paintEvent(event);
    }

private:
    long long m_messages = 0;
    long long m_framesShown = 0;
    double m_handlingCpu = 0.0;
    const void* m_lastData = nullptr;
    bool m_painted = false;
};

// Handles events until `done` holds; false when `limit` passes first.
bool WaitUntil(const std::function<bool()>& done, Clock::duration limit = 15s) {
    const Clock::time_point deadline = Clock::now() + limit;
    QTimer wake; // looks at the deadline when nothing else happens
    wake.start(50);
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void RunEventLoop(Clock::duration duration) {
    QEventLoop loop;
    QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(duration),
                       Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// A window given `serial` on its command line, started and, when `shown`, on screen; it
// opens the camera at its first refresh tick and runs it live.
class LiveWindow {
public:
    explicit LiveWindow(const char* serial) : window(prompts, QStringLiteral("device=") + serial) {
        prompts.SetParentWindow(&window);
    }
    ~LiveWindow() {
        window.close();
        prompts.SetParentWindow(nullptr);
    }
    LiveWindow(const LiveWindow&) = delete;
    LiveWindow& operator=(const LiveWindow&) = delete;

    // Empty when the window came up live, else what went wrong. `started` gets the threads
    // the process started meanwhile.
    std::string Start(bool shown, std::vector<pid_t>* started = nullptr) {
        if (!window.OnInitDialog()) {
            return "the window did not start: " + prompts.lastMessage;
        }
        const std::set<pid_t> before = Tasks();
        if (shown) {
            window.show();
            if (!WaitUntil([&] {
                    return window.windowHandle() != nullptr && window.windowHandle()->isExposed();
                })) {
                return "the window was not exposed";
            }
        }
        if (!WaitUntil([&] { return Worker() != nullptr && Worker()->IsLive(); })) {
            return "the camera did not go live: " + prompts.lastMessage;
        }
        if (started != nullptr) {
            const std::set<pid_t> after = Tasks();
            std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                                std::back_inserter(*started));
        }
        return {};
    }

    CAcquisitionWorker* Worker() const { return window.GetGrid()->GetAcquisitionWorker(); }
    Device& Camera() const { return *window.GetGrid()->GetCurrentDevice(); }
    int FramesProduced() const { return window.GetGrid()->GetStatistics()->frameCount.read(); }

    NoPrompts prompts;
    WatchedWindow window;
};

// ---- the zero-copy check

// The request slots of a camera, as the library describes them in its request list: where
// each one's image memory lies and whether the program holds it.
class RequestMemory {
public:
    RequestMemory(Device& camera, int count) {
        for (int i = 0; i < count; ++i) {
            m_requests.emplace_back(&camera, i);
        }
    }

    // The number of the request whose memory holds `bytes` from `data` while the program
    // holds it (neither queued nor being filled); -1 when there is none.
    int Holding(const void* data, std::size_t bytes) const {
        if (data == nullptr) {
            return -1;
        }
        const auto begin = reinterpret_cast<std::uintptr_t>(data);
        for (const Request& request : m_requests) {
            const auto base = static_cast<std::uintptr_t>(
                std::strtoull(request.data.readS().c_str(), nullptr, 0));
            const auto size = static_cast<std::uintptr_t>(request.size.read());
            if (begin >= base && begin + bytes <= base + size) {
                return request.state.readS() == "InUse" ? request.getNumber() : -1;
            }
        }
        return -1;
    }

private:
    std::vector<Request> m_requests;
};

// ---- benchmarks

void StartUp(benchmark::State& state) {
    UseBenchCamera(false);
    NoPrompts prompts;
    double wallSum = 0.0;
    double cpuSum = 0.0;
    bool first = true;
    for (auto _ : state) {
        const Clock::time_point wall0 = Clock::now();
        const double cpu0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        auto window = std::make_unique<WatchedWindow>(prompts, QString());
        prompts.SetParentWindow(window.get());
        if (!window->OnInitDialog()) {
            state.SkipWithError(("the window did not start: " + prompts.lastMessage).c_str());
            break;
        }
        window->show();
        // The window's own paint comes first; the event that brought it paints the rest.
        if (!WaitUntil(
                [&] { return window->Painted() && getPaintCount(window->GetDisplay()) > 0; })) {
            state.SkipWithError("the window was not painted");
            break;
        }
        const double wall = Seconds(Clock::now() - wall0);
        const double cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        state.SetIterationTime(wall);
        if (first) {
            state.counters["first_wall_ms"] = wall * 1e3;
            state.counters["first_cpu_ms"] = cpu * 1e3;
            first = false;
        }
        wallSum += wall;
        cpuSum += cpu;
        window->close();
        prompts.SetParentWindow(nullptr);
        window.reset();
        QCoreApplication::processEvents();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["wall_ms"] = wallSum / n * 1e3;
    state.counters["cpu_ms"] = cpuSum / n * 1e3;
}

void LivePath(benchmark::State& state) {
    UseBenchCamera(true);
    LiveWindow live(kBenchCamera);
    std::vector<pid_t> started;
    if (const std::string failed = live.Start(false, &started); !failed.empty()) {
        state.SkipWithError(failed.c_str());
        return;
    }
    // Opening the camera starts the driver's thread, then the worker's thread is made.
    if (started.size() != 2 || TaskCpuSeconds(started[1]) < 0) {
        state.SkipWithError("expected two new threads, the driver's and the worker's, with "
                            "readable CPU times");
        return;
    }
    const pid_t driverThread = started[0];
    const pid_t workerThread = started[1];
    const RequestMemory requests(
        live.Camera(), live.window.GetGrid()->GetFunctionInterface()->requestCount().read());
    if (!WaitUntil([&] { return live.window.Messages() >= 50; })) {
        state.SkipWithError("no frames");
        return;
    }

    const int produced0 = live.FramesProduced();
    const double handling0 = live.window.HandlingCpuSeconds();
    const double driver0 = TaskCpuSeconds(driverThread);
    double worker0 = TaskCpuSeconds(workerThread);
    double guiSum = 0.0;
    double workerSum = 0.0;
    long long inRequestMemory = 0;
    for (auto _ : state) {
        const long long seen = live.window.Messages();
        const Clock::time_point deadline = Clock::now() + 5s;
        const double gui0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        while (live.window.Messages() == seen && Clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        const double gui = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - gui0;
        const double worker1 = TaskCpuSeconds(workerThread);
        if (live.window.Messages() == seen) {
            state.SkipWithError("no frame for 5 s");
            break;
        }
        state.SetIterationTime(gui + worker1 - worker0);
        guiSum += gui;
        workerSum += worker1 - worker0;
        worker0 = worker1;

        const DisplayedImage shown = DisplayedImage::Of(live.window.GetDisplay());
        if (requests.Holding(shown.data, shown.Bytes()) < 0) {
            state.SkipWithError("the display draws from memory that is not a held request's: "
                                "the frame was copied");
            break;
        }
        ++inRequestMemory;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["gui_us"] = guiSum / n * 1e6;
    state.counters["gui_handling_us"] = (live.window.HandlingCpuSeconds() - handling0) / n * 1e6;
    state.counters["worker_us"] = workerSum / n * 1e6;
    state.counters["driver_us_not_counted"] = (TaskCpuSeconds(driverThread) - driver0) / n * 1e6;
    state.counters["frames_in_request_memory"] = static_cast<double>(inRequestMemory);
    state.counters["frames_given_back_unshown"] =
        static_cast<double>(live.FramesProduced() - produced0) - n;
    if (!live.prompts.lastMessage.empty()) {
        state.SkipWithError(("a box came up: " + live.prompts.lastMessage).c_str());
    }
}

// The least a frame's hand-over from a thread to the window costs, for comparison with
// LivePath: a thread that wakes kLiveRate_Hz times a second and posts one event to an object
// of the user-interface thread, which waits for it as LivePath waits for a frame. CPU time of
// both threads per event.
class EventCounter : public QObject {
public:
    static constexpr auto kType = static_cast<QEvent::Type>(QEvent::User);
    long long received = 0;

protected:
    bool event(QEvent* event) override {
        if (event->type() != kType) {
            return QObject::event(event);
        }
        ++received;
        return true;
    }
};

void PostedEvent(benchmark::State& state) {
    EventCounter receiver;
    std::atomic<pid_t> posterThread{0};
    std::atomic<bool> run{true};
    std::thread poster([&] {
        posterThread = gettid();
        Clock::time_point next = Clock::now();
        while (run) {
            next += std::chrono::microseconds(1000000 / kLiveRate_Hz);
            std::this_thread::sleep_until(next);
            QCoreApplication::postEvent(&receiver, new QEvent(EventCounter::kType));
        }
    });
    WaitUntil([&] { return receiver.received >= 50; });
    double poster0 = TaskCpuSeconds(posterThread);
    double guiSum = 0.0;
    double posterSum = 0.0;
    for (auto _ : state) {
        const long long seen = receiver.received;
        const double gui0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        while (receiver.received == seen) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        const double gui = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - gui0;
        const double poster1 = TaskCpuSeconds(posterThread);
        state.SetIterationTime(gui + poster1 - poster0);
        guiSum += gui;
        posterSum += poster1 - poster0;
        poster0 = poster1;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["gui_us"] = guiSum / n * 1e6;
    state.counters["poster_us"] = posterSum / n * 1e6;
    run = false;
    poster.join();
    // Events still queued would reach a receiver that is gone.
    QCoreApplication::removePostedEvents(&receiver);
}

// One frame copied from memory that has left the caches into memory that has too, in the
// thread's CPU time.
void ColdCopy(benchmark::State& state) {
    constexpr std::size_t kTouchedBytes = 256u << 20;
    std::vector<std::vector<std::uint8_t>> frames(kTouchedBytes / kFrameBytes,
                                                  std::vector<std::uint8_t>(kFrameBytes, 1));
    std::size_t next = 0;
    for (auto _ : state) {
        std::uint8_t* target = frames[next].data();
        const std::uint8_t* source = frames[(next + 1) % frames.size()].data();
        next = (next + 2) % frames.size();
        const double cpu0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        std::memcpy(target, source, kFrameBytes);
        benchmark::ClobberMemory();
        state.SetIterationTime(CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu0);
    }
}

// The mono camera live with the window shown, set up by `configure`, for kMeasured.
void ShownLive(benchmark::State& state, const std::function<void(const Device&)>& configure) {
    UseBenchCamera(false);
    LiveWindow live(kMonoCamera);
    if (const std::string failed = live.Start(true); !failed.empty()) {
        state.SkipWithError(failed.c_str());
        return;
    }
    try {
        configure(live.Camera());
    } catch (const Tolvex::revavaz::TolvexRevavazException& error) {
        state.SkipWithError(error.what());
        return;
    }
    RunEventLoop(1s); // the new settings reach the frames
    const zkDisplayHandle display = live.window.GetDisplay();
    for (auto _ : state) {
        const int produced0 = live.FramesProduced();
        const long long shown0 = live.window.FramesShown();
        const long long paints0 = getPaintCount(display);
        const double cpu0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const Clock::time_point wall0 = Clock::now();
        RunEventLoop(kMeasured);
        const double wall = Seconds(Clock::now() - wall0);
        const double cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        const auto produced = static_cast<double>(live.FramesProduced() - produced0);
        const auto shown = static_cast<double>(live.window.FramesShown() - shown0);
        state.SetIterationTime(wall);
        state.counters["produced_per_s"] = produced / wall;
        state.counters["shown_per_s"] = shown / wall;
        state.counters["shown_share"] = produced > 0 ? shown / produced : 0.0;
        state.counters["paints_per_s"] =
            static_cast<double>(getPaintCount(display) - paints0) / wall;
        state.counters["cpu_us_per_frame"] = produced > 0 ? cpu / produced * 1e6 : 0.0;
    }
    state.counters["refresh_Hz"] = live.window.screen()->refreshRate();
    if (!live.prompts.lastMessage.empty()) {
        state.SkipWithError(("a box came up: " + live.prompts.lastMessage).c_str());
    }
}

void ShownAt30fps(benchmark::State& state) {
    ShownLive(state, [](const Device& camera) { WriteSetting(camera, "FrameRate_Hz", "30"); });
}

void FreeRunning(benchmark::State& state) {
    ShownLive(state, [](const Device& camera) {
        WriteSetting(camera, "Width", "64");
        WriteSetting(camera, "Height", "64");
        WriteSetting(camera, "FrameRateMode", "1");
    });
}

} // namespace

// The start-up first, so that its first run is the first window of the process.
BENCHMARK(StartUp)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LivePath)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(PostedEvent)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(ColdCopy)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(ShownAt30fps)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(FreeRunning)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QTemporaryDir settings;
    setenv("ZKDM_SETTINGS_DIR", settings.path().toLocal8Bit().constData(), 1);
    WriteBenchCamera();
    benchmark::Initialize(&argc, argv);
    // Every benchmark here gives its own (manual) time: CPU time for LivePath and ColdCopy.
    RatioReporter reporter(RatioReporter::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto live = reporter.time("LivePath/iterations:1000/manual_time");
    const auto copy = reporter.time("ColdCopy/manual_time");
    const auto posted = reporter.time("PostedEvent/iterations:1000/manual_time");
    if (live && copy && *copy > 0) {
        std::printf("\nOne 1920 x 1200 Mono8 frame, CPU time of worker and window threads:\n"
                    "  live path %.1f us (goal <= 50 us) / one cold memcpy %.1f us: %.3f\n",
                    *live, *copy, *live / *copy);
        if (posted && *posted > 0) {
            std::printf("  live path / a bare posted event from a thread (%.1f us): %.2f\n",
                        *posted, *live / *posted);
        }
    }
    return 0;
}
