// The component tree: handle checks, walking lists, searching, change counters, rules
// between settings, the request list following "RequestCount", and methods.
#include "LibraryFixture.h"

namespace {

// Opens the fixture device and keeps base_ as the driver's "Base" list, against which every path
// in these tests is resolved.
class TreeTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        openFixture();
        base_ = at(driver_, "Base");
    }
    zkHandle base_ = ZK_INVALID_HANDLE;
};

// The construction check asks only whether a handle is well formed, while the existence check also
// needs a component behind it. The end handles that getFirstChild gives for an empty list and
// getNextSibling gives after the last entry pass the first check and fail the second, and that is
// how walks end.
TEST_F(TreeTest, HandleChecksTellWellFormedFromExisting) {
    zkHandle emptyFirst = ZK_INVALID_HANDLE;
    ASSERT_EQ(getFirstChild(at(base_, "Sub/Empty"), &emptyFirst), ZK_OK);
    zkHandle afterLast = ZK_INVALID_HANDLE;
    // Broken@i is the last entry of Base, so its next sibling is the end handle.
    ASSERT_EQ(getNextSibling(at(base_, "Broken@i"), &afterLast), ZK_OK);
    struct Case {
        const char* what;
        zkHandle handle;
        zkResult construction;
        zkResult existence;
    } cases[] = {
        {"invalid", ZK_INVALID_HANDLE, PH_COMPONENT_ID_INVALID, PH_COMPONENT_ID_INVALID},
        {"root", ZK_ROOT_LIST, ZK_OK, ZK_OK},
        {"device list", devices_, ZK_OK, ZK_OK},
        {"property", at(base_, "Gain"), ZK_OK, ZK_OK},
        {"first child of an empty list", emptyFirst, ZK_OK, PH_COMPONENT_ID_INVALID},
        {"after the last entry", afterLast, ZK_OK, PH_COMPONENT_ID_INVALID},
        {"unknown segment", 0x7fff0000, PH_COMPONENT_ID_INVALID, PH_COMPONENT_ID_INVALID},
    };
    // Each case runs both modes on the same handle, so the table records where the two checks part
    // ways.
    for (const Case& c : cases) {
        EXPECT_EQ(checkHandle(c.handle, ZK_CHECK_CONSTRUCTION), c.construction) << c.what;
        EXPECT_EQ(checkHandle(c.handle, ZK_CHECK_EXISTENCE), c.existence) << c.what;
    }
    int32_t type = 0;
    // A handle that passes only the construction check is still refused by getType.
    EXPECT_EQ(getType(emptyFirst, &type), PH_COMPONENT_ID_INVALID);
    // A check mode other than the two named ones is an input error, not a handle error.
    EXPECT_EQ(checkHandle(0, 3), PH_INVALID_INPUT_PARAMETER);
}

