#include "MainWindowFixture.h"

#include "acquisition/CAcquisitionWorker.h"
#include "propmodel/CDeviceEntry.h"
#include "propmodel/COptionTreeDeviceManager.h"

#include "optiontree/COptionTreeItemEdit.h"
#include "optiontree/COptionTreeItemSpinner.h"

#include "devaccess/ComponentLocator.h"
#include "devaccess/DeviceManager.h"
#include "devaccess/FunctionInterface.h"
#include "devaccess/Method.h"
#include "devaccess/Request.h"

#include <zkDeviceManagerTest.h>
#include <zkDisplay.h>

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// What the display holds: its memory and the mean of its bytes.
struct ShownPixels {
    const void* data = nullptr;
    double mean = 0.0;
};

ShownPixels DisplayedPixels(zkDisplayHandle display) {
    ShownPixels shown;
    int width = 0, height = 0, bits = 0, pitch = 0;
    if (getImage(display, &shown.data, &width, &height, &bits, &pitch) != ZKD_OK ||
        shown.data == nullptr || height <= 0) {
        return shown;
    }
    const auto* bytes = static_cast<const unsigned char*>(shown.data);
    const int rowBytes = width * bits / 8;
    std::uint64_t sum = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < rowBytes; ++x) {
            sum += bytes[static_cast<std::ptrdiff_t>(y) * pitch + x];
        }
    }
    shown.mean = static_cast<double>(sum) / (static_cast<double>(rowBytes) * height);
    return shown;
}

// Pulls a device out, or plugs it in again, as its cable would.
void Plug(const char* method, const char* serial) {
    using namespace Tolvex::revavaz;
    Method(ComponentLocator(ZK_ROOT_LIST).findComponent(method)).call(serial);
}

// Request states as the library publishes them.
enum RequestStateValue { Idle = 0, InUse = 4 };

} // namespace

class LiveWindowTest : public MainWindowTest {
protected:
    CAcquisitionWorker* WorkerOf(const char* serial) {
        COptionTreeDeviceManager& grid = *dialog->GetGrid();
        CDeviceEntry* entry = grid.GetEntry(grid.GetDeviceManager().getDeviceBySerial(serial));
        return entry ? entry->acquisitionWorker.get() : nullptr;
    }
    // Frames shown from now on, counted through the image record's memory changing.
    bool NewFrameShown() {
        const void* before = DisplayedPixels(dialog->GetDisplay()).data;
        return Eventually([&] {
            const void* now = DisplayedPixels(dialog->GetDisplay()).data;
            return now != nullptr && now != before;
        });
    }
};

TEST_F(LiveWindowTest, CommandLineDeviceComesUpLiveAndAnExposureEditDarkensItsImage) {
    Start("device=VD000002");
    ASSERT_TRUE(Eventually([&] { return dialog->IsImageValid(); }));
    EXPECT_TRUE(dialog->PendingDevice().isEmpty());
    EXPECT_FALSE(dialog->IsShowingControls()) << "the image is shown alone";
    EXPECT_EQ(dialog->windowTitle(), "zkQuorin [VD000002]");

    // The display draws from the request's own memory: no copy of the frame.
    ASSERT_TRUE(NewFrameShown());
    const ImageBuffer* record = dialog->ShownImage().buffer();
    const auto* shown =
        static_cast<const unsigned char*>(DisplayedPixels(dialog->GetDisplay()).data);
    const auto* memory = static_cast<const unsigned char*>(record->data);
    EXPECT_TRUE(shown >= memory && shown < memory + record->size);

    // Back to the normal layout, the exposure is edited in the grid as a user does.
    QTest::mouseDClick(dialog->Control(IDC_DISPLAY), Qt::LeftButton);
    ASSERT_TRUE(dialog->IsShowingControls());
    const double bright = DisplayedPixels(dialog->GetDisplay()).mean;
    auto* exposure = dynamic_cast<COptionTreeItemSpinner*>(
        Row({"Image Settings [Base]", "Camera", "ExposeTime_us"}));
    ASSERT_NE(exposure, nullptr);
    QWidget* rows = dialog->GetGrid()->GetList().viewport();
    QTest::mouseClick(rows, Qt::LeftButton, {}, ValuePoint(*exposure));
    ASSERT_TRUE(exposure->GetEdit().isVisible());
    exposure->GetEdit().selectAll();
    QTest::keyClicks(&exposure->GetEdit(), QString::number(1000));
    QTest::keyClick(&exposure->GetEdit(), Qt::Key_Return);
    EXPECT_TRUE(prompts.boxes.empty()) << prompts.texts.join("|").toStdString();

    ASSERT_TRUE(Eventually([&] {
        return DisplayedPixels(dialog->GetDisplay()).mean < 0.5 * bright;
    })) << "mean before "
        << bright << ", now " << DisplayedPixels(dialog->GetDisplay()).mean;

    // The status line reads the live statistics and the shown image.
    auto* status = static_cast<QLabel*>(dialog->Control(IDC_STATUS));
    ASSERT_TRUE(Eventually([&] { return status->text().contains("expose time(us)     1000"); }))
        << status->text().toStdString();
    EXPECT_TRUE(status->text().contains("FramesPerSec")) << status->text().toStdString();
    EXPECT_TRUE(status->text().contains("current image dimensions:1920x1200(RGBx888Packed),"))
        << status->text().toStdString();

    // A picture of the running window for a look, then the frame on screen saved as BMP.
    dialog->grab().save(QStringLiteral(QT_TESTCASE_BUILDDIR "/zkquorin-live.png"));
    QTest::mouseClick(dialog->Control(IDC_LIVE), Qt::LeftButton);
    QTemporaryDir folder;
    prompts.saveFileName = folder.filePath("colour.bmp");
    QTest::mouseClick(dialog->Control(IDC_SAVE_BMP), Qt::LeftButton);
    EXPECT_EQ(QImage(prompts.saveFileName).size(), QSize(1920, 1200));
}

