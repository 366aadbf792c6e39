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

// A small device that shows every kind of component the tests need.
inline const char* kFixtureXml = R"(<?xml version="1.0"?>
<device serial="FIX0001" product="FixtureCam" requestCount="4" maxRequestCount="16">
  <driver>
    <list name="Base" content="plain" doc="setting">
      <int name="Gain" value="10" min="0" max="255" step="5" flags="writable" doc="Gain doc"/>
      <int name="Mode" value="1" flags="writable">
        <choice text="Off" value="0"/><choice text="On" value="1"/><choice text="Auto Mode" value="7"/>
      </int>
      <int name="ReadOnly" value="3"/>
      <int64 name="Big" value="5000000000" flags="writable">
        <choice text="Five G" value="5000000000"/><choice text="One" value="1"/>
      </int64>
      <int64 name="Counter" value="9000000000" min="0" flags="writable"/>
      <double name="Exposure" value="1.5" min="0.5" max="100" format="%.2f" flags="writable"/>
      <double name="Gamma" value="1" flags="writable">
        <choice text="Linear" value="1"/><choice text="Video" value="0.45"/>
      </double>
      <string name="Label" value="hello" flags="writable"/>
      <string name="Long" repeat="1000">0123456789</string>
      <int name="Fixed3" value="1 2 3" min="0" max="9" flags="writable fixed vector"/>
      <int name="Grow" value="1" flags="writable"/>
      <list name="Sub" content="&lt;color&gt;rred">
        <list name="Deeper"><int name="Gain" value="99" flags="writable"/></list>
        <list name="Empty"/>
      </list>
      <int name="BinningH" value="1" flags="writable">
        <choice text="Off" value="1"/><choice text="2x" value="2"/>
      </int>
      <int name="Width" value="640" min="16" max="640" step="16" flags="writable"/>
      <rule target="Width" max="640 / {BinningH}"/>
      <method name="Sum@iif" action="sum"/>
      <method name="Assign@iii" action="assign" targets="Gain Width"/>
      <method name="Reset@v" action="restore" target="."/>
      <method name="Broken@i" action="fail" code="-2100"/>
    </list>
  </driver>
</device>)";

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

    zkHandle addDevice(const char* xml = kFixtureXml) {
        zkHandle device = ZK_INVALID_HANDLE;
        EXPECT_EQ(zkTestAddDevice(xml, &device), ZK_OK);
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
