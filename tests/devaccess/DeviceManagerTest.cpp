// The device manager's life cycle and device list, and the devices' open state, properties
// and user data.
#include "TestSupport.h"

#include <vector>

namespace devaccess_test {
namespace {

// Adds helpers for plugging in devices and for reading the listed serials by list position.
class DeviceManagerTest : public LibraryTest {
protected:
    // Adds a device that sorts after the fixtures, which moves the device list's counter.
    static void plugInDevice(const std::string& serial) {
        zkHandle added = ZK_INVALID_HANDLE;
        // The ASSERT inside this helper only ends the helper on failure. The calling test goes on
        // unless it checks for failures itself.
        ASSERT_EQ(zkTestAddDevice(extraDeviceDescription(serial).c_str(), &added), ZK_OK);
    }
    std::vector<std::string> listedSerials() {
        std::vector<std::string> serials;
        // The loop reads deviceCount again on each pass and calls getDevice with list positions,
        // which need not match library indexes.
        for (unsigned int i = 0; i < manager().deviceCount(); ++i) {
            serials.push_back(manager().getDevice(i)->serial.read());
        }
        return serials;
    }
};

TEST_F(DeviceManagerTest, ListsTheLibrarysDevicesInIndexOrder) {
    EXPECT_EQ(listedSerials(), (std::vector<std::string>{kFullSerial, kPartialSerial}));
    // Only positions below deviceCount are valid. Position 2 of two devices throws
    // std::out_of_range.
    EXPECT_THROW(manager().getDevice(2), std::out_of_range);
}

TEST_F(DeviceManagerTest, ARescanWithoutChangeAsksOnlyForTheCounter) {
    // The first update reports a change. The second, with the counter unchanged, returns false
    // after one counter query and no count or lookup.
    EXPECT_TRUE(manager().updateDeviceList());
    resetCounts();
    EXPECT_FALSE(manager().updateDeviceList());
    EXPECT_EQ(calls(ZK_OP_getChangedCounter), 1u);
    EXPECT_EQ(calls(ZK_OP_getDeviceCount), 0u);
    EXPECT_EQ(calls(ZK_OP_findDevice), 0u);
}

TEST_F(DeviceManagerTest, AGrowingListAppendsOnlyTheNewDevice) {
    ASSERT_EQ(manager().deviceCount(), 2u);
    Device* first = manager().getDevice(0);
    // The pointers are kept so the test can check that growing the list does not rebuild entries
    // that already exist.
    Device* second = manager().getDevice(1);
    plugInDevice("DA0003");
    resetCounts();
    EXPECT_TRUE(manager().updateDeviceList());
    EXPECT_EQ(calls(ZK_OP_getDeviceCount), 1u);
    // Only the index past the old count is looked up, and the earlier Device objects keep their
    // addresses.
    EXPECT_EQ(calls(ZK_OP_findDevice), 1u) << "only index 2 is looked up";
    ASSERT_EQ(manager().deviceCount(), 3u);
    EXPECT_EQ(manager().getDevice(0), first);
    EXPECT_EQ(manager().getDevice(1), second);
    EXPECT_EQ(manager().getDevice(2)->serial.read(), "DA0003");
}

// A lookup that fails skips its index for that scan, and the next scan looks it up again: a
// passing failure does not hide a device for good. Later scans must not list a device twice
// because of the gap between list positions and library indexes.
TEST_F(DeviceManagerTest, ASkippedIndexIsLookedUpAgainAndNeverListsADeviceTwice) {
    // The first lookup fails, so the full-featured device at index 0 is skipped and listed after
    // the other device once it is found again.
    zkTestFailCall(ZK_OP_findDevice, 1, DEV_NOT_FOUND);
    EXPECT_TRUE(manager().updateDeviceList());
    EXPECT_EQ(listedSerials(), (std::vector<std::string>{kPartialSerial, kFullSerial}));
    plugInDevice("DA0003");
    // The new device shows up here without an explicit update, and afterwards the update finds
    // nothing new and makes no lookups.
    EXPECT_EQ(listedSerials(), (std::vector<std::string>{kPartialSerial, kFullSerial, "DA0003"}));
    resetCounts();
    EXPECT_FALSE(manager().updateDeviceList()) << "a complete scan is remembered";
    EXPECT_EQ(calls(ZK_OP_findDevice), 0u);
}

TEST_F(DeviceManagerTest, ALookupBySerialThatFailsIsRaisedNotTakenForNoDevice) {
    ASSERT_EQ(manager().deviceCount(), 2u);
    // DEV_INTERNAL_ERROR is raised, unlike a plain miss, which returns nullptr. The next lookup
    // returns the device already listed at position 0 and adds no second copy.
    zkTestFailCall(ZK_OP_findDevice, 1, DEV_INTERNAL_ERROR);
    try {
        manager().getDeviceBySerial(kFullSerial);
        ADD_FAILURE() << "the failed lookup passed silently";
    } catch (const EDeviceManager& error) {
        EXPECT_EQ(error.errorCode(), DEV_INTERNAL_ERROR);
        EXPECT_EQ(std::string(error.what()),
                  "Looking up device " + std::string(kFullSerial) + " failed");
    }
    EXPECT_EQ(manager().getDeviceBySerial(kFullSerial), manager().getDevice(0));
}

TEST_F(DeviceManagerTest, AFailedCloseIsRaisedAndTheDeviceStaysOpen) {
    Device& camera = device(kFullSerial);
    // Opening first gives the close something real to fail on.
    camera.open();
    zkTestFailCall(ZK_OP_closeDevice, 1, DEV_HANDLE_INVALID);
    try {
        camera.close();
        ADD_FAILURE() << "the failed close passed silently";
    } catch (const EDeviceManager& error) {
        EXPECT_EQ(error.errorCode(), DEV_HANDLE_INVALID);
        EXPECT_EQ(std::string(error.what()), "Close device failed");
    }
    // The failed close leaves the device open, and a second close then does close it.
    EXPECT_TRUE(camera.isOpen());
    camera.close();
    EXPECT_FALSE(camera.isOpen());
}

TEST_F(DeviceManagerTest, AFailedDeviceCountIsAskedAgainOnTheNextScan) {
    // The failed count makes this update return false, and the next scan asks for the count again
    // and lists both devices.
    zkTestFailCall(ZK_OP_getDeviceCount, 1, DEV_UNKNOWN_ERROR);
    EXPECT_FALSE(manager().updateDeviceList());
    EXPECT_TRUE(manager().updateDeviceList());
    EXPECT_EQ(manager().deviceCount(), 2u);
}

TEST_F(DeviceManagerTest, FindsDevicesBySerial) {
    EXPECT_EQ(manager().getDeviceBySerial(kPartialSerial), manager().getDevice(1));
    resetCounts();
    // An unknown serial costs one lookup, returns nullptr and adds nothing to the list.
    EXPECT_EQ(manager().getDeviceBySerial("NO-SUCH-SERIAL"), nullptr);
    EXPECT_EQ(calls(ZK_OP_findDevice), 1u);
    EXPECT_EQ(manager().deviceCount(), 2u);
}

TEST_F(DeviceManagerTest, EveryDestroyedManagerClosesTheLibraryOnce) {
    resetCounts();
    {
        // A second manager in an inner scope initialises the library once and closes it once when
        // the scope ends. The first manager still lists the devices and reads their properties
        // after that.
        DeviceManager second;
        EXPECT_EQ(second.deviceCount(), 2u);
    }
    EXPECT_EQ(calls(ZK_OP_DMR_Init), 1u);
    EXPECT_EQ(calls(ZK_OP_closeLibrary), 1u);
    EXPECT_EQ(manager().deviceCount(), 2u) << "the first manager still works";
    EXPECT_EQ(device(kFullSerial).product.read(), "AccessCam");
}

TEST_F(DeviceManagerTest, AFailedInitialisationThrowsAndClosesNothing) {
    resetCounts();
    // A constructor that fails throws EDeviceManager with the failing code, and nothing was
    // initialised, so closeLibrary is never called.
    zkTestFailCall(ZK_OP_DMR_Init, 1, DEV_INIT_FAILED);
    EXPECT_TRUE(throwsExactly<EDeviceManager>([] { DeviceManager failing; }, DEV_INIT_FAILED,
                                              "DMR_Init failed",
                                              origin("DeviceManager::DeviceManager", 5766)));
    EXPECT_EQ(calls(ZK_OP_closeLibrary), 0u);
}

TEST_F(DeviceManagerTest, OpeningAsksTheLibraryFirstAndIsIdempotent) {
    Device& camera = device(kFullSerial);
    resetCounts();
    // While the device is closed, isOpen asks the library for the driver handle each time instead
    // of trusting a stored flag.
    EXPECT_FALSE(camera.isOpen());
    EXPECT_EQ(calls(ZK_OP_queryDriverHandle), 1u);

    resetCounts();
    camera.open();
    // open first asks whether the library already has the device open, and opens it only if not.
    EXPECT_EQ(calls(ZK_OP_queryDriverHandle), 1u);
    EXPECT_EQ(calls(ZK_OP_openDevice), 1u);
    const zkHandle driver = camera.driverHandle();
    EXPECT_NE(driver, ZK_INVALID_HANDLE);

    resetCounts();
    camera.open();
    EXPECT_TRUE(camera.isOpen());
    EXPECT_EQ(camera.driverHandle(), driver);
    EXPECT_EQ(allCalls(), 0u) << "an open device answers from its cached driver handle";

    resetCounts();
    camera.close();
    EXPECT_EQ(calls(ZK_OP_closeDevice), 1u);
    EXPECT_FALSE(camera.isOpen());
    // Closing a device that is already closed makes no library call, so the count stays at 1.
    camera.close();
    EXPECT_EQ(calls(ZK_OP_closeDevice), 1u) << "closing a closed device calls nothing";
}

TEST_F(DeviceManagerTest, ADeviceOpenInTheLibraryIsNotOpenedAgain) {
    Device& camera = device(kFullSerial);
    zkHandle driver = ZK_INVALID_HANDLE;
    // The device is opened directly in the library, outside the wrapper. open must then take that
    // driver handle without opening the device a second time.
    ASSERT_EQ(openDevice(camera.deviceHandle(), &driver), ZK_OK);
    resetCounts();
    camera.open();
    EXPECT_EQ(calls(ZK_OP_openDevice), 0u);
    EXPECT_EQ(camera.driverHandle(), driver);
}

TEST_F(DeviceManagerTest, AFailedOpenThrowsAndCanBeRetried) {
    Device& camera = device(kFullSerial);
    // A failed open leaves the driver handle invalid and nothing cached, so the next open retries
    // and succeeds.
    zkTestFailCall(ZK_OP_openDevice, 1, DEV_NOT_PRESENT);
    EXPECT_TRUE(throwsExactly<EDeviceManager>([&] { camera.open(); }, DEV_NOT_PRESENT,
                                              "Open device failed", origin("Device::open", 5235)));
    EXPECT_EQ(camera.driverHandle(), ZK_INVALID_HANDLE);
    camera.open();
    EXPECT_TRUE(camera.isOpen());
}

TEST_F(DeviceManagerTest, CopiesShareTheOpenState) {
    Device& camera = device(kFullSerial);
    // The copy is made before the open, yet it gives the same driver handle with no library call,
    // so copies share their open state.
    const Device copy(camera);
    camera.open();
    resetCounts();
    EXPECT_EQ(copy.driverHandle(), camera.driverHandle());
    EXPECT_EQ(allCalls(), 0u);
}

TEST_F(DeviceManagerTest, StandardPropertiesAreBoundAndMissingOnesStayInvalid) {
    Device& full = device(kFullSerial);
    // expectBound checks that each standard property is bound to the component of that name.
    expectBound({
        bound("DeviceClass", full.deviceClass),
        bound("Family", full.family),
        bound("Product", full.product),
        bound("Capabilities", full.capabilities),
        bound("Serial", full.serial),
        bound("State", full.state),
        bound("DeviceID", full.deviceID),
        bound("DeviceVersion", full.deviceVersion),
        bound("FirmwareVersion", full.firmwareVersion),
        bound("LoadSettings", full.loadSettingsProperty),
        bound("AutoLoadSettingOrder", full.autoLoadSettingOrder),
        bound("InterfaceLayout", full.interfaceLayout),
        bound("CustomDataDirectory", full.customDataDirectory),
        bound("DefaultRequestCount", full.defaultRequestCount),
        bound("ResultQueueCount", full.resultQueueCount),
        bound("AllowUnrecommendedFeatures", full.allowUnrecommendedFeatures),
        bound("AcquisitionStartStopBehaviour", full.acquisitionStartStopBehaviour),
        bound("HWUpdateResult", full.HWUpdateResult),
        bound("DesiredAccess", full.desiredAccess),
        bound("GrantedAccess", full.grantedAccess),
    });
    EXPECT_EQ(full.serial.read(), kFullSerial);
    EXPECT_EQ(full.product.read(), "AccessCam");
    EXPECT_EQ(full.family.read(), "AccessCam");
    EXPECT_EQ(full.state.read(), TDeviceState{1});
    EXPECT_EQ(full.defaultRequestCount.read(), 8);

    Device& partial = device(kPartialSerial);
    // A property the device lacks stays on the invalid handle and is not valid. The device's other
    // properties read normally.
    EXPECT_EQ(partial.capabilities.handle(), ZK_INVALID_HANDLE);
    EXPECT_FALSE(partial.capabilities.isValid());
    EXPECT_EQ(partial.serial.read(), kPartialSerial);
}

TEST_F(DeviceManagerTest, UserDataIsBoundWhereTheDeviceHasIt) {
    const UserData& userData = device(kFullSerial).userData;
    EXPECT_TRUE(userData.available());
    EXPECT_EQ(userData.deviceHandle(), device(kFullSerial).deviceHandle());
    expectBound({
        bound("ReconnectBehaviour", userData.reconnectBehaviour),
        bound("MemoryAvailable_bytes", userData.memoryAvailable_bytes),
        bound("MemoryConsumed_bytes", userData.memoryConsumed_bytes),
    });
    // The user data's search base is the device's Entries list.
    EXPECT_EQ(Component(userData.locator().searchBase()).name(), "Entries");

    const UserData& missing = device(kPartialSerial).userData;
    // A device without user data reports it as unavailable, and its user data properties stay
    // invalid.
    EXPECT_FALSE(missing.available());
    EXPECT_FALSE(missing.reconnectBehaviour.isValid());
}

} // namespace
} // namespace devaccess_test
