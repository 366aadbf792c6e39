// Device descriptions that are refused say why, and never keep the others from loading.
#include "LibraryFixture.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

namespace {

using DescriptionTest = LibraryTest;

// Collects the non-empty values of the DescriptionErrors option, searched from the root at any
// depth. The option keeps one empty value when nothing was refused. Skipping empty values
// therefore gives an empty vector for an untouched library, and each refusal adds exactly one
// entry.
std::vector<std::string> descriptionErrors() {
    zkHandle errors = ZK_INVALID_HANDLE;
    findComponent(ZK_ROOT_LIST, "DescriptionErrors", &errors, ZK_SEARCH_BELOW, INT_MAX);
    int32_t count = 0;
    getValueCount(errors, &count);
    std::vector<std::string> out;
    for (int32_t i = 0; i < count; ++i) {
        char* text = nullptr;
        // Each value is copied out through copyForTest, which mallocs the buffer, so it is
        // released with std::free below once its text is kept.
        getStringParameter(errors, ZK_SP_VALUE, &text, copyForTest, 0, i);
        if (*text != '\0') {
            out.emplace_back(text);
        }
        std::free(text);
    }
    return out;
}

// Feeds bad descriptions one after another within one session. Each must be refused and leave no
// device behind. Each must also append one error that names the problem, often with the line of
// the fault.
TEST_F(DescriptionTest, RefusedDescriptionsNameLineAndProblem) {
    // Without errors the option still holds one (empty) value, so that value 0 can be read.
    zkHandle errorOption = ZK_INVALID_HANDLE;
    ASSERT_EQ(
        findComponent(ZK_ROOT_LIST, "DescriptionErrors", &errorOption, ZK_SEARCH_BELOW, INT_MAX),
        ZK_OK);
    EXPECT_EQ(text(errorOption), "");
    // Wraps a fragment in a valid device and driver element, so the hostile cases differ only in
    // their driver body.
    auto inDriver = [](const std::string& body) {
        return "<device serial=\"S\" product=\"P\"><driver>" + body + "</driver></device>";
    };
    // Repeats a piece n times; with n = 100000 the nesting and term counts go far past the limits
    // that the expected reasons name.
    auto times = [](int n, const std::string& piece) {
        std::string out;
        for (int i = 0; i < n; ++i) {
            out += piece;
        }
        return out;
    };
    // n pieces, each with its number between `before` and `after`.
    auto numbered = [](int n, const std::string& before, const std::string& after) {
        std::string out;
        for (int i = 0; i < n; ++i) {
            out += before + std::to_string(i) + after;
        }
        return out;
    };
    // P and k properties Qi, with rules Qi = P + 1 and P = Qi + 1: every round of the
    // cascade runs k times as many rules as the one before.
    auto feedback = [](int k, const std::string& where) {
        std::string members = "<int name=\"P\" value=\"0\"/>";
        std::string rules;
        for (int i = 0; i < k; ++i) {
            const std::string q = "Q" + std::to_string(i);
            members += "<int name=\"" + q + "\"/>";
            rules += "<rule target=\"" + q + "\" value=\"{P} + 1\"/><rule target=\"P\" value=\"{" +
                     q + "} + 1\"/>";
        }
        return "<device serial=\"S\" product=\"P\"><" + where + ">" + members + "\n" + rules +
               "</" + where + "></device>";
    };
    // Each reason is a substring searched for in the newest error, so it can carry a line prefix
    // such as ":2:" or only the tail of a message.
    struct Case {
        std::string xml;
        const char* reason;
    } cases[] = {
        {"<device serial=\"S\" product=\"P\">\n<driver>\n<list name=\"Base\">\n</driver></device>",
         "added device:4: malformed XML"},
        {"<camera serial=\"S\" product=\"P\"/>", "the root element must be <device>"},
        {"<device product=\"P\"/>", "needs a serial"},
        {"<device serial=\"S\" product=\"P\">\n<driver><list name=\"Base\"><float "
         "name=\"X\"/></list></driver></device>",
         ":2: unknown element <float>"},
        {"<device serial=\"S\" product=\"P\"><driver><list name=\"A\"/><list "
         "name=\"A\"/></driver></device>",
         "the name 'A' is used twice"},
        {"<device serial=\"S\" product=\"P\"><driver><int name=\"X\" value=\"9\" "
         "max=\"5\"/></driver></device>",
         "is above the maximum"},
        {"<device serial=\"S\" product=\"P\"><driver><int name=\"X\" value=\"2\"><choice "
         "text=\"a\" value=\"1\"/>"
         "</int></driver></device>",
         "is not a valid value"},
        {"<device serial=\"S\" product=\"P\"><driver><int name=\"X\" "
         "colour=\"red\"/></driver></device>",
         "unknown attribute 'colour'"},
        {"<device serial=\"S\" product=\"P\"><driver><int name=\"X\" "
         "flags=\"sticky\"/></driver></device>",
         "unknown flag 'sticky'"},
        {"<device serial=\"S\" product=\"P\"><driver><list name=\"Requests\"/></driver></device>",
         "'Requests' is made by the library"},
        {"<device serial=\"S\" product=\"P\"><driver><int name=\"X\"/><rule target=\"X\" "
         "max=\"{Nope} * 2\"/>"
         "</driver></device>",
         "'Nope' is not a numeric property"},
        {"<device serial=\"S\" product=\"P\"><driver><int name=\"X\"/><rule target=\"X\" max=\"(1 "
         "+ \"/>"
         "</driver></device>",
         "expression '(1 + '"},
        {"<device serial=\"S\" product=\"P\"><driver><method name=\"M@ix\"/></driver></device>",
         "has no valid signature"},
        {"<device serial=\"S\" product=\"P\"><driver><method name=\"M@ii\" action=\"assign\" "
         "targets=\"Y\"/>"
         "</driver></device>",
         "target 'Y' is not a property"},
        {"<device serial=\"S\" product=\"P\"><driver><int name=\"X\" "
         "format=\"%s%n\"/></driver></device>",
         "format '%s%n' does not fit"},
        {"<device serial=\"S\" product=\"P\" requestCount=\"300\"/>", "requestCount"},
        {"<device serial=\"S\" product=\"P\"><entry><int name=\"Serial\"/></entry></device>",
         "'Serial' is a standard entry member"},
        // Hostile files: nesting that would exhaust the stack, texts that would exhaust memory.
        {inDriver(times(100000, "<list name=\"L\">") + times(100000, "</list>")),
         "lists nested more than 64 deep"},
        {inDriver("<int name=\"X\"/><rule target=\"X\" max=\"" + times(100000, "(") + "1" +
                  times(100000, ")") + "\"/>"),
         "nested more than 64 deep"},
        {inDriver("<int name=\"X\"/><rule target=\"X\" max=\"" + times(100000, "-") + "1\"/>"),
         "nested more than 64 deep"},
        {inDriver("<int name=\"X\"/><rule target=\"X\" max=\"1" + times(100000, "+1") + "\"/>"),
         "longer than 1024 terms"},
        {inDriver("<string name=\"T\" repeat=\"100000\">" + std::string(1 << 10, 'a') +
                  "</string>"),
         "would hold more than"},
        {inDriver("<string name=\"T\" count=\"65536\" repeat=\"1000\">" +
                  std::string(1 << 10, 'a') + "</string>"),
         "would hold more than"},
        // ... and so would many values or texts within the limits of each property.
        {inDriver(numbered(20, "\n<int count=\"65536\" name=\"X", "\"/>")),
         ":18: the description would hold more than 1048576 values or 16777216 bytes"},
        {inDriver(numbered(3, "\n<string repeat=\"8192\" name=\"X",
                           "\">" + std::string(1 << 10, 'a') + "</string>")),
         ":4: the description would hold more than"},
        // A value saved by its dictionary text must load as the same value.
        {inDriver("<int name=\"X\" value=\"1\"><choice text=\"a\" value=\"1\"/>\n<choice "
                  "text=\"a\" value=\"2\"/></int>"),
         ":2: the choice text 'a' of 'X' is used twice"},
        {inDriver("<double name=\"G\" value=\"1\"><choice text=\"Linear\" value=\"1\"/>\n"
                  "<choice text=\"One\" value=\"1.0\"/></double>"),
         ":2: the choice value of 'One' in 'G' is used twice"},
        // Rules whose every round sets off more rules than the last never settle.
        {feedback(8, "driver"), ":2: the rules set each other off without end"},
        {feedback(8, "entry"), ":2: the rules set each other off without end"},
    };
    // The cases share one library session and run in order, so the refusal with index i must leave
    // exactly i + 1 errors.
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Starts from a handle that is not invalid, so the check below shows that a refused
        // description writes ZK_INVALID_HANDLE rather than leaving the output untouched.
        zkHandle device = 5;
        EXPECT_EQ(zkTestAddDevice(cases[i].xml.c_str(), &device), DEV_DESCRIPTION_INVALID)
            << cases[i].reason;
        EXPECT_EQ(device, ZK_INVALID_HANDLE);
        std::vector<std::string> errors = descriptionErrors();
        ASSERT_EQ(errors.size(), i + 1);
        EXPECT_NE(errors.back().find(cases[i].reason), std::string::npos) << errors.back();
    }
    // A non-zero start value proves that getDeviceCount wrote the count; zero means no case was
    // listed, not even in part.
    uint32_t count = 9;
    ASSERT_EQ(getDeviceCount(&count), ZK_OK);
    EXPECT_EQ(count, 0u);
}

