// The test header: calls are counted per operation and the N-th call can be made to fail.
#include "LibraryFixture.h"

namespace {

using TestSupportTest = LibraryTest;

// Failures are armed by call number per operation, and failed calls still count: arming calls 2
// and 3 of openDevice makes the second and third calls fail while the first and fourth succeed,
// which gives the total of 4 below.
TEST_F(TestSupportTest, CountsCallsAndFailsTheArmedOne) {
    zkHandle device = addDevice();
    uint32_t count = 0;
    // The result of getDeviceCount is not checked here, because only the per-operation counter
    // matters; readInt stays at 0 since it was never called.
    for (int i = 0; i < 3; ++i) {
        getDeviceCount(&count);
    }
    EXPECT_EQ(zkTestCallCount(ZK_OP_getDeviceCount), 3u);
    EXPECT_EQ(zkTestCallCount(ZK_OP_readInt), 0u);

    // Two arms on the same operation coexist, and each fires only on its own call number.
    zkTestFailCall(ZK_OP_openDevice, 2, DEV_INTERNAL_ERROR);
    zkTestFailCall(ZK_OP_openDevice, 3, DEV_NOT_PRESENT);
    zkHandle driver = 7;
    EXPECT_EQ(openDevice(device, &driver), ZK_OK);
    // Setting driver back to 7 before the armed call lets the next check show that the injected
    // failure leaves the output untouched.
    driver = 7;
    EXPECT_EQ(openDevice(device, &driver), DEV_INTERNAL_ERROR);
    EXPECT_EQ(driver, 7) << "an injected failure does nothing";
    EXPECT_EQ(openDevice(device, &driver), DEV_NOT_PRESENT);
    EXPECT_EQ(openDevice(device, &driver), ZK_OK);
    EXPECT_EQ(zkTestCallCount(ZK_OP_openDevice), 4u) << "failed calls count too";

    // The readInt failure is armed and then reset before any read, so the read below must succeed;
    // the getDeviceCount check shows that zkTestReset also zeroes the counters.
    zkTestFailCall(ZK_OP_readInt, 1, PH_NO_READ_RIGHTS);
    zkTestReset();
    int32_t value = 0;
    EXPECT_EQ(readInt(at(driver, "Base/Gain"), &value, 0), ZK_OK) << "reset disarms";
    EXPECT_EQ(zkTestCallCount(ZK_OP_getDeviceCount), 0u);

    EXPECT_STREQ(errorCodeToString(DEV_INTERNAL_ERROR), "DEV_INTERNAL_ERROR");
    EXPECT_STREQ(errorCodeToString(PH_INPUT_BUFFER_TOO_SMALL), "PH_INPUT_BUFFER_TOO_SMALL");
    EXPECT_STREQ(errorCodeToString(-2030), "UNKNOWN_ERROR");
    // errorCodeToString is counted like any other operation: the three lookups above give 3.
    EXPECT_EQ(zkTestCallCount(ZK_OP_errorCodeToString), 3u);
    EXPECT_STREQ(zkTestOperationName(ZK_OP_getInt64Dictionary), "getInt64Dictionary");
    EXPECT_STREQ(zkTestOperationName(ZK_OP_errorCodeToString), "errorCodeToString");
    // ZK_OP_COUNT names no operation, so the name lookup gives nullptr instead of a string.
    EXPECT_EQ(zkTestOperationName(ZK_OP_COUNT), nullptr);
}

// A plain TEST without the fixture, so the library starts uninitialised. Opens and closes are
// counted: after two DMR_Init calls, the first closeLibrary leaves handles valid and the second
// ends them, and a close with nothing open is refused.
TEST(LibraryLifetimeTest, ClosingMoreOftenThanOpeningIsRefused) {
    setenv("ZKDM_BUILTIN_DEVICES", "0", 1);
    EXPECT_EQ(closeLibrary(), DEV_LIBRARY_NOT_INITIALISED);
    uint32_t count = 0;
    EXPECT_EQ(getDeviceCount(&count), DEV_LIBRARY_NOT_INITIALISED);
    EXPECT_EQ(checkHandle(ZK_ROOT_LIST, ZK_CHECK_CONSTRUCTION), DEV_LIBRARY_NOT_INITIALISED);
    zkHandle devices = ZK_INVALID_HANDLE;
    ASSERT_EQ(DMR_Init(&devices), ZK_OK);
    ASSERT_EQ(DMR_Init(&devices), ZK_OK);
    EXPECT_EQ(closeLibrary(), ZK_OK);
    EXPECT_EQ(checkHandle(devices, ZK_CHECK_EXISTENCE), ZK_OK) << "still open once";
    EXPECT_EQ(closeLibrary(), ZK_OK);
    EXPECT_EQ(checkHandle(devices, ZK_CHECK_EXISTENCE), DEV_LIBRARY_NOT_INITIALISED);
}

} // namespace
