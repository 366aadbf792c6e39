/*
 * Drives the main window end to end. Each test starts it through the fixture, acts on its controls
 * with QTest clicks or direct tick calls, and checks captions, enabled states, geometry and the
 * prompt boxes RecordingPrompts collected. Failures come from the test library: zkTestFailCall
 * makes a library operation fail with a given code, and Unplug disconnects a device by serial.
 * Timer work is reached either by calling OnRefreshTick directly or by waiting with Eventually.
 */
#include "MainWindowFixture.h"

#include "propmodel/COptionTreeDeviceManager.h"

#include "devaccess/ComponentLocator.h"
#include "devaccess/Method.h"

#include <zkDeviceManagerTest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace {

// Calls the test library's unplug method, found by name under the root list, with the serial.
// After the next refresh tick the device counts as not connected.
void Unplug(const QString& serial) {
    using namespace Tolvex::revavaz;
    Method(ComponentLocator(ZK_ROOT_LIST).findComponent("UnplugDevice@is"))
        .call(serial.toStdString());
}

// Use only for controls that are push buttons, because the static_cast checks nothing.
QString ButtonText(const CQuorinDlg& dialog, int id) {
    return static_cast<QPushButton*>(dialog.Control(id))->text();
}

} // namespace

TEST_F(MainWindowTest, ListsDevicesSortedAndRestoresTheSelectionInFindOrder) {
    Start();
    // Entries are sorted as text, so A12 comes between A1 and VD000001, and the first entry is the
    // one named in the title.
    EXPECT_EQ(DeviceEntries(), QStringList({"A1", "A12", "VD000001", "VD000002"}));
    EXPECT_EQ(dialog->windowTitle(), "zkQuorin [A1]");

    // A rebuilt list looks for the remembered "A1" from the second entry on, so A12 wins.
    ChooseDevice("A1");
    QTest::mouseClick(dialog->Control(IDC_CONNECTED_ONLY), Qt::LeftButton);
    // All four devices are still connected, so the rebuilt list holds the same entries and only
    // where the search for the remembered serial begins decides the choice.
    dialog->OnRefreshTick();
    EXPECT_EQ(DeviceCombo().currentText(), "A12");
    EXPECT_EQ(dialog->windowTitle(), "zkQuorin [A12]");
}

TEST_F(MainWindowTest, ConnectedOnlyHidesUnpluggedDevicesAndAnEmptyListDisablesInit) {
    Start();
    QTest::mouseClick(dialog->Control(IDC_CONNECTED_ONLY), Qt::LeftButton);
    // Only VD000002 is unplugged, so with the filter on three entries remain and Init stays
    // usable.
    Unplug("VD000002");
    dialog->OnRefreshTick();
    EXPECT_EQ(DeviceEntries(), QStringList({"A1", "A12", "VD000001"}));
    EXPECT_TRUE(dialog->Control(IDC_INIT)->isEnabled());

    for (const char* serial : {"A1", "A12", "VD000001"}) {
        Unplug(serial);
    }
    dialog->OnRefreshTick();
    // With nothing connected the combo holds only the placeholder, and Init is disabled.
    EXPECT_EQ(DeviceEntries(), QStringList({"No Device"}));
    EXPECT_FALSE(dialog->Control(IDC_INIT)->isEnabled());

    // Unchecked, every device is listed again, unplugged or not.
    QTest::mouseClick(dialog->Control(IDC_CONNECTED_ONLY), Qt::LeftButton);
    dialog->OnRefreshTick();
    EXPECT_EQ(DeviceEntries().size(), 4);
}