TEST_F(LiveWindowTest, SwitchingDevicesStopsLiveAndComingBackStartsItAgain) {
    Start("device=VD000002");
    ASSERT_TRUE(Eventually([&] { return dialog->IsImageValid(); }));
    QTest::mouseDClick(dialog->Control(IDC_DISPLAY), Qt::LeftButton);

    ChooseDevice("VD000001");
    EXPECT_FALSE(dialog->IsImageValid());
    ASSERT_NE(WorkerOf("VD000002"), nullptr);
    EXPECT_FALSE(WorkerOf("VD000002")->IsLive());
    EXPECT_EQ(dialog->windowTitle(), "zkQuorin [VD000001]");
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog->IsImageValid()) << "the closed device has nothing to show";

    ChooseDevice("VD000002");
    EXPECT_TRUE(WorkerOf("VD000002")->IsLive()) << prompts.texts.join("|").toStdString();
    ASSERT_TRUE(Eventually([&] { return dialog->IsImageValid(); }));
    EXPECT_TRUE(NewFrameShown());
    EXPECT_TRUE(prompts.boxes.empty()) << prompts.texts.join("|").toStdString();
}

TEST_F(LiveWindowTest, StoppedLiveKeepsTheLastImageOnScreen) {
    Start("device=VD000001");
    ASSERT_TRUE(Eventually([&] { return dialog->IsImageValid(); }));
    QTest::mouseDClick(dialog->Control(IDC_DISPLAY), Qt::LeftButton);
    QTest::mouseClick(dialog->Control(IDC_LIVE), Qt::LeftButton);
    ASSERT_FALSE(WorkerOf("VD000001")->IsLive());
    // Requests still in flight arrive; then the last of them stays shown.
    ShownPixels last;
    ASSERT_TRUE(Eventually([&] {
        const void* before = DisplayedPixels(dialog->GetDisplay()).data;
        QTest::qWait(400);
        last = DisplayedPixels(dialog->GetDisplay());
        return last.data != nullptr && last.data == before;
    }));
    EXPECT_TRUE(dialog->IsImageValid());

    // "Off" keeps fetching new frames but hands none to the display; "Unscaled" shows the
    // newest again.
    auto* mode = static_cast<QComboBox*>(dialog->Control(IDC_DISPLAY_MODE));
    mode->setCurrentIndex(2);
    emit mode->activated(2);
    const void* fetched = dialog->ShownImage().buffer()->data;
    QTest::mouseClick(dialog->Control(IDC_SNAP), Qt::LeftButton);
    ASSERT_TRUE(Eventually([&] { return dialog->ShownImage().buffer()->data != fetched; }));
    EXPECT_EQ(DisplayedPixels(dialog->GetDisplay()).data, last.data);
    mode->setCurrentIndex(0);
    emit mode->activated(0);
    EXPECT_EQ(DisplayedPixels(dialog->GetDisplay()).data, dialog->ShownImage().buffer()->data);
}

