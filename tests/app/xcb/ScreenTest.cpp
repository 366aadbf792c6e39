/*
 * Checks on a real X server that the main window's drop-down lists, spinner editors, row menus and
 * live display really show painted pixels, by grabbing the screen under each widget and counting
 * its distinct colours. Each test first calls OpenColourCamera, which starts the fixture's window
 * on device VD000002, then finds a property row by its path and clicks or sends events at that
 * row's value point in the rows widget. A colour count above a small threshold means that text and
 * frames were drawn, not a blank or flat area. Keep writes some of the grabs to a folder when one
 * is named.
 */
#include "MainWindowFixture.h"
#include "WindowRows.h"

#include "propmodel/COptionTreeDeviceManager.h"

#include "optiontree/COptionTreeItemComboBox.h"
#include "optiontree/COptionTreeItemSpinner.h"

#include "devaccess/ComponentLocator.h"
#include "devaccess/Device.h"
#include "devaccess/Property.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QScreen>
#include <QSet>
#include <QTimer>

namespace {

// What the screen shows in a rectangle of global coordinates, read back from the X server.
QImage OnScreen(const QRect& global) {
    // Window id 0 grabs the whole screen at these coordinates, so popups and other top-level
    // windows appear as the X server composed them, not as one widget would render itself.
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, global.x(), global.y(), global.width(), global.height())
        .toImage();
}

QRect GlobalRect(const QWidget& widget) {
    // The rectangle covers only the widget's own area, without any window frame, with its top-left
    // corner moved to screen coordinates.
    return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
}

// A painted popup or editor shows text and frames: more than a couple of colours.
int ColourCount(const QImage& image) {
    // Each pixel is read once and duplicates collapse in the set, so a flat grey area counts 1
    // while antialiased text adds many shades.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            colours.insert(image.pixel(x, y));
        }
    }
    return static_cast<int>(colours.size());
}

// Saves a picture for the README and the screenshots script when ZKQ_SCREENSHOT_DIR is set.
void Keep(const QImage& image, const char* name) {
    const QString folder = qEnvironmentVariable("ZKQ_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        // The file format follows the name's suffix, and a failed save goes unreported, so a bad
        // folder does not fail the test.
        image.save(QDir(folder).filePath(QString::fromLatin1(name)));
    }
}

// Adds the camera-opening steps and the rows widget to the main window fixture.
class ScreenTest : public MainWindowTest {
protected:
    // With live set, the device is passed to Start and the window opens it itself and shows
    // images. Otherwise the window starts with no arguments, and the device is chosen and opened
    // with the init control. Both paths must end with the controls shown.
    void OpenColourCamera(bool live) {
        Start(live ? "device=VD000002" : QString());
        // Without a window manager nobody gives the window the keyboard focus.
        dialog->activateWindow();
        // Key events such as Alt+Down only reach the editors when the window is active, so the
        // test stops here if it never becomes active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        if (live) {
            // The double click on the display waits for a valid image first. After it the controls
            // must be showing, which the assertion below checks.
            ASSERT_TRUE(Eventually([&] { return dialog->IsImageValid(); }));
            QTest::mouseDClick(dialog->Control(IDC_DISPLAY), Qt::LeftButton);
        } else {
            ChooseDevice("VD000002");
            QTest::mouseClick(dialog->Control(IDC_INIT), Qt::LeftButton);
        }
        ASSERT_TRUE(dialog->IsShowingControls());
    }
    // Clicks and context-menu events go to this widget at a row's ValuePoint, in the widget's own
    // coordinates.
    QWidget& Rows() { return window_rows::RowsWindow(*dialog); }
};

} // namespace

