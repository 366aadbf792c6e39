// Devices: the device list and its growth, finding devices, opening and closing, the
// driver lists, and the built-in cameras.
#include "LibraryFixture.h"

namespace {

// Builds a minimal valid description with the given serial: a writable int Gain in Base and an
// empty Info list. The extra text is spliced into the device element, as with state="0" for a
// device that is not present.
std::string fixtureWithSerial(const std::string& serial, const char* extra = "") {
    return "<device serial=\"" + serial + "\" product=\"P\" " + extra +
           "><driver><list name=\"Base\"><int name=\"Gain\" value=\"1\" flags=\"writable\"/></list>"
           "<list name=\"Info\"/></driver></device>";
}

using DeviceTest = LibraryTest;

// Starts with no devices and shows that a second DMR_Init hands back the same list. It then adds
// devices and checks how they are listed, refused and found.
TEST_F(DeviceTest, TheDeviceListGrowsAtRunTime) {
    // 99 is a start value that getDeviceCount must overwrite.
    uint32_t count = 99;
    ASSERT_EQ(getDeviceCount(&count), ZK_OK);
    EXPECT_EQ(count, 0u);
    zkHandle again = ZK_INVALID_HANDLE;
    ASSERT_EQ(DMR_Init(&again), ZK_OK) << "a second init shares the library";
    EXPECT_EQ(again, devices_);
    // This close balances the second init; the session stays open, as the additions below rely on.
    ASSERT_EQ(closeLibrary(), ZK_OK);

    std::vector<zkHandle> added;
    for (const char* serial : {"B-2", "A-1", "C-3"}) {
        // The list's changed counter must move with each addition, so a client polling it sees the
        // list grow.
        int32_t before = counter(devices_);
        added.push_back(addDevice(fixtureWithSerial(serial).c_str()));
        EXPECT_NE(counter(devices_), before) << serial;
    }
    ASSERT_EQ(getDeviceCount(&count), ZK_OK);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(size(devices_), 3u);
    zkHandle device = ZK_INVALID_HANDLE;
    // A serial that is already listed is refused even though the description itself is valid.
    EXPECT_EQ(zkTestAddDevice(fixtureWithSerial("A-1").c_str(), &device), DEV_DESCRIPTION_INVALID)
        << "serial taken";
    EXPECT_EQ(device, ZK_INVALID_HANDLE);

    // Only the named wildcard character matches anything. '?' is literal, so "?-3" finds nothing.
    // A '\0' wildcard makes "*" literal too, and '#' lets "C-#" match C-3.
    struct Case {
        const char* pattern;
        uint32_t index;
        char wildcard;
        zkResult result;
        zkHandle expected;
    } cases[] = {
        {"*", 0, '*', ZK_OK, added[0]}, // added devices keep their index: appended
        {"*", 2, '*', ZK_OK, added[2]},
        {"*", 3, '*', DEV_NOT_FOUND, ZK_INVALID_HANDLE},
        {"A-1", 0, '*', ZK_OK, added[1]},
        {"*-3", 0, '*', ZK_OK, added[2]},
        {"?-3", 0, '*', DEV_NOT_FOUND, ZK_INVALID_HANDLE},
        {"*", 0, '\0', DEV_NOT_FOUND, ZK_INVALID_HANDLE},
        {"C-#", 0, '#', ZK_OK, added[2]},
    };
    for (const Case& c : cases) {
        // 777 must be overwritten on every outcome: with the match on success and with
        // ZK_INVALID_HANDLE on failure.
        zkHandle found = 777;
        EXPECT_EQ(findDevice(&found, ZK_DEVICE_BY_SERIAL, c.pattern, c.index, c.wildcard), c.result)
            << c.pattern;
        EXPECT_EQ(found, c.expected) << c.pattern;
    }
    // 2 is not a search mode, so the call fails on that parameter.
    EXPECT_EQ(findDevice(&device, 2, "*", 0, '*'), DEV_INVALID_PARAMETER);
}

// Follows one device through open, a second open, close and reopen. At each step it checks the
// driver handle, the root list and the handles of the driver's components.
TEST_F(DeviceTest, OpeningPublishesTheDriverTreeAndClosingTakesItAway) {
    zkHandle device = addDevice();
    zkHandle driver = 5;
    // Before opening, the query succeeds but reports no driver.
    ASSERT_EQ(queryDriverHandle(device, &driver), ZK_OK);
    EXPECT_EQ(driver, ZK_INVALID_HANDLE);
    // Taken before opening, so the driver list's one new entry under the root can be counted.
    uint32_t rootEntries = size(ZK_ROOT_LIST);

    ASSERT_EQ(openDevice(device, &driver), ZK_OK);
    zkHandle second = ZK_INVALID_HANDLE;
    ASSERT_EQ(openDevice(device, &second), ZK_OK);
    EXPECT_EQ(second, driver) << "opening is idempotent";
    ASSERT_EQ(queryDriverHandle(device, &second), ZK_OK);
    EXPECT_EQ(second, driver);
    EXPECT_EQ(size(ZK_ROOT_LIST), rootEntries + 1) << "the driver list hangs below the root";
    zkHandle gain = at(driver, "Base/Gain");
    ASSERT_EQ(writeString(gain, "20", 0), ZK_OK);
    int32_t granted = 0;
    // An open device reports a non-zero granted access.
    ASSERT_EQ(readInt(at(device, "GrantedAccess"), &granted, 0), ZK_OK);
    EXPECT_NE(granted, 0);

    // A device handle other than the one the driver was opened for is refused, and the driver
    // stays open, as the next close shows.
    EXPECT_EQ(closeDevice(driver, device + 1), DEV_HANDLE_INVALID);
    ASSERT_EQ(closeDevice(driver, device), ZK_OK);
    // Closing a second time is reported, not ignored.
    EXPECT_EQ(closeDevice(driver, device), DEV_NOT_OPEN);
    // After closing, the driver handle and every component handle taken from it no longer exist.
    EXPECT_EQ(checkHandle(driver, ZK_CHECK_EXISTENCE), PH_COMPONENT_ID_INVALID);
    EXPECT_EQ(checkHandle(gain, ZK_CHECK_EXISTENCE), PH_COMPONENT_ID_INVALID);
    EXPECT_EQ(size(ZK_ROOT_LIST), rootEntries);
    zkHandle list = ZK_INVALID_HANDLE;
    // A closed driver's handle gets DEV_NOT_OPEN here. Once the device is opened again, the same
    // old handle gets DEV_HANDLE_INVALID, as the next test shows.
    EXPECT_EQ(findDriverList(driver, "", ZK_DLT_SETTING, 0, &list), DEV_NOT_OPEN);
    ASSERT_EQ(queryDriverHandle(device, &second), ZK_OK);
    EXPECT_EQ(second, ZK_INVALID_HANDLE);

    ASSERT_EQ(openDevice(device, &driver), ZK_OK);
    // The 20 written above is gone: the reopened tree holds the description's value again.
    EXPECT_EQ(text(at(driver, "Base/Gain")), "10") << "every open starts from the description";

    // state="0" lists the device as not present, so it cannot be opened.
    zkHandle absent = addDevice(fixtureWithSerial("GONE", "state=\"0\"").c_str());
    EXPECT_EQ(openDevice(absent, &driver), DEV_NOT_PRESENT);
    // The root list is not a device handle.
    EXPECT_EQ(openDevice(ZK_ROOT_LIST, &driver), DEV_HANDLE_INVALID);
}

// Each opening has a driver handle of its own: that of an earlier opening is refused wherever
// a driver or a component is named, while the current one is the root list of the driver tree
// in every walk and search.
TEST_F(DeviceTest, TheDriverHandleOfAnEarlierOpeningIsRefused) {
    // Opens, closes and reopens, so that earlier holds the handle of a finished opening and driver
    // holds the current one.
    const zkHandle device = addDevice();
    zkHandle earlier = ZK_INVALID_HANDLE;
    ASSERT_EQ(openDevice(device, &earlier), ZK_OK);
    ASSERT_EQ(closeDevice(earlier, device), ZK_OK);
    zkHandle driver = ZK_INVALID_HANDLE;
    ASSERT_EQ(openDevice(device, &driver), ZK_OK);
    ASSERT_NE(driver, earlier);

    zkHandle list = ZK_INVALID_HANDLE;
    EXPECT_EQ(findDriverList(earlier, "", ZK_DLT_SETTING, 0, &list), DEV_HANDLE_INVALID);
    EXPECT_EQ(requestImage(earlier, 0, 0), DEV_HANDLE_INVALID);
    EXPECT_EQ(closeDevice(earlier, device), DEV_HANDLE_INVALID);
    for (const int32_t mode : {ZK_CHECK_CONSTRUCTION, ZK_CHECK_EXISTENCE}) {
        EXPECT_EQ(checkHandle(earlier, mode), PH_COMPONENT_ID_INVALID) << mode;
    }
    EXPECT_EQ(getFirstChild(earlier, &list), PH_COMPONENT_ID_INVALID);
    EXPECT_EQ(at(earlier, "Base/Gain"), ZK_INVALID_HANDLE);

    zkHandle found = ZK_INVALID_HANDLE;
    // A search bound to the root list by name finds the current driver's list, not the earlier
    // one.
    ASSERT_EQ(findComponent(ZK_ROOT_LIST, "Driver FIX0001", &found, ZK_SEARCH_BIND_LIST, 0), ZK_OK);
    EXPECT_EQ(found, driver);
    std::vector<zkHandle> rootEntries;
    zkHandle h = ZK_INVALID_HANDLE;
    ASSERT_EQ(getFirstChild(ZK_ROOT_LIST, &h), ZK_OK);
    // Walks the root's children until the sibling handle no longer exists; the driver list must be
    // the last of them.
    while (checkHandle(h, ZK_CHECK_EXISTENCE) == ZK_OK) {
        rootEntries.push_back(h);
        ASSERT_EQ(getNextSibling(h, &h), ZK_OK);
    }
    EXPECT_EQ(rootEntries.back(), driver);
    EXPECT_EQ(name(driver), "Driver FIX0001");
    EXPECT_NE(at(driver, "Base/Gain"), ZK_INVALID_HANDLE);
    EXPECT_EQ(closeDevice(driver, device), ZK_OK);
}

// Each case asks for a list by type and name at index 0, and an empty name takes the type's first
// list. A found list must be the child of that name under the expected parent.
TEST_F(DeviceTest, DriverListsAreFoundByTypeAndName) {
    zkHandle driver = openFixture();
    struct Case {
        int32_t type;
        const char* name;
        zkResult result;
        const char* listName;
        const char* parentName;
    } cases[] = {
        {ZK_DLT_SETTING, "", ZK_OK, "Base", "Driver FIX0001"},
        {ZK_DLT_SETTING, "Base", ZK_OK, "Base", "Driver FIX0001"},
        {ZK_DLT_SETTING, "Nope", DEV_LIST_NOT_FOUND, nullptr, nullptr},
        {ZK_DLT_SETTING, "Statistics", DEV_LIST_NOT_FOUND, nullptr, nullptr},
        {ZK_DLT_REQUEST, "", ZK_OK, "Requests", "Driver FIX0001"},
        {ZK_DLT_REQUEST_CONTROL, "", ZK_OK, "Base", "ImageRequestControls"},
        {ZK_DLT_REQUEST_CONTROL, "Other", DEV_LIST_NOT_FOUND, nullptr, nullptr},
        {ZK_DLT_INFO, "", DEV_LIST_NOT_FOUND, nullptr, nullptr},
        {ZK_DLT_STATISTICS, "", ZK_OK, "Statistics", "Driver FIX0001"},
        {ZK_DLT_SYSTEM_SETTINGS, "", ZK_OK, "System", "Driver FIX0001"},
        {9, "", DEV_INVALID_PARAMETER, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // 42 must become ZK_INVALID_HANDLE whenever no list is found.
        zkHandle list = 42;
        EXPECT_EQ(findDriverList(driver, c.name, c.type, 0, &list), c.result)
            << c.type << " " << c.name;
        if (c.listName == nullptr) {
            EXPECT_EQ(list, ZK_INVALID_HANDLE);
            continue;
        }
        EXPECT_EQ(name(list), c.listName);
        zkHandle parent = ZK_INVALID_HANDLE;
        ASSERT_EQ(findComponent(ZK_ROOT_LIST, c.parentName, &parent, ZK_SEARCH_BELOW, INT_MAX),
                  ZK_OK);
        // The handle from findDriverList must equal the one a name lookup under the parent gives.
        EXPECT_EQ(at(parent, c.listName), list);
    }

    zkHandle statistics = ZK_INVALID_HANDLE;
    ASSERT_EQ(findDriverList(driver, "", ZK_DLT_STATISTICS, 0, &statistics), ZK_OK);
    // The statistics list must carry each of these members, including the ResetStatistics method.
    for (const char* member :
         {"ResetStatistics@i", "CaptureTime_s", "ErrorCount", "AbortedRequestsCount",
          "TimedOutRequestsCount", "FramesPerSecond", "FrameCount", "ImageProcTime_s",
          "FormatConvertTime_s", "QueueTime_s", "LostImagesCount", "FramesIncompleteCount",
          "MissingDataAverage_pc", "RetransmitCount"}) {
        EXPECT_NE(at(statistics, member), ZK_INVALID_HANDLE) << member;
    }

    // The request control id of requestImage is the low half of the control's handle.
    zkHandle control = ZK_INVALID_HANDLE;
    ASSERT_EQ(findDriverList(driver, "", ZK_DLT_REQUEST_CONTROL, 0, &control), ZK_OK);
    EXPECT_NE(requestImage(driver, control & 0xFFFF, 0), DEV_INVALID_REQUEST_CONTROL);
    EXPECT_NE(requestImage(driver, 0, 0), DEV_INVALID_REQUEST_CONTROL);
    // The statistics list's low half is refused, because that list is not a request control.
    EXPECT_EQ(requestImage(driver, statistics & 0xFFFF, 0), DEV_INVALID_REQUEST_CONTROL);
    // The root list is not a driver handle.
    EXPECT_EQ(requestImage(ZK_ROOT_LIST, 0, 0), DEV_HANDLE_INVALID);
}

// Turns on the built-in cameras. builtins_ must be set before the base SetUp writes
// ZKDM_BUILTIN_DEVICES and calls DMR_Init.
class BuiltinDeviceTest : public LibraryTest {
protected:
    void SetUp() override {
        builtins_ = true;
        LibraryTest::SetUp();
    }
};

// Exactly two built-in cameras are listed. Each is present, has the full set of entry members and,
// once opened, every driver category.
TEST_F(BuiltinDeviceTest, TwoCamerasWithCompleteEntriesAndCategories) {
    uint32_t count = 0;
    ASSERT_EQ(getDeviceCount(&count), ZK_OK);
    ASSERT_EQ(count, 2u);
    std::vector<std::string> serials;
    for (uint32_t i = 0; i < count; ++i) {
        zkHandle device = ZK_INVALID_HANDLE;
        ASSERT_EQ(findDevice(&device, ZK_DEVICE_BY_SERIAL, "*", i, '*'), ZK_OK);
        serials.push_back(text(at(device, "Serial")));
        for (const char* member : {"DeviceClass",
                                   "Family",
                                   "Product",
                                   "Capabilities",
                                   "Serial",
                                   "State",
                                   "DeviceID",
                                   "DeviceVersion",
                                   "FirmwareVersion",
                                   "LoadSettings",
                                   "AutoLoadSettingOrder",
                                   "InterfaceLayout",
                                   "CustomDataDirectory",
                                   "DefaultRequestCount",
                                   "ResultQueueCount",
                                   "AllowUnrecommendedFeatures",
                                   "AcquisitionStartStopBehaviour",
                                   "HWUpdateResult",
                                   "DesiredAccess",
                                   "GrantedAccess",
                                   "UserData/ReconnectBehaviour",
                                   "UserData/MemoryAvailable_bytes",
                                   "UserData/MemoryConsumed_bytes",
                                   "UserData/Entries"}) {
            EXPECT_NE(at(device, member), ZK_INVALID_HANDLE) << member;
        }
        EXPECT_EQ(text(at(device, "State")), "Present");
        zkHandle driver = ZK_INVALID_HANDLE;
        ASSERT_EQ(openDevice(device, &driver), ZK_OK);
        for (const char* category :
             {"Base", "CameraDescriptions", "IOSubSystem", "ImageMemoryManager", "Info", "Requests",
              "Statistics", "System", "DeviceSpecificData"}) {
            EXPECT_NE(at(driver, category), ZK_INVALID_HANDLE) << category;
        }
    }
    // Taken by index, the serials come out sorted.
    EXPECT_TRUE(std::is_sorted(serials.begin(), serials.end()));
    EXPECT_NE(at(ZK_ROOT_LIST, "voZeviri"), ZK_INVALID_HANDLE);
}

TEST_F(BuiltinDeviceTest, BinningChangesTheWidthLimit) {
    zkHandle device = ZK_INVALID_HANDLE;
    zkHandle driver = ZK_INVALID_HANDLE;
    ASSERT_EQ(findDevice(&device, ZK_DEVICE_BY_SERIAL, "*", 0, '*'), ZK_OK);
    ASSERT_EQ(openDevice(device, &driver), ZK_OK);
    zkHandle width = at(driver, "Base/Camera/Width");
    int32_t attributes = attributeCounter(width);
    // Writing "2x" to horizontal binning must change Width's attributes, moving its attribute
    // counter, and lower its maximum to 640.
    ASSERT_EQ(writeString(at(driver, "Base/Camera/BinningHorizontal"), "2x", 0), ZK_OK);
    EXPECT_NE(attributeCounter(width), attributes);
    int32_t max = 0;
    ASSERT_EQ(readInt(width, &max, ZK_VAL_MAX), ZK_OK);
    EXPECT_EQ(max, 640);
    // The image size follows the new width and must read back as the text of 640 * 1024.
    EXPECT_EQ(text(at(driver, "Base/Camera/ImageSize_bytes")), std::to_string(640 * 1024));
}

// Rules tie the write right of ExposeTime_us to AutoExposeControl and the hidden flag of
// TestImageSpeed to TestImageMode. Each write must also move the target's attribute counter.
TEST_F(BuiltinDeviceTest, RulesSwitchWriteRightsAndVisibility) {
    zkHandle device = ZK_INVALID_HANDLE;
    zkHandle driver = ZK_INVALID_HANDLE;
    ASSERT_EQ(findDevice(&device, ZK_DEVICE_BY_SERIAL, "VD000001", 0, '*'), ZK_OK);
    ASSERT_EQ(openDevice(device, &driver), ZK_OK);
    struct Case {
        const char* written;
        const char* value;
        const char* target;
        int32_t flag;
        bool set;
    } cases[] = {
        {"Base/Camera/AutoExposeControl", "On", "Base/Camera/ExposeTime_us", ZK_CF_WRITE, false},
        {"Base/Camera/AutoExposeControl", "Off", "Base/Camera/ExposeTime_us", ZK_CF_WRITE, true},
        {"Base/Camera/TestImageMode", "Ramp", "Base/Camera/TestImageSpeed", ZK_CF_HIDDEN, true},
        {"Base/Camera/TestImageMode", "MovingRamp", "Base/Camera/TestImageSpeed", ZK_CF_HIDDEN,
         false},
    };
    for (const Case& c : cases) {
        zkHandle target = at(driver, c.target);
        int32_t attributes = attributeCounter(target);
        ASSERT_EQ(writeString(at(driver, c.written), c.value, 0), ZK_OK) << c.written;
        int32_t flags = 0;
        ASSERT_EQ(getFlags(target, &flags), ZK_OK);
        EXPECT_EQ((flags & c.flag) != 0, c.set) << c.written << " = " << c.value;
        EXPECT_NE(attributeCounter(target), attributes) << c.written << " = " << c.value;
    }
    // With auto exposure on, the rule has removed the write right, so a direct write to the
    // exposure time fails.
    EXPECT_EQ(writeString(at(driver, "Base/Camera/AutoExposeControl"), "On", 0), ZK_OK);
    EXPECT_EQ(writeString(at(driver, "Base/Camera/ExposeTime_us"), "500", 0), PH_NO_WRITE_RIGHTS);
}

TEST_F(BuiltinDeviceTest, SetROISetsSizeThenOffsetFromFullFrame) {
    zkHandle device = ZK_INVALID_HANDLE;
    zkHandle driver = ZK_INVALID_HANDLE;
    ASSERT_EQ(findDevice(&device, ZK_DEVICE_BY_SERIAL, "VD000001", 0, '*'), ZK_OK);
    ASSERT_EQ(openDevice(device, &driver), ZK_OK);
    int32_t result = -1;
    // The four values are separated by single spaces. They land in Width, Height, OffsetX and
    // OffsetY in that order, as the joined text below shows.
    ASSERT_EQ(
        callMethod(at(driver, "Base/ImageProcessing/SetROI@iiiii"), "640 480 96 96", " ", &result),
        ZK_OK);
    EXPECT_EQ(text(at(driver, "Base/Camera/Width")) + "x" + text(at(driver, "Base/Camera/Height")) +
                  "+" + text(at(driver, "Base/Camera/OffsetX")) + "+" +
                  text(at(driver, "Base/Camera/OffsetY")),
              "640x480+96+96");
}

} // namespace