TEST_F(DescriptionTest, EntryMembersCanBeLeftOutAndAdded) {
    // The fixture text lists a device whose entry leaves out UserData and Capabilities and adds
    // Location; Serial must still come through as "S".
    zkHandle device = addDevice(fixtureFile("EntryOmitsAndAdds.xml"));
    EXPECT_EQ(at(device, "UserData"), ZK_INVALID_HANDLE);
    EXPECT_EQ(at(device, "Capabilities"), ZK_INVALID_HANDLE);
    EXPECT_EQ(text(at(device, "Location")), "lab 3");
    EXPECT_EQ(text(at(device, "Serial")), "S");
}

// In IEEE doubles, 1e300 * 1e300 is infinity and infinity minus infinity is NaN. The cases expect
// NaN to become 0. For an int target, plus or minus infinity must become the int32 limits; for a
// double target, the largest and lowest finite doubles.
TEST_F(DescriptionTest, RuleResultsThatOverflowStayNumbers) {
    // A rule's value is set when the device opens; an overflow must give a number the target
    // holds, never an undefined conversion.
    struct Case {
        const char* target;
        const char* expression;
        double expected;
    } cases[] = {
        {"int", "1e300 * 1e300 - 1e300 * 1e300", 0},
        {"double", "1e300 * 1e300 - 1e300 * 1e300", 0},
        {"int", "1e300 * 1e300", 2147483647},
        {"int", "-1e300 * 1e300", -2147483648.0},
        {"double", "1e300 * 1e300", std::numeric_limits<double>::max()},
        {"double", "-1e300 * 1e300", std::numeric_limits<double>::lowest()},
    };
    int serial = 0;
    for (const Case& c : cases) {
        // Each description gets its own serial (S0, S1, ...), because a serial that is already
        // listed is refused.
        const std::string xml = "<device serial=\"S" + std::to_string(serial++) +
                                "\" product=\"P\"><driver><list name=\"Base\"><" + c.target +
                                " name=\"X\" value=\"1\" flags=\"writable\"/><rule target=\"X\" "
                                "value=\"" +
                                c.expression + "\"/></list></driver></device>";
        zkHandle driver = ZK_INVALID_HANDLE;
        ASSERT_EQ(openDevice(addDevice(xml.c_str()), &driver), ZK_OK) << xml;
        // Starts at 1, which is also the described value, so a result of 0 shows that the rule ran
        // and was read back.
        double value = 1;
        EXPECT_EQ(readDouble(at(driver, "Base/X"), &value, 0), ZK_OK);
        EXPECT_EQ(value, c.expected) << c.target << " " << c.expression;
    }
}

