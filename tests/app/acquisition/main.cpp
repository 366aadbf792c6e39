// Runs the acquisition worker's tests inside one application object, against the library
// with only the test camera of tests/data/acquisition and a settings directory of their own,
// so that no stored settings of the user are loaded.

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char* argv[]) {
    std::string settingsDir =
        (std::filesystem::temp_directory_path() / "acquisition-tests-XXXXXX").string();
    if (mkdtemp(settingsDir.data()) == nullptr) {
        return EXIT_FAILURE;
    }
    setenv("ZKDM_SETTINGS_DIR", settingsDir.c_str(), 1);
    setenv("ZKDM_DEVICE_DIR", ACQUISITION_TEST_DEVICE_DIR, 1);
    setenv("ZKDM_BUILTIN_DEVICES", "0", 1);

    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(settingsDir, ignored);
    return result;
}
