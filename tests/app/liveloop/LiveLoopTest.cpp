// The window's devices are closed, the window is destroyed, and the shown device is switched,
// each while live acquisition runs, round after round: no hang, no lost window, no box, and
// (built with ThreadSanitizer) no data race between the window and the acquisition threads.
#include "dialog/CQuorinDlg.h"
#include "dialog/DialogIds.h"

#include "RecordingPrompts.h"
#include "Watchdog.h"
#include "WindowRows.h"

#include "acquisition/CAcquisitionWorker.h"
#include "propmodel/COptionTreeDeviceManager.h"

#include "devaccess/ComponentLocator.h"
#include "devaccess/Device.h"
#include "devaccess/Property.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

constexpr int kRounds = 300;
// Far beyond what a frame of the small image takes, also under ThreadSanitizer.
constexpr int kFrameDeadline_ms = 30000;

class LiveLoopTest : public ::testing::Test {
protected:
    void TearDown() override { dialog.reset(); }

    void StartWindow() {
        dialog = std::make_unique<CQuorinDlg>(prompts, QString());
        prompts.SetParentWindow(dialog.get());
        ASSERT_TRUE(dialog->OnInitDialog());
        dialog->show();
    }
    void Click(int id) { QTest::mouseClick(dialog->Control(id), Qt::LeftButton); }
    QString Caption(int id) const { return static_cast<QPushButton*>(dialog->Control(id))->text(); }
    void Choose(const QString& serial) {
        ASSERT_TRUE(window_rows::ChooseDevice(*dialog, serial)) << serial.toStdString();
    }
    // Opens the chosen device with a small image, so that frames come quickly even when every
    // memory access is checked, and switches live on; returns once a frame is shown.
    void OpenLive(const QString& serial) {
        Choose(serial);
        if (Caption(IDC_INIT) == "Init") {
            Click(IDC_INIT);
            const zkHandle driver = dialog->GetGrid()->GetCurrentDevice()->driverHandle();
            const Tolvex::revavaz::ComponentLocator camera(driver);
            Tolvex::revavaz::Property(camera.findComponent("Width")).writeS("64");
            Tolvex::revavaz::Property(camera.findComponent("Height")).writeS("16");
        }
        if (Caption(IDC_LIVE) == "Live") {
            Click(IDC_LIVE);
        }
        ASSERT_EQ(Caption(IDC_LIVE), "Stop") << serial.toStdString();
        ASSERT_TRUE(FrameShown()) << serial.toStdString();
    }
    // A frame newer than the one shown now reaches the window.
    bool FrameShown() {
        const ImageBuffer* before = dialog->ShownImage().buffer();
        return QTest::qWaitFor(
            [&] { return dialog->IsImageValid() && dialog->ShownImage().buffer() != before; },
            kFrameDeadline_ms);
    }

    RecordingPrompts prompts;
    std::unique_ptr<CQuorinDlg> dialog;
};

TEST_F(LiveLoopTest, ClosingQuittingAndSwitchingWhileLive) {
    Watchdog watchdog;
    for (int round = 0; round < kRounds && !HasFatalFailure(); ++round) {
        watchdog.Watch("round " + std::to_string(round), std::chrono::seconds(120));
        if (!dialog) {
            StartWindow();
        }
        OpenLive("VD000002");
        switch (round % 3) {
        case 0:
            // Closed while live: the worker stops before the device goes.
            Click(IDC_INIT);
            EXPECT_EQ(Caption(IDC_INIT), "Init");
            EXPECT_EQ(dialog->GetGrid()->GetAcquisitionWorker(), nullptr);
            EXPECT_FALSE(dialog->IsImageValid());
            break;
        case 1:
            // Quit while live: the window goes with both devices open and live.
            OpenLive("VD000001");
            dialog.reset();
            break;
        default:
            // Both live: each switch stops the device left and restarts the one shown.
            OpenLive("VD000001");
            for (const char* serial : {"VD000002", "VD000001", "VD000002"}) {
                Choose(serial);
                ASSERT_EQ(Caption(IDC_LIVE), "Stop") << serial;
                ASSERT_TRUE(FrameShown()) << serial;
            }
            break;
        }
        watchdog.Done();
    }
    watchdog.Watch("quitting", std::chrono::seconds(120));
    dialog.reset();
    watchdog.Done();
    EXPECT_TRUE(prompts.boxes.empty()) << prompts.texts.join("|").toStdString();
}

} // namespace
