// Settings of a GenICam camera: a settings file, the stored start-up setting and the defaults
// restore the camera's features by their paths, and reach the camera itself (its payload size
// follows the image format it was given).
#include "GenicamFixture.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

constexpr int32_t kFile = ZK_SF_PROPERTIES | ZK_SF_FILE;
constexpr int32_t kStored = ZK_SF_PROPERTIES | ZK_SF_STORED_SETTING;

class GenicamSettingsTest : public GenicamTest {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zkdm-genicam-XXXXXX").string();
        settingsDir_ = ::mkdtemp(pattern.data());
        setenv("ZKDM_SETTINGS_DIR", settingsDir_.c_str(), 1);
        GenicamTest::SetUp();
        open();
    }
    void TearDown() override {
        GenicamTest::TearDown();
        setenv("ZKDM_SETTINGS_DIR", "/nonexistent/zkdm-test-settings", 1);
        fs::remove_all(settingsDir_);
    }
    void set(const char* path, const char* value) {
        ASSERT_EQ(writeString(feature(path), value, 0), ZK_OK) << path;
    }
    void change() {
        set("ImageFormatControl/Width", "320");
        set("ImageFormatControl/PixelFormat", "Mono16");
        set("AcquisitionControl/ExposureTimeAbs", "20000");
    }
    void expectChanged() {
        EXPECT_EQ(text(feature("ImageFormatControl/Width")), "320");
        EXPECT_EQ(text(feature("ImageFormatControl/PixelFormat")), "Mono16");
        EXPECT_EQ(text(feature("AcquisitionControl/ExposureTimeAbs")), "20000");
        EXPECT_EQ(text(feature("TransportLayerControl/PayloadSize")),
                  std::to_string(320 * 512 * 2));
    }
    void expectDefaults() {
        EXPECT_EQ(text(feature("ImageFormatControl/Width")), "512");
        EXPECT_EQ(text(feature("ImageFormatControl/PixelFormat")), "Mono8");
        EXPECT_EQ(text(feature("TransportLayerControl/PayloadSize")), "262144");
    }
    void reopen() {
        ASSERT_EQ(closeDevice(driver_, device_), ZK_OK);
        open();
    }

    fs::path settingsDir_;
};

TEST_F(GenicamSettingsTest, RoundTripThroughAFileAndTheDefaults) {
    change();
    const fs::path file = settingsDir_ / "fake.xml";
    ASSERT_EQ(saveSettings(driver_, file.c_str(), kFile, ZK_SCOPE_FILE), ZK_OK);
    // Restoring the defaults gives the camera the values it had when it opened.
    ASSERT_EQ(restoreDefault(at(driver_, "Base")), ZK_OK);
    expectDefaults();
    ASSERT_EQ(loadSettings(driver_, file.c_str(), kFile, ZK_SCOPE_FILE), ZK_OK);
    expectChanged();
}

TEST_F(GenicamSettingsTest, TheStoredSettingComesBackWhenTheCameraOpens) {
    change();
    ASSERT_EQ(saveSettings(driver_, "Fake_1", kStored, ZK_SCOPE_USER), ZK_OK);
    // The fake camera starts anew with every open; the stored setting brings it back.
    reopen();
    expectChanged();
    ASSERT_EQ(writeString(at(device_, "LoadSettings"), "NoLoad", 0), ZK_OK);
    reopen();
    expectDefaults();
}

} // namespace