// Runs without the fixture: the library starts from a directory of description files. It must list
// the good ones by serial rather than by file name and report the broken one.
TEST(DeviceDirectoryTest, GoodFilesLoadBesideBrokenOnesInSerialOrder) {
    // The process id keeps concurrent runs from sharing one directory.
    auto dir = std::filesystem::temp_directory_path() / ("zkdm-dir-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto write = [&](const char* file, const std::string& xml) {
        std::ofstream(dir / file) << xml;
    };
    write("a.xml", "<device serial=\"Z-9\" product=\"P\"/>");
    write("b.xml", "<device serial=\"A-1\" product=\"P\"/>");
    write("c.xml", "<device serial=\"broken\" product=\"P\">");
    // Only the .xml files are expected to load: the serials checked below leave out the one in
    // d.txt.
    write("d.txt", "<device serial=\"ignored\" product=\"P\"/>");
    setenv("ZKDM_DEVICE_DIR", dir.c_str(), 1);
    // With built-in cameras off, the two good files are the only devices, so the serial list can
    // be compared whole.
    setenv("ZKDM_BUILTIN_DEVICES", "0", 1);
    zkHandle devices = ZK_INVALID_HANDLE;
    ASSERT_EQ(DMR_Init(&devices), ZK_OK);

    std::vector<std::string> serials;
    zkHandle device = ZK_INVALID_HANDLE;
    // Walks the matches of "*" by index until findDevice stops returning ZK_OK.
    for (uint32_t i = 0; findDevice(&device, ZK_DEVICE_BY_SERIAL, "*", i, '*') == ZK_OK; ++i) {
        zkHandle serial = ZK_INVALID_HANDLE;
        findComponent(device, "Serial", &serial, ZK_SEARCH_BELOW, 1);
        char buffer[64];
        size_t size = sizeof buffer;
        ASSERT_EQ(readString(serial, buffer, &size, nullptr, 0), ZK_OK);
        serials.emplace_back(buffer);
    }
    // A-1 comes first although it is in b.xml, which was written after a.xml.
    EXPECT_EQ(serials, (std::vector<std::string>{"A-1", "Z-9"}));
    std::vector<std::string> errors = descriptionErrors();
    ASSERT_EQ(errors.size(), 1u);
    // The error names the file and the line of the malformed text.
    EXPECT_NE(errors[0].find("c.xml:1: malformed XML"), std::string::npos) << errors[0];

    // A file added later comes in with the rescan method; known serials are not doubled.
    write("e.xml", "<device serial=\"M-5\" product=\"P\"/>");
    zkHandle rescan = ZK_INVALID_HANDLE;
    ASSERT_EQ(
        findComponent(ZK_ROOT_LIST, "RescanDescriptions@i", &rescan, ZK_SEARCH_BELOW, INT_MAX),
        ZK_OK);
    int32_t added = 0;
    // The method takes no arguments, and its int result is the number of devices the rescan added.
    // That is one here: A-1 and Z-9 are already listed and c.xml still fails.
    ASSERT_EQ(callMethod(rescan, "", " ", &added), ZK_OK);
    EXPECT_EQ(added, 1);
    uint32_t count = 0;
    ASSERT_EQ(getDeviceCount(&count), ZK_OK);
    EXPECT_EQ(count, 3u);

    // There is no fixture TearDown here, so the library is closed by hand, and the directory is
    // removed only after closing.
    closeLibrary();
    unsetenv("ZKDM_DEVICE_DIR");
    std::filesystem::remove_all(dir);
}

} // namespace
