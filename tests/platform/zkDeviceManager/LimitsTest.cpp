// A device at the end of what it may hold: a segment that runs out of components, rules that
// set each other off without end, values that would outgrow the device. Each is refused with
// a code, and the device stays as it was.
#include "LibraryFixture.h"

#include <string>

namespace {

using LimitsTest = LibraryTest;

// A device whose list "L" holds `count` properties: together with its requests they fill
// most of the 65,535 components of its segment.
std::string crowdedDevice(int count) {
    std::string xml = "<device serial=\"CROWD\" product=\"P\" requestCount=\"256\" "
                      "maxRequestCount=\"256\"><driver><list name=\"L\">";
    for (int i = 0; i < count; ++i) {
        xml += "<int name=\"p" + std::to_string(i) + "\"/>";
    }
    return xml + "</list></driver></device>";
}

// While S is 0 every value is 0. Once S is 1, P is read by k rules setting Qi = P + 1 and
// each Qi by a rule setting P = Qi + 1: every round runs k times as many rules as the last.
std::string feedback(int k) {
    std::string members = "<int name=\"S\" value=\"0\" flags=\"writable\"/><int name=\"P\"/>";
    std::string rules;
    for (int i = 0; i < k; ++i) {
        const std::string q = "Q" + std::to_string(i);
        members += "<int name=\"" + q + "\"/>";
        rules += "<rule target=\"" + q +
                 "\" value=\"{S} * ({P} + 1)\"/><rule target=\"P\" "
                 "value=\"{S} * ({" +
                 q + "} + 1)\"/>";
    }
    return "<device serial=\"LOOP\" product=\"P\"><driver>" + members +
           "<method name=\"Set@ii\" action=\"assign\" targets=\"S\"/>" + rules +
           "</driver></device>";
}

TEST_F(LimitsTest, RunningOutOfComponentsRefusesTheOpenAndKeepsTheDevice) {
    // With 60,023 properties the segment holds exactly 103 request entries; with fewer, the
    // 104th is begun and cut short inside its "Info" or its "Image" list.
    for (int count : {60023, 60013, 59983}) {
        SCOPED_TRACE(count);
        const std::string xml = crowdedDevice(count);
        const zkHandle device = addDevice(xml.c_str());
        zkHandle driver = 5;
        EXPECT_EQ(openDevice(device, &driver), DEV_OUT_OF_MEMORY);
        EXPECT_EQ(driver, ZK_INVALID_HANDLE);
        ASSERT_EQ(queryDriverHandle(device, &driver), ZK_OK);
        EXPECT_EQ(driver, ZK_INVALID_HANDLE) << "the device stays closed";
        EXPECT_EQ(openDevice(device, &driver), DEV_OUT_OF_MEMORY) << "and refuses again";

        ASSERT_EQ(writeString(at(device, "DefaultRequestCount"), "16", 0), ZK_OK);
        ASSERT_EQ(openDevice(device, &driver), ZK_OK);
        zkHandle requests = ZK_INVALID_HANDLE;
        ASSERT_EQ(findDriverList(driver, "", ZK_DLT_REQUEST, 0, &requests), ZK_OK);
        EXPECT_EQ(size(requests), 16u);
        EXPECT_NE(at(requests, "Entry 15/Image/BayerMosaicParity"), ZK_INVALID_HANDLE);
        const zkHandle requestCount = at(driver, "System/RequestCount");
        EXPECT_EQ(writeString(requestCount, "256", 0), DEV_OUT_OF_MEMORY);
        EXPECT_EQ(text(requestCount), "16");
        EXPECT_EQ(size(requests), 16u);
        closeLibrary();
        ASSERT_EQ(DMR_Init(&devices_), ZK_OK);
    }
}

TEST_F(LimitsTest, RulesThatDoNotSettleRefuseTheChangeAndTakeItBack) {
    const std::string xml = feedback(8);
    const zkHandle device = addDevice(xml.c_str());
    zkHandle driver = ZK_INVALID_HANDLE;
    ASSERT_EQ(openDevice(device, &driver), ZK_OK) << "while S is 0 the rules rest";
    const zkHandle s = at(driver, "S");
    const zkHandle q3 = at(driver, "Q3");
    const int32_t before = counter(s);
    struct Change {
        const char* what;
        zkResult (*make)(zkHandle driver, zkHandle s);
    } changes[] = {{"write", [](zkHandle, zkHandle p) { return writeString(p, "1", 0); }},
                   {"method", [](zkHandle driver, zkHandle) {
                        int32_t result = 0;
                        return callMethod(at(driver, "Set@ii"), "1", " ", &result);
                    }}};
    for (const Change& change : changes) {
        EXPECT_EQ(change.make(driver, s), PH_VALIDATION_FAILED) << change.what;
        EXPECT_EQ(text(s), "0") << change.what;
        EXPECT_EQ(text(at(driver, "P")), "0") << change.what;
        EXPECT_EQ(text(q3), "0") << change.what;
    }
    EXPECT_NE(counter(s), before) << "readers learn that the value was put back";

    // A rule chain that settles changes as usual.
    const std::string small = "<device serial=\"CHAIN\" product=\"P\"><driver>"
                              "<int name=\"A\" value=\"1\" flags=\"writable\"/><int name=\"B\"/>"
                              "<int name=\"C\"/><rule target=\"B\" value=\"{A} * 2\"/>"
                              "<rule target=\"C\" value=\"{B} + {A}\"/></driver></device>";
    zkHandle chain = ZK_INVALID_HANDLE;
    ASSERT_EQ(openDevice(addDevice(small.c_str()), &chain), ZK_OK);
    ASSERT_EQ(writeString(at(chain, "A"), "5", 0), ZK_OK);
    EXPECT_EQ(text(at(chain, "C")), "15");
}

TEST_F(LimitsTest, WritesCannotGrowADevicePastItsTextBudget) {
    // 12 MiB of text as described; the device may hold 16 MiB in all.
    std::string xml = "<device serial=\"BIG\" product=\"P\"><driver>";
    for (int i = 0; i < 3; ++i) {
        xml += "<string name=\"T" + std::to_string(i) + "\" repeat=\"4096\">" +
               std::string(1024, 'a') + "</string>";
    }
    xml += "<string name=\"W\" flags=\"writable\"/></driver></device>";
    zkHandle driver = ZK_INVALID_HANDLE;
    ASSERT_EQ(openDevice(addDevice(xml.c_str()), &driver), ZK_OK);
    const zkHandle w = at(driver, "W");
    EXPECT_EQ(writeString(w, std::string(4u << 20, 'b').c_str(), 0), DEV_OUT_OF_MEMORY);
    EXPECT_EQ(text(w), "");
    EXPECT_EQ(writeString(w, std::string(2u << 20, 'b').c_str(), 0), ZK_OK);
    EXPECT_EQ(writeString(w, std::string(2u << 20, 'c').c_str(), 1), DEV_OUT_OF_MEMORY)
        << "nor by adding values";
    EXPECT_EQ(writeString(w, "short", 0), ZK_OK) << "shrinking is always allowed";
}

} // namespace