// A snap or an abort that the library refuses, and an image that cannot be shown, are
// reported with the library's name of the code; trying again works.
TEST_F(LiveWindowTest, RefusedSnapAbortAndImageAreReportedAndTheNextTryWorks) {
    Start();
    ChooseDevice("VD000001");
    QTest::mouseClick(dialog->Control(IDC_INIT), Qt::LeftButton);

    zkTestFailCall(ZK_OP_requestImage, 1, DEV_INTERNAL_ERROR);
    QTest::mouseClick(dialog->Control(IDC_SNAP), Qt::LeftButton);
    ASSERT_EQ(prompts.texts, QStringList({"Snap failed: DEV_INTERNAL_ERROR (-2124)"}));

    zkTestFailCall(ZK_OP_getRequestImageBuffer, 1, DEV_IMAGE_BUFFER_INVALID);
    QTest::mouseClick(dialog->Control(IDC_SNAP), Qt::LeftButton);
    ASSERT_TRUE(Eventually([&] { return prompts.boxes.size() == 2; }));
    EXPECT_TRUE(prompts.texts[1].contains("(DEV_IMAGE_BUFFER_INVALID, CAcquisitionWorker::"))
        << prompts.texts[1].toStdString();
    QTest::mouseClick(dialog->Control(IDC_SNAP), Qt::LeftButton);
    ASSERT_TRUE(Eventually([&] { return dialog->IsImageValid(); }));

    QTest::mouseClick(dialog->Control(IDC_LIVE), Qt::LeftButton);
    zkTestFailCall(ZK_OP_resetRequestQueue, 1, DEV_INTERNAL_ERROR);
    QTest::mouseClick(dialog->Control(IDC_ABORT), Qt::LeftButton);
    ASSERT_EQ(prompts.boxes.size(), 3u);
    EXPECT_EQ(prompts.texts[2], "Abort failed: DEV_INTERNAL_ERROR (-2124)");
    EXPECT_TRUE(WorkerOf("VD000001")->IsLive());
    EXPECT_TRUE(NewFrameShown());
    EXPECT_EQ(prompts.boxes.size(), 3u);
}

// An unplugged camera fails the requests it had queued: the window says so once, live goes
// off, every request comes back (the shown one stays the window's until a newer one replaces
// it), the grid and the buttons show the camera absent. Plugged in again, Live works.
TEST_F(LiveWindowTest, UnpluggedWhileLiveStopsOnceAndLiveWorksAgainAfterReplug) {
    Start();
    ChooseDevice("VD000002");
    QTest::mouseClick(dialog->Control(IDC_INIT), Qt::LeftButton);
    // A second view of the camera's requests, read by the test beside the window's.
    Tolvex::revavaz::FunctionInterface probe(dialog->GetGrid()->GetCurrentDevice());
    const auto states = [&] {
        std::vector<int> all;
        for (unsigned int i = 0; i < probe.requestObjectCount(); ++i) {
            all.push_back(static_cast<int>(probe.getRequest(i)->state.read()));
        }
        return all;
    };
    const auto shownValue = [&](const QStringList& path) {
        // A read-only property with a dictionary shows its text in an edit field.
        auto* edit = dynamic_cast<COptionTreeItemEdit*>(Row(path));
        return edit ? edit->text() : QString();
    };
    const auto liveButton = [&] { return static_cast<QPushButton*>(dialog->Control(IDC_LIVE)); };
    QTest::mouseClick(liveButton(), Qt::LeftButton);
    ASSERT_TRUE(NewFrameShown());
    ASSERT_EQ(shownValue({"Device", "State"}), "Present");

    Plug("UnplugDevice@is", "VD000002");
    ASSERT_TRUE(Eventually([&] { return !prompts.boxes.empty(); }));
    ASSERT_TRUE(Eventually([&] {
        const std::vector<int> now = states();
        return std::ranges::count(now, InUse) == 1 && std::ranges::count(now, Idle) == 5;
    })) << testing::PrintToString(states());
    EXPECT_FALSE(WorkerOf("VD000002")->IsLive());
    EXPECT_TRUE(Eventually([&] {
        return shownValue({"Device", "State"}) == "Absent" && liveButton()->text() == "Live" &&
               !liveButton()->isEnabled() && !dialog->Control(IDC_SNAP)->isEnabled();
    })) << shownValue({"Device", "State"}).toStdString();
    // The display still draws from the memory of the request the window kept.
    const ImageBuffer* record = dialog->ShownImage().buffer();
    const auto* shown =
        static_cast<const unsigned char*>(DisplayedPixels(dialog->GetDisplay()).data);
    const auto* memory = static_cast<const unsigned char*>(record->data);
    EXPECT_TRUE(shown >= memory && shown < memory + record->size);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(prompts.boxes, std::vector<Box>{Warning("Live stopped !  DeviceRemoved")});

    Plug("ReplugDevice@is", "VD000002");
    ASSERT_TRUE(Eventually([&] {
        return shownValue({"Device", "State"}) == "Present" && liveButton()->isEnabled();
    }));
    QTest::mouseClick(liveButton(), Qt::LeftButton);
    EXPECT_EQ(liveButton()->text(), "Stop");
    EXPECT_TRUE(NewFrameShown());
    EXPECT_EQ(prompts.boxes.size(), 1u) << prompts.texts.join("|").toStdString();
}