TEST_F(MainWindowTest, InitOpensAndClosesTheSelectedDeviceAndTheButtonsFollow) {
    Start();
    ChooseDevice("VD000001");
    dialog->UpdateControls();
    EXPECT_EQ(ButtonText(*dialog, IDC_INIT), "Init");
    EXPECT_FALSE(dialog->Control(IDC_LIVE)->isEnabled());
    EXPECT_FALSE(dialog->Control(IDC_SNAP)->isEnabled());

    // Init opens the device: its caption becomes Close and every acquisition and settings-file
    // button is enabled.
    QTest::mouseClick(dialog->Control(IDC_INIT), Qt::LeftButton);
    EXPECT_EQ(ButtonText(*dialog, IDC_INIT), "Close");
    for (const int id : {IDC_LIVE, IDC_SNAP, IDC_SAVE_BMP, IDC_ABORT, IDC_EXPORT, IDC_IMPORT}) {
        EXPECT_TRUE(dialog->Control(id)->isEnabled()) << id;
    }
    QTest::mouseClick(dialog->Control(IDC_LIVE), Qt::LeftButton);
    EXPECT_EQ(ButtonText(*dialog, IDC_LIVE), "Stop");
    EXPECT_FALSE(dialog->Control(IDC_SNAP)->isEnabled());
    EXPECT_FALSE(dialog->Control(IDC_SAVE_BMP)->isEnabled());

    // A second Init click closes the device, which resets both captions and drops the shown image,
    // and on this path no box appears.
    QTest::mouseClick(dialog->Control(IDC_INIT), Qt::LeftButton);
    EXPECT_EQ(ButtonText(*dialog, IDC_INIT), "Init");
    EXPECT_EQ(ButtonText(*dialog, IDC_LIVE), "Live");
    EXPECT_FALSE(dialog->IsImageValid());
    EXPECT_TRUE(prompts.boxes.empty());
}

TEST_F(MainWindowTest, EscapeAndReturnLeaveTheWindowOpen) {
    Start();
    // Each key goes both to the window itself and to the Init button.
    for (QWidget* target : {static_cast<QWidget*>(dialog.get()), dialog->Control(IDC_INIT)}) {
        for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(target, key);
            EXPECT_TRUE(dialog->isVisible()) << key;
            EXPECT_EQ(dialog->result(), 0) << key;
        }
    }
    // Had Return or Enter triggered Init, the selected device would now be open.
    EXPECT_FALSE(dialog->GetGrid()->GetCurrentDevice()->isOpen()) << "Return pressed no button";
}

TEST_F(MainWindowTest, DisplayOnlyLayoutComesBackToTheExactRectangles) {
    Start();
    // The window gets a fixed size first, and processEvents lets the layout apply it before the
    // three rectangles are taken.
    dialog->resize(900, 640);
    QCoreApplication::processEvents();
    const QRect grid = Rect(IDC_GRID), display = Rect(IDC_DISPLAY), status = Rect(IDC_STATUS);

    QTest::mouseDClick(dialog->Control(IDC_DISPLAY), Qt::LeftButton);
    EXPECT_FALSE(dialog->IsShowingControls());
    EXPECT_FALSE(dialog->Control(IDC_GRID)->isVisible());
    EXPECT_FALSE(dialog->Control(IDC_INIT)->isVisible());
    // The display takes over the grid's left edge and keeps its own top and bottom-right corner.
    EXPECT_EQ(Rect(IDC_DISPLAY), QRect(QPoint(grid.left(), display.top()), display.bottomRight()));
    EXPECT_TRUE(dialog->Control(IDC_STATUS)->isVisible());

    // Resized while the image is shown alone, the display follows the window.
    dialog->resize(1000, 700);
    QCoreApplication::processEvents();
    // Worked example: the display-only rectangle is display.right() - grid.left() + 1 wide at 900
    // pixels, and widening the window by 100 must add exactly 100.
    EXPECT_EQ(Rect(IDC_DISPLAY).width(), display.right() - grid.left() + 1 + 100);

    // Going back to 900 by 640 before toggling back lets the three rectangles be compared exactly
    // with those taken at that size.
    dialog->resize(900, 640);
    QTest::mouseDClick(dialog->Control(IDC_DISPLAY), Qt::LeftButton);
    EXPECT_TRUE(dialog->IsShowingControls());
    EXPECT_TRUE(dialog->Control(IDC_GRID)->isVisible());
    EXPECT_EQ(Rect(IDC_GRID), grid);
    EXPECT_EQ(Rect(IDC_DISPLAY), display);
    EXPECT_EQ(Rect(IDC_STATUS), status);
}

