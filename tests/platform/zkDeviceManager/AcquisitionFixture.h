// A library session with one small camera for the acquisition and settings tests; stored
// settings go to a fresh directory of the test's own.
#pragma once

#include "LibraryFixture.h"

#include <filesystem>
#include <string>

class AcquisitionTest : public LibraryTest {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zkdm-stored-XXXXXX").string();
        settingsDir_ = ::mkdtemp(pattern.data());
        setenv("ZKDM_SETTINGS_DIR", settingsDir_.c_str(), 1);
        LibraryTest::SetUp();
        device_ = addDevice(fixtureFile("AcqCam.xml"));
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
