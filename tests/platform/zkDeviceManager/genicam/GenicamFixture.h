// A library session with the GenICam driver switched on beside the virtual one. The Aravis
// interfaces are the ones the test environment chose (Aravis's in-process "Fake" interface,
// see the top-level CMakeLists.txt), whose camera Fake_1 the tests open.
#pragma once

#include "../LibraryFixture.h"

class GenicamTest : public LibraryTest {
protected:
    void SetUp() override {
        setenv("ZKDM_DRIVERS", "virtual,genicam", 1);
        LibraryTest::SetUp();
        ASSERT_EQ(findDevice(&device_, ZK_DEVICE_BY_SERIAL, "Fake_1", 0, '*'), ZK_OK);
    }
    void TearDown() override {
        LibraryTest::TearDown();
        setenv("ZKDM_DRIVERS", "virtual", 1);
    }
    void open() { ASSERT_EQ(openDevice(device_, &driver_), ZK_OK); }
    zkHandle feature(const std::string& path) const { return at(driver_, "Base/" + path); }
    static std::string parameter(zkHandle h, int32_t kind) {
        char* out = nullptr;
        const zkResult r = getStringParameter(h, kind, &out, copyForTest, 0, 0);
        std::string result = r == ZK_OK ? out : "<error " + std::to_string(r) + ">";
        std::free(out);
        return result;
    }
    static int32_t flags(zkHandle h) {
        int32_t f = 0;
        EXPECT_EQ(getFlags(h, &f), ZK_OK);
        return f;
    }
};
