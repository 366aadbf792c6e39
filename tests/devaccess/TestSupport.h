// Shared helpers of the device-access tests: fixture devices, call counts, and one-line
// checks of thrown exceptions.
#pragma once

#include "devaccess/DeviceComponentLocator.h"
#include "devaccess/DeviceManager.h"
#include "devaccess/TolvexRevavazException.h"

#include <zkDeviceManagerTest.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeindex>
#include <vector>

namespace devaccess_test {

using namespace Tolvex::revavaz;

// Serials of the fixture devices, in the library's (serial) order.
inline const std::string kFullSerial = "DA0001";    // every standard member, rich "Base" list
inline const std::string kPartialSerial = "DA0002"; // no "Capabilities", no "UserData"

// Length of the long texts of the fixtures (one value, dictionary entries).
inline constexpr std::size_t kLongText = 10000;
inline constexpr std::size_t kVeryLongText = 60000;

// The text the fixtures repeat to build a long text of `length` characters.
std::string longText(std::size_t length);

// Writes the fixture descriptions into a fresh directory and points the library at it, with
// the built-in cameras left out. Runs once per process, before any library call.
void installFixtureDevices();

// Description of a further device for zkTestAddDevice.
std::string extraDeviceDescription(const std::string& serial);

// A library session with the fixture devices; clears the call counters and armed failures.
class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    DeviceManager& manager() { return *m_manager; }
    Device& device(const std::string& serial);
    // Handle of a component below the open device's "Base" list (type 0, default name).
    zkHandle baseComponent(const std::string& serial, const std::string& name);
    // Clears counters and failures, so the next counts are those of the code under test.
    static void resetCounts() { zkTestReset(); }
    static uint64_t calls(zkOperation op) { return zkTestCallCount(op); }
    // Calls of all operations together.
    static uint64_t allCalls();

private:
    std::unique_ptr<DeviceManager> m_manager;
};

// Runs `action` and checks that it throws exactly `expectedClass` with this code, message and
// origin text.
::testing::AssertionResult throwsExactly(const std::function<void()>& action,
                                         std::type_index expectedClass, int code,
                                         const std::string& message, const std::string& origin);

template <typename E>
::testing::AssertionResult throwsExactly(const std::function<void()>& action, int code,
                                         const std::string& message, const std::string& origin) {
    return throwsExactly(action, typeid(E), code, message, origin);
}

// A member of a device-level object: the component name it is meant to be bound to, and a
// check that its handle passes the type check of the member's wrapper class.
struct BoundMember {
    std::string name;
    zkHandle handle;
    std::function<void()> constructWrapper;
};

template <typename Wrapper> BoundMember bound(const std::string& name, const Wrapper& member) {
    return {name, member.handle(), [handle = member.handle()] { Wrapper{handle}; }};
}

// Checks that every member is valid, bound to the component of its name and of a type its
// wrapper accepts.
void expectBound(const std::vector<BoundMember>& members);

// Origin text of a wrapper operation: "Tolvex::revavaz::<operation> (line: <line>)".
std::string origin(const std::string& operation, int line);

} // namespace devaccess_test
