// The GenICam driver over Aravis's in-process fake camera, through the C interface: the
// camera listed with the standard device entry, its feature tree in the driver tree when it
// opens, and writes that the library checks before the camera sees them.
#include "DatagramLog.h"
#include "GenicamFixture.h"

namespace {

TEST_F(GenicamTest, ThePlainTestEnvironmentSendsNothingBeyondLoopback) {
    // No test may broadcast GigE Vision discovery: the environment every test program
    // starts from enables Aravis's "Fake" interface alone.
    EXPECT_EQ(text(at(ZK_ROOT_LIST, "voZeviri/GenICamInterfaces")), "Fake");
    // The library started with the GenICam driver on, looked for cameras, opened one and
    // took a frame: not one datagram left for a network.
    open();
    ASSERT_GE(requestImage(driver_, 0, 0), 0);
    int32_t requestNr = -1;
    ASSERT_EQ(waitForResult(driver_, 10000, 0, &requestNr), ZK_OK);
    EXPECT_EQ(datagrams::sentBeyondLoopback(), 0);
}

TEST_F(GenicamTest, TheFakeCameraIsListedWithTheStandardDeviceEntry) {
    EXPECT_EQ(text(at(device_, "Serial")), "Fake_1");
    EXPECT_EQ(text(at(device_, "Product")), "Fake");
    EXPECT_EQ(text(at(device_, "Family")), "Aravis");
    EXPECT_EQ(text(at(device_, "State")), "Present");
    EXPECT_EQ(text(at(device_, "InterfaceLayout")), "GenICam");
    for (const char* member : {"DeviceClass", "DefaultRequestCount", "DesiredAccess", "UserData"}) {
        EXPECT_NE(at(device_, member), ZK_INVALID_HANDLE) << member;
    }
    // Beside the virtual cameras, in the order of the serials.
    closeLibrary();
    setenv("ZKDM_BUILTIN_DEVICES", "1", 1);
    ASSERT_EQ(DMR_Init(&devices_), ZK_OK);
    std::vector<std::string> serials;
    for (uint32_t i = 0; findDevice(&device_, ZK_DEVICE_BY_SERIAL, "*", i, '*') == ZK_OK; ++i) {
        serials.push_back(name(device_));
    }
    EXPECT_EQ(serials, (std::vector<std::string>{"Fake_1", "VD000001", "VD000002"}));

    // ZKDM_DRIVERS switches the driver off.
    closeLibrary();
    setenv("ZKDM_DRIVERS", "virtual", 1);
    ASSERT_EQ(DMR_Init(&devices_), ZK_OK);
    EXPECT_EQ(findDevice(&device_, ZK_DEVICE_BY_SERIAL, "Fake_1", 0, '*'), DEV_NOT_FOUND);
}

TEST_F(GenicamTest, CategoriesBecomeListsAndFeaturesPropertiesWithTheCamerasLimits) {
    open();
    const struct {
        const char* path;
        int32_t type;
        const char* value;
        bool writable;
        const char* min;
        const char* max;
    } cases[] = {
        {"ImageFormatControl/Width", ZK_CT_PROP_INT64, "512", true, "1", "2048"},
        {"ImageFormatControl/SensorWidth", ZK_CT_PROP_INT64, "2048", false, nullptr, nullptr},
        {"ImageFormatControl/PixelFormat", ZK_CT_PROP_INT64, "Mono8", true, nullptr, nullptr},
        {"AcquisitionControl/ExposureTimeAbs", ZK_CT_PROP_FLOAT, "10000", true, "10", "1e+07"},
        {"DeviceControl/DeviceVendorName", ZK_CT_PROP_STRING, "Aravis", false, nullptr, nullptr},
        {"TransportLayerControl/PayloadSize", ZK_CT_PROP_INT64, "262144", false, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const zkHandle h = feature(c.path);
        ASSERT_NE(h, ZK_INVALID_HANDLE);
        int32_t type = 0;
        EXPECT_EQ(getType(h, &type), ZK_OK);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(text(h), c.value);
        EXPECT_EQ((flags(h) & ZK_CF_WRITE) != 0, c.writable);
        if (c.min != nullptr) {
            std::vector<char> buffer(64);
            size_t size = buffer.size();
            ASSERT_EQ(readString(h, buffer.data(), &size, nullptr, ZK_VAL_MIN), ZK_OK);
            EXPECT_STREQ(buffer.data(), c.min);
            size = buffer.size();
            ASSERT_EQ(readString(h, buffer.data(), &size, nullptr, ZK_VAL_MAX), ZK_OK);
            EXPECT_STREQ(buffer.data(), c.max);
        }
    }
    int32_t type = 0;
    ASSERT_EQ(getType(at(driver_, "Base/ImageFormatControl"), &type), ZK_OK);
    EXPECT_EQ(type, ZK_CT_LIST);
    zkHandle setting = ZK_INVALID_HANDLE;
    ASSERT_EQ(findDriverList(driver_, "", ZK_DLT_SETTING, 0, &setting), ZK_OK);
    EXPECT_EQ(setting, at(driver_, "Base"));

    // An enumeration offers the entries the camera has, by their GenICam names.
    int32_t entries = 0;
    ASSERT_EQ(getDictionarySize(feature("ImageFormatControl/PixelFormat"), &entries), ZK_OK);
    EXPECT_EQ(entries, 7);
    EXPECT_EQ(writeString(feature("ImageFormatControl/PixelFormat"), "RGB8", 0), ZK_OK);
    EXPECT_EQ(writeString(feature("ImageFormatControl/PixelFormat"), "YUV422", 0),
              PH_INVALID_VALUE);

    // A command is a method without arguments; the feature's description documents it.
    const zkHandle start = feature("AcquisitionControl/AcquisitionStart");
    EXPECT_EQ(parameter(start, ZK_SP_METHOD_SIGNATURE), "v");
    EXPECT_EQ(parameter(start, ZK_SP_DOC), "Start acquisition.");
    int32_t result = -1;
    EXPECT_EQ(callMethod(start, "", " ", &result), ZK_OK);
    EXPECT_EQ(callMethod(feature("AcquisitionControl/AcquisitionStop"), "", " ", &result), ZK_OK);
}

TEST_F(GenicamTest, TheLibraryChecksWritesAndRereadsWhatAWriteChanged) {
    open();
    const zkHandle width = feature("ImageFormatControl/Width");
    const zkHandle payload = feature("TransportLayerControl/PayloadSize");
    // The fake camera would take any width: the library refuses what the limits exclude, as
    // for a virtual camera.
    const struct {
        const char* path;
        const char* value;
        zkResult expected;
    } refused[] = {
        {"ImageFormatControl/Width", "4096", PH_VALUE_TOO_LARGE},
        {"ImageFormatControl/Width", "0", PH_VALUE_TOO_SMALL},
        {"AcquisitionControl/ExposureTimeAbs", "5", PH_VALUE_TOO_SMALL},
        {"ImageFormatControl/SensorWidth", "1024", PH_NO_WRITE_RIGHTS},
        {"TransportLayerControl/PayloadSize", "1", PH_NO_WRITE_RIGHTS},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.path) + " = " + c.value);
        const zkHandle h = feature(c.path);
        const std::string before = text(h);
        EXPECT_EQ(writeString(h, c.value, 0), c.expected);
        EXPECT_EQ(text(h), before);
    }
    EXPECT_EQ(text(payload), "262144");

    // A write reaches the camera, and the values that depend on it are read again.
    const int32_t payloadCounter = counter(payload);
    ASSERT_EQ(writeString(width, "640", 0), ZK_OK);
    EXPECT_EQ(text(width), "640");
    EXPECT_EQ(text(payload), std::to_string(640 * 512));
    EXPECT_NE(counter(payload), payloadCounter);
    ASSERT_EQ(writeString(feature("ImageFormatControl/PixelFormat"), "Mono16", 0), ZK_OK);
    EXPECT_EQ(text(payload), std::to_string(640 * 512 * 2));

    // Opened again, the same components stand for the camera's features, with the values
    // the camera has then (the fake camera starts anew with every open).
    ASSERT_EQ(closeDevice(driver_, device_), ZK_OK);
    open();
    EXPECT_EQ(feature("ImageFormatControl/Width"), width);
    EXPECT_EQ(text(width), "512");
    ASSERT_EQ(writeString(width, "320", 0), ZK_OK);
    EXPECT_EQ(text(payload), std::to_string(320 * 512));
}

} // namespace
