// Runs the main window's screen tests on the X server named by DISPLAY, on the built-in
// cameras and the fixture devices, with stored settings in an empty folder. Without a display
// every test is skipped.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>

int main(int argc, char* argv[]) {
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        // Listing the tests needs no display; running them does.
        if (!testing::GTEST_FLAG(list_tests)) {
            testing::GTEST_FLAG(filter) = "-*";
            std::puts("no X display (DISPLAY is empty): the screen tests are skipped");
        }
        return RUN_ALL_TESTS();
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QTemporaryDir settings;
    setenv("ZKDM_DEVICE_DIR", QUORINDLG_DEVICE_DIR, 1);
    setenv("ZKDM_SETTINGS_DIR", settings.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
