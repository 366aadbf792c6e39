// Soak run of the program's window (CQuorinDlg): both virtual cameras open and live for a
// given number of seconds while the shown camera is switched every 5 s, one setting of the
// shown camera is written every second (exposure, gain, image size, pixel format, test image,
// binning), the display mode and the display-only layout are toggled and each camera is closed
// and opened again once a minute. Every minute does the same in the same order and ends with
// the settings of both cameras restored to their defaults and the same camera shown, so the
// window is in the same state at each whole minute; the resident memory (VmRSS) is read there.
// The first minute reaches every path once (caches and buffers that are kept for reuse are
// there from then on), so minute 1 is the baseline.
//
//   soak_live SECONDS   (at least 120)
//
// Prints RSS at minute 1 and at the last whole minute, their growth, and the frames the shown
// camera produced against those that reached the display. Exits with 1 when RSS grew by more
// than 1 %, when a message box came up, when a setting could not be written or when no frame
// was shown.

#include "dialog/CQuorinDlg.h"
#include "dialog/DialogIds.h"

#include "acquisition/CAcquisitionWorker.h"
#include "propmodel/COptionTreeDeviceManager.h"

#include "devaccess/ComponentLocator.h"
#include "devaccess/Device.h"
#include "devaccess/ImageBufferHolder.h"
#include "devaccess/Property.h"
#include "devaccess/Statistics.h"
#include "devaccess/TolvexRevavazException.h"
#include "prompt/PromptService.h"

#include <zkDeviceManager.h>

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCycleSeconds = 60;
constexpr double kAllowedGrowth = 0.01;

struct Setting {
    const char* name;
    const char* value;
};

struct Camera {
    const char* serial;
    // Written in turn, one a second while the camera is shown; the minute ends with the
    // defaults restored.
    std::vector<Setting> edits;
};

const std::array<Camera, 2> kCameras = {{
    {"VD000001",
     {{"ExposeTime_us", "5000"},
      {"Gain_dB", "6"},
      {"Width", "640"},
      {"Height", "480"},
      {"PixelFormat", "Mono12"},
      {"TestImageMode", "Ramp"},
      {"Gamma", "Video"},
      {"BinningHorizontal", "2x"}}},
    {"VD000002",
     {{"ExposeTime_us", "20000"},
      {"Gain_dB", "3"},
      {"Width", "960"},
      {"Height", "600"},
      {"PixelFormat", "YUV422Packed"},
      {"TestImageMode", "MovingColourBars"},
      {"BinningHorizontal", "2x"}}},
}};

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(4096, '\n');
    }
    return -1;
}

void RunEventLoop(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Handles events until `done` holds; false when 15 s pass first.
bool WaitUntil(const std::function<bool()>& done) {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(15);
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        RunEventLoop(std::chrono::milliseconds(20));
    }
    return true;
}

// Answers every box with OK and counts them: a soak run that meets a box has gone wrong.
class CountingPrompts : public PromptService {
public:
    PromptAnswer ShowMessage(const QString& text, PromptIcon, PromptButtons) override {
        ++boxes;
        std::fprintf(stderr, "soak: a box came up: %s\n", qPrintable(text));
        return PromptAnswer::Ok;
    }
    QString GetOpenFileName(const QString&, const QString&) override { return {}; }
    QString GetSaveFileName(const QString&, const QString&, const QString&) override { return {}; }

    int boxes = 0;
};

// The main window, counting the frames that reached its display: an image message after which
// the window shows an image from other request memory than before (every new frame lies in
// another request).
class WatchedWindow : public CQuorinDlg {
public:
    using CQuorinDlg::CQuorinDlg;

    long long FramesShown() const { return m_framesShown; }

protected:
    bool event(QEvent* event) override {
        const bool handled = CQuorinDlg::event(event);
        if (event->type() == static_cast<QEvent::Type>(WM_APP) && IsImageValid()) {
            const ImageBuffer* image = ShownImage().buffer();
            if (image != nullptr && image->data != nullptr && image->data != m_lastData) {
                ++m_framesShown;
                m_lastData = image->data;
            }
        }
        return handled;
    }

private:
    long long m_framesShown = 0;
    const void* m_lastData = nullptr;
};

class Soak {
public:
    Soak() : m_window(m_prompts, QString()) { m_prompts.SetParentWindow(&m_window); }
    ~Soak() {
        m_window.close();
        m_prompts.SetParentWindow(nullptr);
    }
    Soak(const Soak&) = delete;
    Soak& operator=(const Soak&) = delete;

