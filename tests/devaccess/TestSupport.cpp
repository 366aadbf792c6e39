#include "TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>

namespace devaccess_test {

namespace {

// Every standard entry member, and a "Base" list with one component per case under test.
// @LONG@ and @VERYLONG@ stand for texts of kLongText and kVeryLongText characters.
const char* const kFullDevice = R"(<?xml version="1.0" encoding="UTF-8"?>
<device serial="DA0001" product="AccessCam" requestCount="8">
  <driver>
    <list name="Base">
      <int name="Gain" value="10" min="0" max="255" flags="writable"/>
      <double name="Exposure" value="2.5" min="0" max="100" flags="writable"/>
      <int64 name="Counter" value="5" flags="writable"/>
      <string name="Label" flags="writable">camera</string>
      <string name="LongLabel" value="@LONG@"/>
      <int name="IntDict" value="1"><choice text="One" value="1"/><choice text="Two" value="2"/></int>
      <int name="LongIntDict" value="1">
        <choice text="One" value="1"/><choice text="@LONG@" value="2"/>
      </int>
      <int name="VeryLongIntDict" value="2">
        <choice text="@VERYLONG@" value="1"/><choice text="Two" value="2"/>
      </int>
      <double name="DoubleDict" value="0.5">
        <choice text="Half" value="0.5"/><choice text="@LONG@" value="1.5"/>
      </double>
      <int64 name="Int64Dict" value="4294967296">
        <choice text="Big" value="4294967296"/><choice text="@LONG@" value="-1"/>
      </int64>
      <method name="Sum@iii" action="sum"/>
      <list name="Empty"/>
      <list name="Outer"><list name="Inner"><int name="Deep" value="3"/></list></list>
      <list name="Chunks">
        <int name="ChunkTimerValue" value="1"/>
        <double name="ChunkTimer" value="0.5"/>
        <int64 name="ChunkCounterValue" value="7"/>
        <int64 name="ChunkCounterTotal" value="8"/>
        <double name="ChunkCounter" value="9"/>
        <list name="Sub">
          <int64 name="ChunkCounter" value="2"/>
          <double name="ChunkTimerValue" value="3"/>
        </list>
      </list>
    </list>
  </driver>
</device>
)";

// A device that lacks some standard members.
const char* const kPartialDevice = R"(<?xml version="1.0" encoding="UTF-8"?>
<device serial="DA0002" product="PartialCam">
  <entry omit="Capabilities UserData"/>
</device>
)";

void replaceAll(std::string& text, const std::string& placeholder, const std::string& by) {
    for (auto at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + by.size())) {
        text.replace(at, placeholder.size(), by);
    }
}

void writeFile(const std::filesystem::path& path, std::string text) {
    replaceAll(text, "@VERYLONG@", longText(kVeryLongText));
    replaceAll(text, "@LONG@", longText(kLongText));
    std::ofstream(path) << text;
}

// The fixture directory, removed when the process ends.
class FixtureDirectory {
public:
    FixtureDirectory() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "devaccess-fixtures-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create the fixture directory");
        }
        m_path = pattern;
        writeFile(m_path / "full.xml", kFullDevice);
        writeFile(m_path / "partial.xml", kPartialDevice);
        setenv("ZKDM_DEVICE_DIR", m_path.c_str(), 1);
        setenv("ZKDM_BUILTIN_DEVICES", "0", 1);
    }
    FixtureDirectory(const FixtureDirectory&) = delete;
    FixtureDirectory& operator=(const FixtureDirectory&) = delete;
    ~FixtureDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

private:
    std::filesystem::path m_path;
};

} // namespace

std::string longText(std::size_t length) {
    std::string text;
    text.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        text.push_back(static_cast<char>('a' + i % 26));
    }
    return text;
}

void installFixtureDevices() {
    static const FixtureDirectory directory;
}

std::string extraDeviceDescription(const std::string& serial) {
    return R"(<?xml version="1.0" encoding="UTF-8"?><device serial=")" + serial +
           R"(" product="LateCam"/>)";
}

void LibraryTest::SetUp() {
    installFixtureDevices();
    zkTestReset();
    m_manager = std::make_unique<DeviceManager>();
}

void LibraryTest::TearDown() {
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
        if (member.handle == ZK_INVALID_HANDLE || !Component(member.handle).isValid()) {
            ADD_FAILURE() << member.name << " is not bound";
            continue;
        }
        EXPECT_EQ(Component(member.handle).name(), member.name);
        EXPECT_NO_THROW(member.constructWrapper()) << member.name;
    }
}

std::string origin(const std::string& operation, int line) {
    return "Tolvex::revavaz::" + operation + " (line: " + std::to_string(line) + ")";
}

} // namespace devaccess_test
