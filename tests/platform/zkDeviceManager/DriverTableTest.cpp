// The table of drivers: the virtual cameras come from its first row, and a driver a test adds
// lists its devices alongside them.
#include "LibraryFixture.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> listedSerials() {
    std::vector<std::string> serials;
    uint32_t count = 0;
    EXPECT_EQ(getDeviceCount(&count), ZK_OK);
    for (uint32_t i = 0; i < count; ++i) {
        zkHandle device = ZK_INVALID_HANDLE;
        EXPECT_EQ(findDevice(&device, ZK_DEVICE_BY_SERIAL, "*", i, '*'), ZK_OK);
        zkHandle serial = ZK_INVALID_HANDLE;
        EXPECT_EQ(findComponent(device, "Serial", &serial, ZK_SEARCH_BELOW, 1), ZK_OK);
        std::vector<char> buffer(64);
        size_t size = buffer.size();
        EXPECT_EQ(readString(serial, buffer.data(), &size, nullptr, 0), ZK_OK);
        serials.emplace_back(buffer.data());
    }
    return serials;
}

class DriverTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("ZKDM_BUILTIN_DEVICES", "1", 1);
        setenv("ZKDM_SETTINGS_DIR", "/nonexistent/zkdm-test-settings", 0);
        unsetenv("ZKDM_DEVICE_DIR");
    }
    void TearDown() override { zkTestRemoveTestDrivers(); }
};

TEST_F(DriverTableTest, TheVirtualCamerasComeFromTheTable) {
    ASSERT_NE(zkTestDriverName(0), nullptr);
    EXPECT_STREQ(zkTestDriverName(0), "virtual");
    EXPECT_EQ(zkTestDriverName(1), nullptr);

    zkHandle devices = ZK_INVALID_HANDLE;
    ASSERT_EQ(DMR_Init(&devices), ZK_OK);
    EXPECT_EQ(listedSerials(), (std::vector<std::string>{"VD000001", "VD000002"}));
    EXPECT_EQ(closeLibrary(), ZK_OK);
}

TEST_F(DriverTableTest, AnAddedDriverListsItsDevicesAlongsideTheVirtualCameras) {
    const char* serials[] = {"LD000002", "AB000001"};
    ASSERT_EQ(zkTestAddListedDriver(serials, 2), ZK_OK);
    EXPECT_STREQ(zkTestDriverName(1), "listed");
    EXPECT_EQ(zkTestAddListedDriver(nullptr, 1), PH_INVALID_INPUT_PARAMETER);

    zkHandle devices = ZK_INVALID_HANDLE;
    ASSERT_EQ(DMR_Init(&devices), ZK_OK);
    // Devices are listed in the order of their serials, whichever driver found them.
    EXPECT_EQ(listedSerials(),
              (std::vector<std::string>{"AB000001", "LD000002", "VD000001", "VD000002"}));

    // The added driver's device opens, and its driver tree goes away when it closes.
    zkHandle device = ZK_INVALID_HANDLE;
    ASSERT_EQ(findDevice(&device, ZK_DEVICE_BY_SERIAL, "LD000002", 0, '*'), ZK_OK);
    zkHandle driver = ZK_INVALID_HANDLE;
    ASSERT_EQ(openDevice(device, &driver), ZK_OK);
    EXPECT_EQ(requestImage(driver, 0, 0), DEV_INVALID_REQUEST_CONTROL);
    EXPECT_EQ(closeDevice(driver, device), ZK_OK);
    ASSERT_EQ(queryDriverHandle(device, &driver), ZK_OK);
    EXPECT_EQ(driver, ZK_INVALID_HANDLE);

    // A virtual camera still opens as before.
    ASSERT_EQ(findDevice(&device, ZK_DEVICE_BY_SERIAL, "VD000001", 0, '*'), ZK_OK);
    ASSERT_EQ(openDevice(device, &driver), ZK_OK);
    EXPECT_EQ(closeDevice(driver, device), ZK_OK);
    EXPECT_EQ(closeLibrary(), ZK_OK);

    // Without the added driver, the next start lists the virtual cameras only.
    zkTestRemoveTestDrivers();
    ASSERT_EQ(DMR_Init(&devices), ZK_OK);
    EXPECT_EQ(listedSerials(), (std::vector<std::string>{"VD000001", "VD000002"}));
    EXPECT_EQ(closeLibrary(), ZK_OK);
}

} // namespace
