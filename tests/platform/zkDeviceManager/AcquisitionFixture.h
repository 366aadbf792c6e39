// A library session with one small camera for the acquisition and settings tests; stored
// settings go to a fresh directory of the test's own.
#pragma once

#include "LibraryFixture.h"

#include <filesystem>
#include <string>

inline const char* kCameraXml = R"(<?xml version="1.0"?>
<device serial="ACQ0001" product="AcqCam" family="AcqFamily" requestCount="4" maxRequestCount="16">
  <driver>
    <list name="Base">
      <list name="Camera">
        <int name="Binning" value="1" flags="writable">
          <choice text="Off" value="1"/><choice text="2x" value="2"/>
        </int>
        <int name="Width" value="64" min="8" max="256" step="2" flags="writable"/>
        <rule target="Width" max="256 / {Binning}"/>
        <int name="Height" value="48" min="2" max="256" flags="writable"/>
        <int name="ExposeTime_us" value="10000" min="10" max="1000000" flags="writable"/>
        <double name="Gain_dB" value="0" min="0" max="24" flags="writable"/>
        <double name="FrameRate_Hz" value="25" min="0.001" max="1000" flags="writable"/>
        <int name="FrameRateMode" value="1" flags="writable">
          <choice text="Fixed" value="0"/><choice text="AsFastAsPossible" value="1"/>
        </int>
        <double name="Temperature_C" value="40"/>
      </list>
      <list name="ImageFormatControl">
        <int name="PixelFormat" value="1" flags="writable">
          <choice text="Mono8" value="1"/><choice text="Mono12" value="7"/>
          <choice text="RGBx888Packed" value="3"/><choice text="RGB888Planar" value="5"/>
          <choice text="YUV422Planar" value="12"/>
        </int>
        <int name="LUT" value="0 1 2 3" min="0" max="4095" flags="writable fixed vector"/>
        <double name="Gamma" value="1" flags="writable">
          <choice text="Linear" value="1"/><choice text="Video" value="0.45"/>
        </double>
        <int name="Defects" value="5 6 7" flags="writable"/>
      </list>
      <string name="Label" value="camera one" flags="writable"/>
      <int name="Debug" value="0" flags="writable hidden"/>
    </list>
    <list name="IOSubSystem">
      <int name="Output" value="0" flags="writable"/>
    </list>
  </driver>
</device>)";

class AcquisitionTest : public LibraryTest {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zkdm-stored-XXXXXX").string();
        settingsDir_ = ::mkdtemp(pattern.data());
        setenv("ZKDM_SETTINGS_DIR", settingsDir_.c_str(), 1);
        LibraryTest::SetUp();
        device_ = addDevice(kCameraXml);
        ASSERT_EQ(openDevice(device_, &driver_), ZK_OK);
    }
    void TearDown() override {
        LibraryTest::TearDown();
        unsetenv("ZKDM_SETTINGS_DIR");
        std::filesystem::remove_all(settingsDir_);
    }

    zkHandle driverAt(const std::string& path) const { return at(driver_, path); }
    zkHandle entry(int32_t requestNr) const {
        return driverAt("Requests/Entry " + std::to_string(requestNr));
    }
    void set(const std::string& path, const std::string& value) const {
        ASSERT_EQ(writeString(driverAt(path), value.c_str(), 0), ZK_OK) << path;
    }
    // Waits for the next result; a failure rather than a hang if none comes.
    int32_t waitResult() const {
        int32_t requestNr = -1;
        EXPECT_EQ(waitForResult(driver_, 10000, 0, &requestNr), ZK_OK);
        return requestNr;
    }
    int32_t statistic(const char* name) const {
        int32_t value = -1;
        EXPECT_EQ(readInt(driverAt(std::string("Statistics/") + name), &value, 0), ZK_OK);
        return value;
    }
    int32_t callOption(const char* method, const char* argument) const {
        zkHandle h = at(ZK_ROOT_LIST, std::string("voZeviri/") + method);
        int32_t result = -1;
        EXPECT_EQ(callMethod(h, argument, " ", &result), ZK_OK) << method;
        return result;
    }

    std::filesystem::path settingsDir_;
};