// The same list is opened twice, first with a mouse click on its arrow and then with Alt+Down, and
// each popup must be painted.
TEST_F(ScreenTest, DropDownListIsPaintedByMouseAndByKeyboard) {
    OpenColourCamera(false);
    auto* mode = dynamic_cast<COptionTreeItemComboBox*>(
        Row({"Image Settings [Base]", "Camera", "TestImageMode"}));
    ASSERT_NE(mode, nullptr);
    for (const bool byKeyboard : {false, true}) {
        // A click on the row's value opens the combo box editor. The editor must be exposed before
        // it takes clicks or keys.
        QTest::mouseClick(&Rows(), Qt::LeftButton, {}, ValuePoint(*mode));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mode));
        if (byKeyboard) {
            QTest::keyClick(mode, Qt::Key_Down, Qt::AltModifier);
        } else {
            // Six pixels in from the right edge hits the arrow: on a combo box 120 wide the click
            // lands at x = 114, halfway down.
            QTest::mouseClick(mode, Qt::LeftButton, {},
                              QPoint(mode->width() - 6, mode->height() / 2));
        }
        // The list view's top-level window is the popup container, so grabbing its global
        // rectangle catches the whole open list.
        QWidget* popup = mode->view()->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup)) << "by keyboard " << byKeyboard;
        // An exposed window is not yet surely painted, so the grab waits another 100 ms.
        QTest::qWait(100);
        const QImage shown = OnScreen(GlobalRect(*popup));
        EXPECT_GT(ColourCount(shown), 8) << "by keyboard " << byKeyboard;
        if (byKeyboard) {
            // Only the keyboard pass saves a picture. It grabs the dialog's frame geometry, so the
            // title bar and the open list both appear.
            Keep(dialog->screen()
                     ->grabWindow(0, dialog->frameGeometry().x(), dialog->frameGeometry().y(),
                                  dialog->frameGeometry().width(), dialog->frameGeometry().height())
                     .toImage(),
                 "zkquorin-dropdown.png");
        }
        // Escape closes the popup so the next pass starts from a closed list. The short wait lets
        // the popup go away.
        QTest::keyClick(popup, Qt::Key_Escape);
        QTest::qWait(50);
    }
}

TEST_F(ScreenTest, SpinnerEditorIsPainted) {
    OpenColourCamera(false);
    auto* exposure = dynamic_cast<COptionTreeItemSpinner*>(
        Row({"Image Settings [Base]", "Camera", "ExposeTime_us"}));
    ASSERT_NE(exposure, nullptr);
    QTest::mouseClick(&Rows(), Qt::LeftButton, {}, ValuePoint(*exposure));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(exposure));
    QTest::qWait(100);
    // A spinner editor shows fewer colours than a list, so its threshold is 4 rather than 8.
    EXPECT_GT(ColourCount(OnScreen(GlobalRect(*exposure))), 4);
}

TEST_F(ScreenTest, RowMenuIsPainted) {
    OpenColourCamera(false);
    COptionTreeItem* gain = Row({"Image Settings [Base]", "Camera", "Gain_dB"});
    ASSERT_NE(gain, nullptr);
    int colours = 0;
    // The grab is armed on a timer before the event is sent, so it can run while the row's menu is
    // open. If no popup is active when it fires, colours stays 0 and the expectation fails.
    QTimer::singleShot(300, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu != nullptr) {
            colours = ColourCount(OnScreen(GlobalRect(*menu)));
            menu->close();
        }
    });
    const QPoint at = ValuePoint(*gain);
    // The event carries both the local position in the rows widget and the same point mapped to
    // global coordinates.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, Rows().mapToGlobal(at));
    QApplication::sendEvent(&Rows(), &event);
    EXPECT_GT(colours, 4);
}

TEST_F(ScreenTest, LiveImageChangesOnScreen) {
    OpenColourCamera(true);
    ASSERT_NE(Row({"Image Settings [Base]", "Camera", "ExposeTime_us"}), nullptr);
    // The pattern is switched through the library, on the driver handle of the grid's current
    // device, not through the window's rows.
    Tolvex::revavaz::Property(
        Tolvex::revavaz::ComponentLocator(dialog->GetGrid()->GetCurrentDevice()->driverHandle())
            .findComponent("TestImageMode"))
        .writeS("MovingColourBars");
    const QRect display = GlobalRect(*dialog->Control(IDC_DISPLAY));
    const QImage first = OnScreen(display);
    // More than 16 colours tells a test pattern from a single-colour frame.
    EXPECT_GT(ColourCount(first), 16) << "a test pattern, not one colour";
    // Eventually keeps grabbing the display until one grab differs from the first, so a frozen
    // image fails here.
    EXPECT_TRUE(Eventually([&] { return OnScreen(display) != first; }))
        << "the moving pattern shows a new frame";

    // Pictures of the window for the README, once the status line has counted some frames.
    QTest::qWait(1200);
    Keep(OnScreen(dialog->frameGeometry()), "zkquorin.png");
    // Double-clicking the display switches the window's view, and the second picture is taken 600
    // ms later.
    QTest::mouseDClick(dialog->Control(IDC_DISPLAY), Qt::LeftButton);
    QTest::qWait(600);
    Keep(OnScreen(dialog->frameGeometry()), "zkquorin-display-only.png");
}
