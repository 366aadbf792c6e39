// Runs the main window's tests inside one application object, on the built-in cameras and the
// fixture devices, with stored settings in an empty folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir settings;
    setenv("ZKDM_DEVICE_DIR", QUORINDLG_DEVICE_DIR, 1);
    setenv("ZKDM_SETTINGS_DIR", settings.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