TEST_F(MainWindowTest, ResizingKeepsTheGridWidthAndNeverGoesBelowTheMinimum) {
    Start();
    const QRect grid = Rect(IDC_GRID), display = Rect(IDC_DISPLAY), status = Rect(IDC_STATUS);
    const QSize before = dialog->size();
    dialog->resize(before + QSize(200, 100));
    QCoreApplication::processEvents();
    // QRect::adjusted moves single edges. The grid only gets 100 taller, the display gets 200
    // wider and 100 taller, and the status line moves down 100 and widens by 200.
    EXPECT_EQ(Rect(IDC_GRID), grid.adjusted(0, 0, 0, 100));
    EXPECT_EQ(Rect(IDC_DISPLAY), display.adjusted(0, 0, 200, 100));
    EXPECT_EQ(Rect(IDC_STATUS), status.adjusted(0, 100, 200, 100));
    dialog->resize(100, 50);
    EXPECT_GE(dialog->width(), 440);
    EXPECT_GE(dialog->height(), 180);
}

TEST_F(MainWindowTest, PendingDeviceThatFailsToOpenIsTriedAgainOnlyAfterItsWarning) {
    // Only the first open fails, with -2100, and the open after the warning must succeed.
    zkTestFailCall(ZK_OP_openDevice, 1, -2100);
    int attemptsWhileShown = 0;
    prompts.answer = [&](const QString&) {
        // Ticks keep coming while the box is on screen; none of them may try again.
        const uint64_t before = zkTestCallCount(ZK_OP_openDevice);
        dialog->OnRefreshTick();
        attemptsWhileShown += static_cast<int>(zkTestCallCount(ZK_OP_openDevice) - before);
        return PromptAnswer::Ok;
    };
    // The lower-case serial on the command line makes VD000001 the pending device.
    Start("device=vd000001");
    ASSERT_TRUE(Eventually([&] { return !prompts.boxes.empty(); }));
    EXPECT_TRUE(prompts.texts[0].startsWith("Error during init: "))
        << prompts.texts[0].toStdString();
    EXPECT_TRUE(prompts.texts[0].endsWith("(-2100)")) << prompts.texts[0].toStdString();
    EXPECT_EQ(attemptsWhileShown, 0);
    // The device that failed stays pending after the box is answered.
    EXPECT_EQ(dialog->PendingDevice(), "vd000001");

    // The next tick opens it (the serial matched without regard to case) and goes live.
    ASSERT_TRUE(Eventually([&] { return dialog->PendingDevice().isEmpty(); }));
    EXPECT_EQ(DeviceCombo().currentText(), "VD000001");
    // A device opened from the command line leaves the window showing only the image.
    EXPECT_FALSE(dialog->IsShowingControls());
    EXPECT_EQ(prompts.boxes.size(), 1u);
}

TEST_F(MainWindowTest, InitFailureIsReportedWithTheErrorName) {
    Start();
    ChooseDevice("VD000002");
    // The failure is set after the device is chosen, so it is the open from the Init click that
    // fails.
    zkTestFailCall(ZK_OP_openDevice, 1, -2100);
    QTest::mouseClick(dialog->Control(IDC_INIT), Qt::LeftButton);
    ASSERT_EQ(prompts.texts.size(), 1);
    EXPECT_TRUE(prompts.texts[0].startsWith("Error ")) << prompts.texts[0].toStdString();
    // The message ends with the error name in parentheses and the step that failed.
    EXPECT_TRUE(prompts.texts[0].endsWith(") at open device\n")) << prompts.texts[0].toStdString();
    EXPECT_EQ(ButtonText(*dialog, IDC_INIT), "Init");
}

TEST_F(MainWindowTest, LibraryFailureInATickIsReportedAndTheWindowGoesOn) {
    Start();
    ChooseDevice("VD000001");
    QTest::mouseClick(dialog->Control(IDC_INIT), Qt::LeftButton);
    // The next read of a change counter fails, inside a timer tick.
    zkTestFailCall(ZK_OP_getChangedCounter, zkTestCallCount(ZK_OP_getChangedCounter) + 1, -2004);
    // The failure arises in a timer tick, so the box appears only once events have been handled.
    ASSERT_TRUE(Eventually([&] { return !prompts.boxes.empty(); }));
    EXPECT_EQ(prompts.boxes[0].icon, PromptIcon::Warning);
    EXPECT_TRUE(prompts.texts[0].contains("NO_WRITE_RIGHTS")) << prompts.texts[0].toStdString();
    // Later ticks work again.
    QTest::mouseClick(dialog->Control(IDC_LIVE), Qt::LeftButton);
    EXPECT_EQ(ButtonText(*dialog, IDC_LIVE), "Stop");
}

