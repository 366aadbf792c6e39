// Runs the fault sweep inside one application object, on the built-in cameras only, with
// stored settings in an empty folder. With --summary it prints the sum of the results the
// sweep of every step left instead.
#include "SweepResults.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir settings;
    unsetenv("ZKDM_DEVICE_DIR");
    setenv("ZKDM_SETTINGS_DIR", settings.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    if (argc == 2 && qstrcmp(argv[1], "--summary") == 0) {
        return PrintSweepSummary();
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