    // Both cameras open and live, the first one shown; false (with a message) when not.
    bool Start() {
        if (!m_window.OnInitDialog()) {
            std::fprintf(stderr, "soak: the window did not start\n");
            return false;
        }
        m_window.show();
        if (!WaitUntil([this] { return DeviceCombo().count() >= 2; })) {
            std::fprintf(stderr, "soak: the cameras were not listed\n");
            return false;
        }
        for (const Camera& camera : kCameras) {
            if (!Choose(static_cast<std::size_t>(&camera - kCameras.data())) || !OpenLive()) {
                return false;
            }
        }
        return Choose(0);
    }

    // One second of the minute's plan.
    bool Step(int second) {
        if (second == 0) {
            m_nextEdit = {}; // every minute writes the same settings in the same order
        }
        if (second % 5 == 0 && !Choose((m_shown + 1) % kCameras.size())) {
            return false;
        }
        switch (second) {
        case 10:
        case 40:
            ChooseDisplayMode(second == 10 ? 1 : 0); // Scaled, then Unscaled again
            break;
        case 15:
        case 20:
            m_window.ToggleDisplayOnly();
            break;
        case 32:
        case 47:
            if (!Reopen()) {
                return false;
            }
            break;
        case 58:
            if (!RestoreDefaults()) {
                return false;
            }
            break;
        case 59:
            break; // the frames come at the default sizes again
        default:
            if (!WriteNextSetting()) {
                return false;
            }
            break;
        }
        RunEventLoop(std::chrono::seconds(1));
        return true;
    }

    // Counts the frames the shown camera produced since it was shown.
    void CountShownInterval() {
        const int produced = FrameCount();
        m_produced += produced - m_producedAtChoice;
        m_producedAtChoice = produced;
    }

    long long Produced() const { return m_produced; }
    long long Shown() const { return m_window.FramesShown() - m_shownAtStart; }
    void StartCounting() {
        m_produced = 0;
        m_producedAtChoice = FrameCount();
        m_shownAtStart = m_window.FramesShown();
    }
    int Boxes() const { return m_prompts.boxes; }
    int Switches() const { return m_switches; }
    int Writes() const { return m_writes; }
    int Reopenings() const { return m_reopenings; }

private:
    QComboBox& DeviceCombo() const {
        return *static_cast<QComboBox*>(m_window.Control(IDC_DEVICE_COMBO));
    }
    void Click(int id) const { static_cast<QPushButton*>(m_window.Control(id))->click(); }

    int FrameCount() const {
        Tolvex::revavaz::Statistics* statistics = m_window.GetGrid()->GetStatistics();
        return statistics == nullptr ? 0 : statistics->frameCount.read();
    }

    // Chooses a camera in the selector as a user does.
    bool Choose(std::size_t camera) {
        const int index = DeviceCombo().findText(QString::fromLatin1(kCameras[camera].serial));
        if (index < 0) {
            std::fprintf(stderr, "soak: %s is not listed\n", kCameras[camera].serial);
            return false;
        }
        if (m_window.GetGrid()->GetCurrentDevice() != nullptr) {
            CountShownInterval();
        }
        DeviceCombo().setCurrentIndex(index);
        emit DeviceCombo().activated(index);
        m_shown = camera;
        m_producedAtChoice = FrameCount();
        ++m_switches;
        return true;
    }

    void ChooseDisplayMode(int index) {
        auto& combo = *static_cast<QComboBox*>(m_window.Control(IDC_DISPLAY_MODE));
        combo.setCurrentIndex(index);
        emit combo.activated(index);
    }

    // Opens the shown camera with Init and starts it with Live.
    bool OpenLive() {
        Click(IDC_INIT);
        Tolvex::revavaz::Device* device = m_window.GetGrid()->GetCurrentDevice();
        if (device == nullptr || !device->isOpen()) {
            std::fprintf(stderr, "soak: Init did not open %s\n", kCameras[m_shown].serial);
            return false;
        }
        Click(IDC_LIVE);
        if (!WaitUntil([this] {
                CAcquisitionWorker* worker = m_window.GetGrid()->GetAcquisitionWorker();
                return worker != nullptr && worker->IsLive();
            })) {
            std::fprintf(stderr, "soak: %s did not go live\n", kCameras[m_shown].serial);
            return false;
        }
        m_producedAtChoice = FrameCount();
        return true;
    }

    bool Reopen() {
        CountShownInterval();
        Click(IDC_INIT); // closes
        ++m_reopenings;
        return OpenLive();
    }

