// The window's rounds of the live loop without the window: the grid object opens, closes,
// switches and is destroyed while live, and a receiver takes the newest image on every message
// as the window does. Also run under ThreadSanitizer, which the window itself cannot be (the
// display library picks its pixel loops when it is loaded, before ThreadSanitizer is ready).
#include "RecordingPrompts.h"
#include "Watchdog.h"

#include "acquisition/CAcquisitionResultEvent.h"
#include "acquisition/CAcquisitionWorker.h"
#include "propmodel/COptionTreeDeviceManager.h"

#include "devaccess/ComponentLocator.h"
#include "devaccess/Device.h"
#include "devaccess/Property.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>

namespace {

constexpr int kRounds = 300;
constexpr int kMessage = 0x8000;
// Far beyond what a frame of the small image takes, also under ThreadSanitizer.
constexpr int kFrameDeadline_ms = 30000;

// Takes the newest image of the shown device on every message, as the window does.
class ImageReceiver : public QObject {
public:
    std::unique_ptr<COptionTreeDeviceManager>* grid = nullptr;
    Tolvex::revavaz::ImageBufferHolder shown;
    int fetched = 0;

protected:
    bool event(QEvent* event) override {
        if (event->type() != kMessage) {
            return QObject::event(event);
        }
        if (CAcquisitionWorker* worker = *grid ? (*grid)->GetAcquisitionWorker() : nullptr) {
            int exposeTime_us = 0;
            double gain_dB = 0.0;
            std::string pixelFormat;
            if (worker->FetchImage(shown, exposeTime_us, gain_dB, pixelFormat) == 0) {
                ++fetched;
            }
        }
        return true;
    }
};

class GridLoopTest : public ::testing::Test {
protected:
    void SetUp() override { receiver.grid = &grid; }
    void TearDown() override { DestroyGrid(); }

    void MakeGrid() {
        grid = std::make_unique<COptionTreeDeviceManager>(false, false, prompts);
        ASSERT_TRUE(grid->Create(nullptr, QRect(0, 0, 400, 600), 0, 101));
    }
    // The window lets go of the image before its grid goes, with the devices' request memory.
    void DestroyGrid() {
        receiver.shown = Tolvex::revavaz::ImageBufferHolder();
        grid.reset();
    }
    // Opens and shows the device with a small image, so that frames come quickly even when
    // every memory access is checked, and switches live on; returns once a frame is fetched.
    void OpenLive(const char* serial) {
        Tolvex::revavaz::Device* device = grid->GetDeviceManager().getDeviceBySerial(serial);
        ASSERT_NE(device, nullptr);
        if (!device->isOpen()) {
            grid->OpenDevice(serial, kMessage, &receiver);
            const Tolvex::revavaz::ComponentLocator camera(device->driverHandle());
            Tolvex::revavaz::Property(camera.findComponent("Width")).writeS("64");
            Tolvex::revavaz::Property(camera.findComponent("Height")).writeS("16");
        }
        grid->SelectDevice(serial);
        CAcquisitionWorker* worker = grid->GetAcquisitionWorker();
        ASSERT_NE(worker, nullptr);
        if (!worker->IsLive()) {
            ASSERT_TRUE(worker->SetLive(true)) << serial;
        }
        ASSERT_TRUE(FrameFetched()) << serial;
    }
    bool FrameFetched() {
        const int before = receiver.fetched;
        return QTest::qWaitFor([&] { return receiver.fetched > before; }, kFrameDeadline_ms);
    }

    RecordingPrompts prompts;
    ImageReceiver receiver;
    std::unique_ptr<COptionTreeDeviceManager> grid;
};

TEST_F(GridLoopTest, ClosingDestroyingAndSwitchingWhileLive) {
    Watchdog watchdog;
    for (int round = 0; round < kRounds && !HasFatalFailure(); ++round) {
        watchdog.Watch("round " + std::to_string(round), std::chrono::seconds(120));
        if (!grid) {
            MakeGrid();
        }
        OpenLive("VD000002");
        switch (round % 3) {
        case 0:
            receiver.shown = Tolvex::revavaz::ImageBufferHolder();
            grid->CloseDevice("VD000002");
            EXPECT_EQ(grid->GetAcquisitionWorker(), nullptr);
            break;
        case 1:
            OpenLive("VD000001");
            DestroyGrid();
            break;
        default:
            OpenLive("VD000001");
            for (const char* serial : {"VD000002", "VD000001", "VD000002"}) {
                grid->SelectDevice(serial);
                ASSERT_TRUE(grid->GetAcquisitionWorker()->IsLive()) << serial;
                ASSERT_TRUE(FrameFetched()) << serial;
            }
            break;
        }
        watchdog.Done();
    }
    watchdog.Watch("destroying the grid", std::chrono::seconds(120));
    DestroyGrid();
    watchdog.Done();
    EXPECT_TRUE(prompts.boxes.empty()) << prompts.texts.join("|").toStdString();
}

} // namespace
