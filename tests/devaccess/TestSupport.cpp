/*
 * Builds the test environment once per process: a temporary directory holding the fixture device
 * descriptions, with their long-text placeholders filled in, and environment variables that point
 * the library at it. LibraryTest makes a fresh DeviceManager for each test, between two
 * zkTestReset calls, and finds fixture devices and the components of their setting lists.
 * throwsExactly and expectBound are the shared assertions. origin builds the origin text that
 * library exceptions are expected to carry.
 */
#include "TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <stdexcept>

namespace devaccess_test {

namespace {

// After each replacement the search resumes past the inserted text, so placeholder text inside the
// replacement is not expanded again.
void replaceAll(std::string& text, const std::string& placeholder, const std::string& by) {
    for (auto at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + by.size())) {
        text.replace(at, placeholder.size(), by);
    }
}

// A description of tests/data/devaccess.
std::string readFixture(const std::string& name) {
    // Reads the whole file from DEVACCESS_FIXTURE_DIR. An unreadable file throws rather than
    // yielding empty text.
    std::ifstream in(std::filesystem::path(DEVACCESS_FIXTURE_DIR) / name);
    if (!in) {
        throw std::runtime_error("cannot read the fixture " + name);
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes a fixture description with its long texts put in.
void writeFixture(const std::filesystem::path& folder, const std::string& name) {
    std::string text = readFixture(name);
    replaceAll(text, "@VERYLONG@", longText(kVeryLongText));
    replaceAll(text, "@LONG@", longText(kLongText));
    std::ofstream(folder / name) << text;
}

// The fixture directory, removed when the process ends.
class FixtureDirectory {
public:
    FixtureDirectory() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "devaccess-fixtures-XXXXXX").string();
        // mkdtemp overwrites XXXXXX in place, so afterwards pattern holds the created directory's
        // path.
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create the fixture directory");
        }
        m_path = pattern;
        writeFixture(m_path, "access-full.xml");
        writeFixture(m_path, "access-partial.xml");
        // The variables are set only after the fixtures are written. Passing 1 overwrites any
        // earlier values.
        setenv("ZKDM_DEVICE_DIR", m_path.c_str(), 1);
        setenv("ZKDM_BUILTIN_DEVICES", "0", 1);
    }
    FixtureDirectory(const FixtureDirectory&) = delete;
    FixtureDirectory& operator=(const FixtureDirectory&) = delete;
    ~FixtureDirectory() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

private:
    std::filesystem::path m_path;
};

} // namespace

// Cycles through a to z, e.g. a length of 28 gives a to z followed by ab.
std::string longText(std::size_t length) {
    std::string text;
    text.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        text.push_back(static_cast<char>('a' + i % 26));
    }
    return text;
}

void installFixtureDevices() {
    // A function-local static creates the directory on the first call only. Later tests reuse it,
    // and it is removed at process exit.
    static const FixtureDirectory directory;
}

std::string extraDeviceDescription(const std::string& serial) {
    // Returns the late-device.xml description with the given serial put in at @SERIAL@.
    std::string text = readFixture("late-device.xml");
    replaceAll(text, "@SERIAL@", serial);
    return text;
}

void LibraryTest::SetUp() {
    // The fixture directory and environment are in place before the manager is made.
    installFixtureDevices();
    zkTestReset();
    m_manager = std::make_unique<DeviceManager>();
}

void LibraryTest::TearDown() {
    // The manager is destroyed before the second zkTestReset, so its shutdown runs under the
    // test's own state.
    m_manager.reset();
    zkTestReset();
}

Device& LibraryTest::device(const std::string& serial) {
    Device* found = m_manager->getDeviceBySerial(serial);
    if (found == nullptr) {
        throw std::runtime_error("fixture device " + serial + " is not listed");
    }
    return *found;
}

zkHandle LibraryTest::baseComponent(const std::string& serial, const std::string& name) {
    DeviceComponentLocator locator;
    // Looks the name up in the device's setting list. Both a missing device and a failed find
    // throw.
    locator.bindSearchBaseList(&device(serial), ZK_DLT_SETTING);
    return locator.findComponent(name);
}

uint64_t LibraryTest::allCalls() {
    uint64_t total = 0;
    for (int op = 0; op < ZK_OP_COUNT; ++op) {
        total += zkTestCallCount(static_cast<zkOperation>(op));
    }
    return total;
}

::testing::AssertionResult throwsExactly(const std::function<void()>& action,
                                         std::type_index expectedClass, int code,
                                         const std::string& message, const std::string& origin) {
    // Only library exceptions are inspected, with the class compared exactly through typeid, and
    // every mismatch is collected into one failure. Any other std::exception fails with its type
    // and text, and an exception outside std::exception propagates.
    try {
        action();
    } catch (const TolvexRevavazException& e) {
        auto failure = ::testing::AssertionFailure();
        bool failed = false;
        if (std::type_index(typeid(e)) != expectedClass) {
            failure << "\n  class: " << typeid(e).name() << ", expected " << expectedClass.name();
            failed = true;
        }
        if (e.errorCode() != code) {
            failure << "\n  code: " << e.errorCode() << ", expected " << code;
            failed = true;
        }
        if (e.what() != message) {
            failure << "\n  message: \"" << e.what() << "\"\n  expected: \"" << message << "\"";
            failed = true;
        }
        if (e.origin() != origin) {
            failure << "\n  origin: \"" << e.origin() << "\"\n  expected: \"" << origin << "\"";
            failed = true;
        }
        return failed ? failure : ::testing::AssertionSuccess();
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << "threw " << typeid(e).name() << ": " << e.what();
    }
    return ::testing::AssertionFailure() << "threw nothing";
}

void expectBound(const std::vector<BoundMember>& members) {
    for (const BoundMember& member : members) {
        // An invalid handle is reported and skipped, so the name and wrapper checks never run on
        // it.
        if (member.handle == ZK_INVALID_HANDLE || !Component(member.handle).isValid()) {
            ADD_FAILURE() << member.name << " is not bound";
            continue;
        }
        EXPECT_EQ(Component(member.handle).name(), member.name);
        EXPECT_NO_THROW(member.constructWrapper()) << member.name;
    }
}

std::string origin(const std::string& operation, int line) {
    // e.g. ("Property::writeS", 2593) yields Tolvex::revavaz::Property::writeS (line: 2593).
    return "Tolvex::revavaz::" + operation + " (line: " + std::to_string(line) + ")";
}

} // namespace devaccess_test