TEST_F(MainWindowTest, StatusLineSaysSoWithoutStatistics) {
    Start();
    auto* status = static_cast<QLabel*>(dialog->Control(IDC_STATUS));
    // Before the first tick the label still shows its initial text, and a tick without statistics
    // replaces it.
    EXPECT_EQ(status->text(), "Statisch");
    ASSERT_TRUE(Eventually([&] { return status->text() == "no statistics available"; }));
}

// The buttons say what they do even when the device's state cannot be read: a caption left
// behind would make the next click open the device the user just closed.
TEST_F(MainWindowTest, ButtonsFollowTheDeviceWhenItsStateCannotBeRead) {
    Start();
    ChooseDevice("VD000001");
    QTest::mouseClick(dialog->Control(IDC_INIT), Qt::LeftButton);
    ASSERT_EQ(ButtonText(*dialog, IDC_INIT), "Close");
    // Reading an int now fails with PH_NO_READ_RIGHTS, so the Close click below cannot read the
    // device's state.
    zkTestFailCall(ZK_OP_readInt, 1, PH_NO_READ_RIGHTS);
    QTest::mouseClick(dialog->Control(IDC_INIT), Qt::LeftButton);
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_TRUE(prompts.texts[0].contains("PH_NO_READ_RIGHTS")) << prompts.texts[0].toStdString();
    // The device is closed despite the failed read, and the captions must match that.
    EXPECT_FALSE(dialog->GetGrid()->GetCurrentDevice()->isOpen());
    EXPECT_EQ(ButtonText(*dialog, IDC_INIT), "Init");
    EXPECT_EQ(ButtonText(*dialog, IDC_LIVE), "Live");
    EXPECT_FALSE(dialog->Control(IDC_LIVE)->isEnabled());
}

TEST_F(MainWindowTest, ButtonsFollowTheChosenDeviceAtOnce) {
    Start();
    ChooseDevice("VD000002");
    QTest::mouseClick(dialog->Control(IDC_INIT), Qt::LeftButton);
    QTest::mouseClick(dialog->Control(IDC_LIVE), Qt::LeftButton);
    ChooseDevice("VD000001");
    // VD000001 was never opened, so the captions show its state, not that of VD000002.
    EXPECT_EQ(ButtonText(*dialog, IDC_INIT), "Init");
    EXPECT_EQ(ButtonText(*dialog, IDC_LIVE), "Live");
    EXPECT_FALSE(dialog->Control(IDC_LIVE)->isEnabled());
    ChooseDevice("VD000002");
    // Switching back shows VD000002 still open and live, though it was not shown in between.
    EXPECT_EQ(ButtonText(*dialog, IDC_INIT), "Close");
    EXPECT_EQ(ButtonText(*dialog, IDC_LIVE), "Stop");
}

// An open that fails after the library opened the device leaves it closed, not open without
// its requests, worker and rows.
TEST_F(MainWindowTest, AnOpenThatFailsHalfWayLeavesTheDeviceClosed) {
    Start();
    ChooseDevice("VD000002");
    // The open gets past the library's device open and then fails at finding the driver list.
    zkTestFailCall(ZK_OP_findDriverList, 1, DEV_LIST_NOT_FOUND);
    QTest::mouseClick(dialog->Control(IDC_INIT), Qt::LeftButton);
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_TRUE(prompts.texts[0].endsWith("(DEV_LIST_NOT_FOUND) at open device\n"))
        << prompts.texts[0].toStdString();
    EXPECT_FALSE(dialog->GetGrid()->GetCurrentDevice()->isOpen());
    EXPECT_EQ(ButtonText(*dialog, IDC_INIT), "Init");
    // No acquisition worker is left over from the failed attempt.
    EXPECT_EQ(dialog->GetGrid()->GetAcquisitionWorker(), nullptr);

    // The second Init opens the device without another box, so the failed attempt left nothing in
    // its way.
    QTest::mouseClick(dialog->Control(IDC_INIT), Qt::LeftButton);
    EXPECT_EQ(ButtonText(*dialog, IDC_INIT), "Close");
    EXPECT_NE(dialog->GetGrid()->GetAcquisitionWorker(), nullptr);
    EXPECT_EQ(prompts.boxes.size(), 1u);
}