TEST_F(TreeTest, ListsAreWalkedInOrderWithTypesAndFlags) {
    std::vector<std::string> names;
    zkHandle h = ZK_INVALID_HANDLE;
    ASSERT_EQ(getFirstChild(at(base_, "Sub"), &h), ZK_OK);
    // getNextSibling returns ZK_OK even past the last entry, so the walk ends on the existence
    // check, not on a result code.
    while (checkHandle(h, ZK_CHECK_EXISTENCE) == ZK_OK) {
        names.push_back(name(h));
        ASSERT_EQ(getNextSibling(h, &h), ZK_OK);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Deeper", "Empty"}));
    EXPECT_EQ(size(base_), 18u);

    struct Case {
        const char* path;
        int32_t type;
        int32_t flags;
    } cases[] = {
        {"Gain", ZK_CT_PROP_INT, ZK_CF_READ | ZK_CF_WRITE},
        {"Big", ZK_CT_PROP_INT64, ZK_CF_READ | ZK_CF_WRITE},
        {"Exposure", ZK_CT_PROP_FLOAT, ZK_CF_READ | ZK_CF_WRITE},
        {"Label", ZK_CT_PROP_STRING, ZK_CF_READ | ZK_CF_WRITE},
        {"ReadOnly", ZK_CT_PROP_INT, ZK_CF_READ},
        {"Fixed3", ZK_CT_PROP_INT,
         ZK_CF_READ | ZK_CF_WRITE | ZK_CF_FIXED_SIZE | ZK_CF_SHOULD_BE_DISPLAYED_AS_LIST},
        {"Sub", ZK_CT_LIST, ZK_CF_READ},
        {"Sum@iif", ZK_CT_METHOD, ZK_CF_READ},
    };
    // Every case reads both the type and the flags of one component; Fixed3 shows that several
    // flags combine in one value, and lists and methods report read-only.
    for (const Case& c : cases) {
        int32_t type = 0;
        int32_t flags = 0;
        zkHandle component = at(base_, c.path);
        ASSERT_EQ(getType(component, &type), ZK_OK) << c.path;
        ASSERT_EQ(getFlags(component, &flags), ZK_OK) << c.path;
        EXPECT_EQ(type, c.type) << c.path;
        EXPECT_EQ(flags, c.flags) << c.path;
    }
    uint32_t n = 0;
    // Calls that need a list refuse a property with PH_NOT_A_LIST rather than giving an empty
    // answer.
    EXPECT_EQ(getListSize(at(base_, "Gain"), &n), PH_NOT_A_LIST);
    EXPECT_EQ(getFirstChild(at(base_, "Gain"), &h), PH_NOT_A_LIST);

    char* content = nullptr;
    // getStringParameter passes the text to copyForTest, and the copy it returns is released with
    // std::free below.
    ASSERT_EQ(getStringParameter(at(base_, "Sub"), ZK_SP_LIST_CONTENT, &content, copyForTest, 0, 0),
              ZK_OK);
    EXPECT_STREQ(content, "<color>rred") << "the colour tag is passed on";
    std::free(content);
    ASSERT_EQ(getStringParameter(at(base_, "Sum@iif"), ZK_SP_METHOD_SIGNATURE, &content,
                                 copyForTest, 0, 0),
              ZK_OK);
    EXPECT_STREQ(content, "iif");
    std::free(content);
    // The method signature exists only on methods; asking a property for it gives PH_NOT_A_METHOD.
    EXPECT_EQ(
        getStringParameter(at(base_, "Gain"), ZK_SP_METHOD_SIGNATURE, &content, copyForTest, 0, 0),
        PH_NOT_A_METHOD);
    EXPECT_EQ(getStringParameter(at(base_, "Gain"), ZK_SP_DOC, &content, copyForTest, 7, 0),
              PH_UNSUPPORTED_PARAMETER);
}

// The depth counts levels below the base: depth 1 covers only the base's own entries, so
// Sub/Deeper/Gain, one list further down, needs depth 2. A name that is absent gives ZK_OK with
// ZK_INVALID_HANDLE. ZK_SEARCH_BIND_LIST instead treats the name as a path, which must end on a
// list. Only a bad base or an unknown mode is an error.
TEST_F(TreeTest, SearchFindsTheShallowestMatchWithinTheDepth) {
    zkHandle sub = at(base_, "Sub");
    zkHandle deeperGain = at(base_, "Sub/Deeper/Gain");
    struct Case {
        const char* what;
        zkHandle base;
        const char* name;
        int32_t mode;
        int32_t depth;
        zkResult result;
        zkHandle expected;
    } cases[] = {
        {"shallowest wins", driver_, "Gain", ZK_SEARCH_BELOW, INT_MAX, ZK_OK, at(base_, "Gain")},
        {"below a sub-list", sub, "Gain", ZK_SEARCH_BELOW, INT_MAX, ZK_OK, deeperGain},
        {"depth 1 is the base's entries", sub, "Gain", ZK_SEARCH_BELOW, 1, ZK_OK,
         ZK_INVALID_HANDLE},
        {"depth 2 reaches one level down", sub, "Gain", ZK_SEARCH_BELOW, 2, ZK_OK, deeperGain},
        {"absent is no error", base_, "Nope", ZK_SEARCH_BELOW, INT_MAX, ZK_OK, ZK_INVALID_HANDLE},
        {"not below the base", at(base_, "Sub/Deeper"), "Mode", ZK_SEARCH_BELOW, INT_MAX, ZK_OK,
         ZK_INVALID_HANDLE},
        {"options from the root", ZK_ROOT_LIST, "voZeviri", ZK_SEARCH_BELOW, INT_MAX, ZK_OK,
         at(ZK_ROOT_LIST, "voZeviri")},
        {"the device entry from the root", ZK_ROOT_LIST, "FIX0001", ZK_SEARCH_BELOW, 2, ZK_OK,
         device_},
        {"sub-list path", base_, "Sub/Deeper", ZK_SEARCH_BIND_LIST, 0, ZK_OK,
         at(base_, "Sub/Deeper")},
        {"missing path", base_, "Sub/Nope", ZK_SEARCH_BIND_LIST, 0, PH_COMPONENT_NOT_FOUND,
         ZK_INVALID_HANDLE},
        {"path to a property", base_, "Gain", ZK_SEARCH_BIND_LIST, 0, PH_NOT_A_LIST,
         ZK_INVALID_HANDLE},
        {"base is no list", at(base_, "Gain"), "X", ZK_SEARCH_BELOW, 1, PH_NOT_A_LIST,
         ZK_INVALID_HANDLE},
        {"unknown mode", base_, "Gain", 5, 1, PH_UNSUPPORTED_PARAMETER, ZK_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        // found starts at a value no case expects, so each case, errors included, must overwrite
        // it; on refusal it becomes ZK_INVALID_HANDLE.
        zkHandle found = 12345;
        EXPECT_EQ(findComponent(c.base, c.name, &found, c.mode, c.depth), c.result) << c.what;
        EXPECT_EQ(found, c.expected) << c.what;
    }
}

// A name that many lists share: the shallowest below the base wins, among equals the first
// created, also for bases of other segments and for request entries made after the rest.
TEST_F(LibraryTest, SearchAmongSharedNames) {
    const zkHandle device = addDevice(fixtureFile("SharedNames.xml").c_str());
    zkHandle driver = ZK_INVALID_HANDLE;
    ASSERT_EQ(openDevice(device, &driver), ZK_OK);
    const zkHandle requestCount = at(driver, "System/RequestCount");
    // Growing RequestCount to 4 creates Entry 3 after the rest of the tree, so the cases below
    // also cover entries made last.
    ASSERT_EQ(writeString(requestCount, "4", 0), ZK_OK);
    const zkHandle entry3 = at(driver, "Requests/Entry 3");
    ASSERT_NE(entry3, ZK_INVALID_HANDLE);
    struct Case {
        const char* base;
        const char* name;
        int32_t depth;
        const char* expected; // path below the driver, "" for none
    } cases[] = {
        {"", "Gain", INT_MAX, "Other/Gain"},
        {"Base", "Gain", INT_MAX, "Base/A/Gain"},
        {"Base", "Gain", 2, "Base/A/Gain"},
        {"Base", "Gain", 1, ""},
        {"Base/B", "Gain", INT_MAX, "Base/B/Inner/Gain"},
        {"Base/B", "Gain", 1, ""},
        {"Base/A/Inner", "Only", INT_MAX, ""},
        {"Requests", "Result", INT_MAX, "Requests/Entry 0/Result"},
        {"Requests/Entry 3", "Result", INT_MAX, "Requests/Entry 3/Result"},
        {"Requests/Entry 3", "Width", 2, "Requests/Entry 3/Image/Width"},
    };
    // From the driver, Other/Gain lies two levels down and Base/A/Gain three, so Other/Gain wins.
    // From Base at depth 1, no Gain is a direct entry, so nothing is found.
    for (const Case& c : cases) {
        // An empty base path stands for the driver itself.
        const zkHandle base = *c.base == '\0' ? driver : at(driver, c.base);
        zkHandle found = 12345;
        EXPECT_EQ(findComponent(base, c.name, &found, ZK_SEARCH_BELOW, c.depth), ZK_OK);
        // An empty expected path stands for no match, so the search must return ZK_INVALID_HANDLE.
        const zkHandle expected = *c.expected == '\0' ? ZK_INVALID_HANDLE : at(driver, c.expected);
        EXPECT_EQ(found, expected) << c.base << " " << c.name << " " << c.depth;
    }
    zkHandle found = 12345;
    ASSERT_EQ(findComponent(ZK_ROOT_LIST, "Gain", &found, ZK_SEARCH_BELOW, INT_MAX), ZK_OK);
    EXPECT_EQ(found, at(driver, "Other/Gain")) << "from the root";
    // Depth 2 from the device list reaches one device's own entries, where Serial sits.
    ASSERT_EQ(findComponent(devices_, "Serial", &found, ZK_SEARCH_BELOW, 2), ZK_OK);
    EXPECT_EQ(found, at(device, "Serial")) << "from the device list";
    // Shrinking RequestCount to 2 removes Entry 3 from searches, and growing it back makes the
    // search return the very handle taken before.
    ASSERT_EQ(writeString(requestCount, "2", 0), ZK_OK);
    ASSERT_EQ(findComponent(driver, "Entry 3", &found, ZK_SEARCH_BELOW, INT_MAX), ZK_OK);
    EXPECT_EQ(found, ZK_INVALID_HANDLE) << "a removed entry";
    ASSERT_EQ(writeString(requestCount, "4", 0), ZK_OK);
    ASSERT_EQ(findComponent(driver, "Entry 3", &found, ZK_SEARCH_BELOW, INT_MAX), ZK_OK);
    EXPECT_EQ(found, entry3) << "an entry back again";
    // Once the driver is closed, none of its components can be found, even from the root.
    ASSERT_EQ(closeDevice(driver, device), ZK_OK);
    ASSERT_EQ(findComponent(ZK_ROOT_LIST, "Gain", &found, ZK_SEARCH_BELOW, INT_MAX), ZK_OK);
    EXPECT_EQ(found, ZK_INVALID_HANDLE) << "a closed driver tree";
}

// A write changes the counter of the property and of every list on its path up to the root, and no
// other counter: siblings, the device entry and the device list keep theirs. Counters are compared
// only for change, not by how much they move.
TEST_F(TreeTest, AWriteMovesTheCountersOfEveryListAbove) {
    zkHandle gain = at(base_, "Sub/Deeper/Gain");
    std::vector<zkHandle> above = {
        gain, at(base_, "Sub/Deeper"), at(base_, "Sub"), base_, driver_, ZK_ROOT_LIST};
    std::vector<zkHandle> beside = {at(base_, "Gain"), at(base_, "Sub/Empty"), device_, devices_};
    std::vector<int32_t> aboveBefore;
    std::vector<int32_t> besideBefore;
    for (zkHandle h : above) {
        aboveBefore.push_back(counter(h));
    }
    for (zkHandle h : beside) {
        besideBefore.push_back(counter(h));
    }
    // Attribute counters are kept apart from value counters, so a plain value write must leave
    // this one as it was.
    int32_t attributesBefore = attributeCounter(gain);
    ASSERT_EQ(writeString(gain, "5", 0), ZK_OK);
    for (size_t i = 0; i < above.size(); ++i) {
        EXPECT_NE(counter(above[i]), aboveBefore[i]) << name(above[i]);
    }
    for (size_t i = 0; i < beside.size(); ++i) {
        EXPECT_EQ(counter(beside[i]), besideBefore[i]) << name(beside[i]);
    }
    EXPECT_EQ(attributeCounter(gain), attributesBefore) << "a value is no attribute";
    EXPECT_NE(counter(ZK_ROOT_LIST), 0) << "counters never read 0";
}

// Setting BinningH to "2x" lowers Width's maximum from 640 to 320. That changes an attribute, so
// the attribute counter moves. The rule then clamps the value from 640 to 320, which moves the
// value counter as well, and 336 now lies above the limit.
TEST_F(TreeTest, ARuleMovesLimitsThroughTheAttributeCounter) {
    zkHandle width = at(base_, "Width");
    zkHandle binning = at(base_, "BinningH");
    int32_t attributes = attributeCounter(width);
    int32_t values = counter(width);
    int32_t max = 0;

    ASSERT_EQ(writeString(binning, "2x", 0), ZK_OK);
    ASSERT_EQ(readInt(width, &max, ZK_VAL_MAX), ZK_OK);
    EXPECT_EQ(max, 320);
    EXPECT_NE(attributeCounter(width), attributes);
    EXPECT_EQ(text(width), "320") << "the value follows the smaller limit";
    EXPECT_NE(counter(width), values);
    EXPECT_EQ(writeString(width, "336", 0), PH_VALUE_TOO_LARGE);

    // Setting binning back to "Off" restores the maximum of 640, but the clamped value of 320 is
    // not raised again.
    attributes = attributeCounter(width);
    ASSERT_EQ(writeString(binning, "Off", 0), ZK_OK);
    ASSERT_EQ(readInt(width, &max, ZK_VAL_MAX), ZK_OK);
    EXPECT_EQ(max, 640);
    EXPECT_NE(attributeCounter(width), attributes);
    EXPECT_EQ(text(width), "320") << "a larger limit leaves the value alone";
}

TEST_F(TreeTest, RequestCountResizesTheRequestList) {
    zkHandle requests = ZK_INVALID_HANDLE;
    zkHandle system = ZK_INVALID_HANDLE;
    // An empty name with a list type finds the driver's request list and its system settings,
    // which holds RequestCount.
    ASSERT_EQ(findDriverList(driver_, "", ZK_DLT_REQUEST, 0, &requests), ZK_OK);
    ASSERT_EQ(findDriverList(driver_, "", ZK_DLT_SYSTEM_SETTINGS, 0, &system), ZK_OK);
    zkHandle requestCount = at(system, "RequestCount");
    ASSERT_EQ(size(requests), 4u);
    zkHandle entry3 = at(requests, "Entry 3");

    int32_t listCounter = counter(requests);
    // Growing RequestCount to 6 adds Entry 4 and Entry 5, and the change of size moves the list's
    // counter.
    ASSERT_EQ(writeString(requestCount, "6", 0), ZK_OK);
    EXPECT_EQ(size(requests), 6u);
    EXPECT_NE(counter(requests), listCounter);
    zkHandle entry5 = ZK_INVALID_HANDLE;
    ASSERT_EQ(findComponent(requests, "Entry 5", &entry5, ZK_SEARCH_BIND_LIST, 0), ZK_OK);
    // Each new entry gets the full set of members, including the nested Info, ChunkData and Image
    // lists.
    for (const char* member :
         {"Result", "State", "Info/FrameID", "Info/Gain_dB", "Info/TimeStamp_us",
          "ChunkData/ChunkWidth", "Image/PixelFormat", "Image/Data", "Image/LinePitch",
          "Image/ChannelDesc", "Image/BayerMosaicParity"}) {
        EXPECT_NE(at(entry5, member), ZK_INVALID_HANDLE) << member;
    }

    // Shrinking to 2 keeps Entry 0 and Entry 1 only, so the handle of Entry 3 stops existing.
    // RequestToUse follows through a rule, so its maximum becomes 1.
    ASSERT_EQ(writeString(requestCount, "2", 0), ZK_OK);
    EXPECT_EQ(size(requests), 2u);
    EXPECT_EQ(checkHandle(entry3, ZK_CHECK_EXISTENCE), PH_COMPONENT_ID_INVALID);
    int32_t max = 0;
    ASSERT_EQ(readInt(at(driver_, "ImageRequestControls/Base/RequestToUse"), &max, ZK_VAL_MAX),
              ZK_OK);
    EXPECT_EQ(max, 1) << "a request number beyond the list cannot be chosen";

    // An entry that comes back keeps its old handle. 0 is below the count's minimum and 17 above
    // its maximum, so both writes are refused.
    ASSERT_EQ(writeString(requestCount, "4", 0), ZK_OK);
    EXPECT_EQ(at(requests, "Entry 3"), entry3) << "an entry keeps its handle when it comes back";
    EXPECT_EQ(writeString(requestCount, "0", 0), PH_VALUE_TOO_SMALL);
    EXPECT_EQ(writeString(requestCount, "17", 0), PH_VALUE_TOO_LARGE);
}

// Arguments are split at the delimiters, and repeats, leading and trailing runs are skipped, so "
// 1   2  " with nullptr gives two values. Sum@iif takes a fraction only in its second argument: 3
// and 2.5 give 5, while 1.5 in the first place is refused like a word. The count of arguments is
// checked separately, and Broken@i fails with DEV_UNKNOWN_ERROR.
TEST_F(TreeTest, MethodsParseTheirArgumentsAndAct) {
    struct Case {
        const char* method;
        const char* arguments;
        const char* delimiters;
        zkResult result;
        int32_t value;
    } cases[] = {
        {"Sum@iif", "3 2.5", " ", ZK_OK, 5},
        {"Sum@iif", "1,2", ",", ZK_OK, 3},
        {"Sum@iif", "  1   2  ", nullptr, ZK_OK, 3},
        {"Sum@iif", "3", " ", PH_WRONG_PARAM_COUNT, 0},
        {"Sum@iif", "1.5 2", " ", PH_INVALID_PARAMETER_LIST, 0},
        {"Sum@iif", "x 2", " ", PH_INVALID_PARAMETER_LIST, 0},
        {"Reset@v", "", " ", ZK_OK, 0},
        {"Reset@v", "1", " ", PH_WRONG_PARAM_COUNT, 0},
        {"Broken@i", "", " ", DEV_UNKNOWN_ERROR, 0},
    };
    for (const Case& c : cases) {
        int32_t value = 0;
        EXPECT_EQ(callMethod(at(base_, c.method), c.arguments, c.delimiters, &value), c.result)
            << c.method << "(" << c.arguments << ")";
        EXPECT_EQ(value, c.value) << c.method << "(" << c.arguments << ")";
    }
    int32_t value = 0;
    EXPECT_EQ(callMethod(at(base_, "Gain"), "", " ", &value), PH_NOT_A_METHOD);

    // Assign writes all arguments or none; its rules run as for any write.
    zkHandle assign = at(base_, "Assign@iii");
    // 21 is off Gain's grid of step 5, so the whole call is refused, and Width stays 640 although
    // 320 alone would have been accepted.
    EXPECT_EQ(callMethod(assign, "21 320", " ", &value), PH_INVALID_VALUE);
    EXPECT_EQ(text(at(base_, "Gain")), "10");
    EXPECT_EQ(text(at(base_, "Width")), "640");
    EXPECT_EQ(callMethod(assign, "20 320", " ", &value), ZK_OK);
    EXPECT_EQ(text(at(base_, "Gain")), "20");
    EXPECT_EQ(text(at(base_, "Width")), "320");

    // Reset@v restores the defaults of everything below Base, so Gain and Width return to their
    // defaults and Base reads as default again.
    EXPECT_EQ(callMethod(at(base_, "Reset@v"), "", " ", &value), ZK_OK);
    int32_t isDef = 0;
    ASSERT_EQ(isDefault(base_, &isDef), ZK_OK);
    EXPECT_EQ(isDef, 1);
}

// Assign methods write their targets in order with the rules in between, as writeString
// would write each, and take the whole call back when one target is refused.
class AssignTest : public LibraryTest {
protected:
    // Uses its own device from AssignCam.xml, not the shared fixture.
    void SetUp() override {
        LibraryTest::SetUp();
        device_ = addDevice(fixtureFile("AssignCam.xml").c_str());
        ASSERT_EQ(openDevice(device_, &driver_), ZK_OK);
        base_ = at(driver_, "Base");
    }
    // Width, OffsetX, its maximum, ReadOnly, Mode and Exposure, and whether Exposure may be
    // written.
    std::string state() const {
        int32_t offsetMax = -1;
        int32_t flags = 0;
        EXPECT_EQ(readInt(at(base_, "OffsetX"), &offsetMax, ZK_VAL_MAX), ZK_OK);
        EXPECT_EQ(getFlags(at(base_, "Exposure"), &flags), ZK_OK);
        // The whole outcome is one string, "Width OffsetX/offset-maximum ReadOnly Mode Exposure
        // rw|ro", so each case checks everything with one comparison.
        return text(at(base_, "Width")) + " " + text(at(base_, "OffsetX")) + "/" +
               std::to_string(offsetMax) + " " + text(at(base_, "ReadOnly")) + " " +
               text(at(base_, "Mode")) + " " + text(at(base_, "Exposure")) +
               ((flags & ZK_CF_WRITE) != 0 ? " rw" : " ro");
    }
    zkHandle base_ = ZK_INVALID_HANDLE;
};

// At full width 1280 the offset's maximum is 0, and at width 640 it is 640. So SetRegion "640 320"
// succeeds, while SetOffsetThenWidth writes 320 into the offset while its maximum is still 0 and
// is refused with nothing changed. In the SetModeThenExposure cases, Mode 1 makes Exposure
// read-only before it is written, while Mode 0 leaves it writable.
TEST_F(AssignTest, TargetsAreWrittenInOrderAllOrNothing) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> before;
        const char* method;
        const char* arguments;
        zkResult result;
        const char* after;
    } cases[] = {
        // The offset fits the limit that the new width gives it.
        {{}, "SetRegion@iii", "640 320", ZK_OK, "640 320/640 3 Manual 5 rw"},
        {{}, "SetOffsetThenWidth@iii", "320 640", PH_VALUE_TOO_LARGE, "1280 0/0 3 Manual 5 rw"},
        {{},
         "SetRegionAndReadOnly@iiii",
         "640 320 7",
         PH_NO_WRITE_RIGHTS,
         "1280 0/0 3 Manual 5 rw"},
        // Full width clamps the offset through the rule; the refusal takes both back.
        {{{"Width", "640"}, {"OffsetX", "640"}},
         "SetRegionAndReadOnly@iiii",
         "1280 0 7",
         PH_NO_WRITE_RIGHTS,
         "640 640/640 3 Manual 5 rw"},
        // The first target makes the second read-only.
        {{}, "SetModeThenExposure@iii", "1 9", PH_NO_WRITE_RIGHTS, "1280 0/0 3 Manual 5 rw"},
        {{{"Mode", "Auto"}}, "SetModeThenExposure@iii", "0 9", ZK_OK, "1280 0/0 3 Manual 9 rw"},
    };
    for (const Case& c : cases) {
        // Each case starts from defaults and then applies its own writes, so no case sees what an
        // earlier one left behind.
        ASSERT_EQ(restoreDefault(base_), ZK_OK);
        for (const auto& [path, value] : c.before) {
            ASSERT_EQ(writeString(at(base_, path), value, 0), ZK_OK) << path;
        }
        int32_t result = -1;
        EXPECT_EQ(callMethod(at(base_, c.method), c.arguments, " ", &result), c.result)
            << c.method << "(" << c.arguments << ")";
        EXPECT_EQ(state(), c.after) << c.method << "(" << c.arguments << ")";
    }
}

} // namespace
