// Shared helpers of the library tests: a library session with only fixture devices, and
// short forms of the C calls that tests repeat.
#pragma once

#include "zkDeviceManager.h"
#include "zkDeviceManagerTest.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The text of a fixture file of tests/data/zkDeviceManager; empty when it cannot be read.
inline std::string fixtureFile(const std::string& name) {
    std::ifstream in(std::string(ZKDM_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline char* copyForTest(const char* text, size_t size) {
    auto* out = static_cast<char*>(std::malloc(size));
    std::memcpy(out, text, size);
    return out;
}

// DMR_Init without built-in devices (unless asked for), closeLibrary at the end.
class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("ZKDM_BUILTIN_DEVICES", builtins_ ? "1" : "0", 1);
        // Devices load stored start-up settings when they open: none of the user's, unless a
        // test chose a directory of its own.
        setenv("ZKDM_SETTINGS_DIR", "/nonexistent/zkdm-test-settings", 0);
        unsetenv("ZKDM_DEVICE_DIR");
        ASSERT_EQ(DMR_Init(&devices_), ZK_OK);
        zkTestReset();
    }
    void TearDown() override { closeLibrary(); }

    // Lists the device a description text describes; the small device that shows every kind
    // of component the tests need when none is given.
    zkHandle addDevice(const std::string& xml = fixtureFile("FixtureCam.xml")) {
        zkHandle device = ZK_INVALID_HANDLE;
        EXPECT_EQ(zkTestAddDevice(xml.c_str(), &device), ZK_OK);
        return device;
    }
    zkHandle openFixture() {
        device_ = addDevice();
        EXPECT_EQ(openDevice(device_, &driver_), ZK_OK);
        return driver_;
    }
    // The component at a '/'-path below base, -1 when there is none.
    static zkHandle at(zkHandle base, const std::string& path) {
        size_t slash = path.rfind('/');
        if (slash != std::string::npos) {
            if (findComponent(base, path.substr(0, slash).c_str(), &base, ZK_SEARCH_BIND_LIST, 0) !=
                ZK_OK) {
                return ZK_INVALID_HANDLE;
            }
        }
        zkHandle found = ZK_INVALID_HANDLE;
        findComponent(base, path.substr(slash + 1).c_str(), &found, ZK_SEARCH_BELOW, 1);
        return found;
    }
    static std::string text(zkHandle h, int32_t index = 0) {
        std::vector<char> buffer(8192);
        size_t size = buffer.size();
        zkResult r = readString(h, buffer.data(), &size, nullptr, index);
        if (r == PH_INPUT_BUFFER_TOO_SMALL) {
            buffer.resize(size);
            r = readString(h, buffer.data(), &size, nullptr, index);
        }
        return r == ZK_OK ? std::string(buffer.data()) : "<error " + std::to_string(r) + ">";
    }
    static std::string all(zkHandle h) {
        std::vector<char> buffer(8192);
        size_t size = buffer.size();
        zkResult r = readStringArray(h, buffer.data(), &size, nullptr, ", ", 0, INT_MAX, 0);
        return r == ZK_OK ? std::string(buffer.data()) : "<error " + std::to_string(r) + ">";
    }
    static std::string name(zkHandle h) {
        char* out = nullptr;
        zkResult r = getStringParameter(h, ZK_SP_NAME, &out, copyForTest, 0, 0);
        std::string result = r == ZK_OK ? out : "<error>";
        std::free(out);
        return result;
    }
    static int32_t counter(zkHandle h) {
        int32_t c = -1;
        EXPECT_EQ(getChangedCounter(h, &c), ZK_OK);
        return c;
    }
    static int32_t attributeCounter(zkHandle h) {
        int32_t c = -1;
        EXPECT_EQ(getAttributeChangedCounter(h, &c), ZK_OK);
        return c;
    }
    static uint32_t size(zkHandle list) {
        uint32_t n = 0;
        EXPECT_EQ(getListSize(list, &n), ZK_OK);
        return n;
    }

    bool builtins_ = false;
    zkHandle devices_ = ZK_INVALID_HANDLE;
    zkHandle device_ = ZK_INVALID_HANDLE;
    zkHandle driver_ = ZK_INVALID_HANDLE;
};