    bool WriteNextSetting() {
        const Camera& camera = kCameras[m_shown];
        const Setting& setting = camera.edits[m_nextEdit[m_shown]];
        m_nextEdit[m_shown] = (m_nextEdit[m_shown] + 1) % camera.edits.size();
        try {
            const Tolvex::revavaz::ComponentLocator locator(
                m_window.GetGrid()->GetCurrentDevice()->driverHandle());
            Tolvex::revavaz::Property(locator.findComponent(setting.name)).writeS(setting.value);
        } catch (const Tolvex::revavaz::TolvexRevavazException& error) {
            std::fprintf(stderr, "soak: %s %s=%s: %s\n", camera.serial, setting.name, setting.value,
                         error.what());
            return false;
        }
        ++m_writes;
        return true;
    }

    // Every writable setting of both cameras back to its default, as at the start.
    bool RestoreDefaults() {
        for (const Camera& camera : kCameras) {
            zkHandle device = ZK_INVALID_HANDLE;
            zkHandle driver = ZK_INVALID_HANDLE;
            zkHandle settings = ZK_INVALID_HANDLE;
            if (findDevice(&device, ZK_DEVICE_BY_SERIAL, camera.serial, 0, '*') != ZK_OK ||
                queryDriverHandle(device, &driver) != ZK_OK ||
                findDriverList(driver, nullptr, ZK_DLT_SETTING, 0, &settings) != ZK_OK ||
                restoreDefault(settings) != ZK_OK) {
                std::fprintf(stderr, "soak: the defaults of %s were not restored\n", camera.serial);
                return false;
            }
        }
        return true;
    }

    CountingPrompts m_prompts;
    WatchedWindow m_window;
    std::size_t m_shown = 0;
    std::array<std::size_t, 2> m_nextEdit{};
    int m_producedAtChoice = 0;
    long long m_produced = 0;
    long long m_shownAtStart = 0;
    int m_switches = 0;
    int m_writes = 0;
    int m_reopenings = 0;
};

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc == 2 ? std::atoi(argv[1]) : 0;
    if (seconds < 2 * kCycleSeconds) {
        std::fprintf(stderr, "usage: soak_live SECONDS (at least %d)\n", 2 * kCycleSeconds);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // No stored setting of the user is read or written, and only the built-in cameras exist.
    const QTemporaryDir settings;
    setenv("ZKDM_SETTINGS_DIR", settings.path().toLocal8Bit().constData(), 1);
    unsetenv("ZKDM_DEVICE_DIR");

    Soak soak;
    if (!soak.Start()) {
        return 1;
    }
    const int minutes = seconds / kCycleSeconds;
    long rssMinute1 = 0;
    long rssEnd = 0;
    for (int minute = 0; minute < minutes; ++minute) {
        for (int second = 0; second < kCycleSeconds; ++second) {
            if (!soak.Step(second)) {
                return 1;
            }
        }
        // Whole minute: defaults restored, the first camera shown.
        const long rss = ResidentKiB();
        std::printf("minute %d: RSS %ld KiB\n", minute + 1, rss);
        std::fflush(stdout);
        if (minute == 0) {
            rssMinute1 = rss;
            soak.StartCounting();
        }
        rssEnd = rss;
    }
    soak.CountShownInterval();

    const double growth =
        static_cast<double>(rssEnd - rssMinute1) / static_cast<double>(rssMinute1);
    const double share = soak.Produced() > 0 ? static_cast<double>(soak.Shown()) /
                                                   static_cast<double>(soak.Produced())
                                             : 0.0;
    std::printf("soak: %d s, %d device choices, %d settings written, %d reopenings, %d boxes\n",
                minutes * kCycleSeconds, soak.Switches(), soak.Writes(), soak.Reopenings(),
                soak.Boxes());
    std::printf("RSS at minute 1: %ld KiB, at minute %d: %ld KiB, growth %.2f %% (limit %.0f %%)\n",
                rssMinute1, minutes, rssEnd, growth * 100.0, kAllowedGrowth * 100.0);
    std::printf("frames of the shown camera after minute 1: produced %lld, shown %lld (%.3f)\n",
                soak.Produced(), soak.Shown(), share);
    const bool passed = growth <= kAllowedGrowth && soak.Boxes() == 0 && soak.Shown() > 0;
    std::printf("%s\n", passed ? "soak passed" : "soak FAILED");
    return passed ? 0 : 1;
}
