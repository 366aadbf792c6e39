// Values as text: reading per type and constant, writing with parsing, dictionaries,
// several values in one call, every refusal code, caller formats and buffer growth.
#include "LibraryFixture.h"

namespace {

// Opens the shared fixture and keeps base_ as the driver's "Base" list.
class ValueTextTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        openFixture();
        base_ = at(driver_, "Base");
    }
    zkHandle base_ = ZK_INVALID_HANDLE;
};

// The constant indexes ZK_VAL_MAX, ZK_VAL_MIN and ZK_VAL_STEP read the limits instead of a value.
// A property with a dictionary reads as the text for its value, so Mode reads "On" and Big reads
// "Five G", while Counter has no dictionary and prints its number.
TEST_F(ValueTextTest, ReadsEveryTypeAndConstantAsText) {
    struct Case {
        const char* path;
        int32_t index;
        const char* expected;
    } cases[] = {
        {"Gain", 0, "10"},
        {"Gain", ZK_VAL_MAX, "255"},
        {"Gain", ZK_VAL_MIN, "0"},
        {"Gain", ZK_VAL_STEP, "5"},
        {"Mode", 0, "On"},
        {"Big", 0, "Five G"},
        {"Counter", 0, "9000000000"},
        {"Exposure", 0, "1.5"},
        {"Exposure", ZK_VAL_MIN, "0.5"},
        {"Gamma", 0, "Linear"},
        {"Label", 0, "hello"},
        {"Fixed3", 2, "3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(at(base_, c.path), c.index), c.expected) << c.path << " at " << c.index;
    }
    // Constants that are not defined and indexes past the values are refused.
    size_t size = 64;
    char buffer[64];
    // Exposure defines no step, so the step index is out of bounds like a plain index past the
    // end; Fixed3 holds values only at 0 to 2.
    EXPECT_EQ(readString(at(base_, "Exposure"), buffer, &size, nullptr, ZK_VAL_STEP),
              PH_VALUE_INDEX_OUT_OF_BOUNDS);
    EXPECT_EQ(readString(at(base_, "Fixed3"), buffer, &size, nullptr, 3),
              PH_VALUE_INDEX_OUT_OF_BOUNDS);
    int32_t i = 0;
    double d = 0;
    // Reading Big as 32 bits is a type refusal, while index 1 is refused for bounds because Big
    // holds one value. readDouble widens an integer, so Gain's maximum comes back as 255.0.
    EXPECT_EQ(readInt(at(base_, "Big"), &i, 0), PH_INVALID_VALUE_TYPE)
        << "5000000000 does not fit 32 bits";
    EXPECT_EQ(readInt(at(base_, "Big"), &i, 1), PH_VALUE_INDEX_OUT_OF_BOUNDS);
    EXPECT_EQ(readInt(at(base_, "Label"), &i, 0), PH_INVALID_VALUE_TYPE);
    EXPECT_EQ(readDouble(at(base_, "Gain"), &d, ZK_VAL_MAX), ZK_OK);
    EXPECT_EQ(d, 255.0);
    EXPECT_EQ(readInt(base_, &i, 0), PH_NOT_A_PROPERTY);
}

// Gain runs from 0 to 255 in steps of 5, so "12" is off the grid and "0x1e" is read as 30. Where a
// dictionary exists, its texts and their values are both accepted: "7" becomes "Auto Mode", while
// "2" and Big's "3" are not in a dictionary. Counter takes the largest 64-bit value, and one more
// overflows. Fixed3 refuses a fourth value and index 3, because either would change its size, and
// index 4 lies past that.
TEST_F(ValueTextTest, WritesParseEachTypeAndRefuseWithTheRightCode) {
    struct Case {
        const char* path;
        const char* written;
        int32_t index;
        zkResult result;
        const char* valuesAfter;
    } cases[] = {
        {"Gain", "20", 0, ZK_OK, "20"},
        {"Gain", "0x1e", 0, ZK_OK, "30"},
        {"Gain", "256", 0, PH_VALUE_TOO_LARGE, "10"},
        {"Gain", "-5", 0, PH_VALUE_TOO_SMALL, "10"},
        {"Gain", "12", 0, PH_INVALID_VALUE, "10"},
        {"Gain", "abc", 0, PH_INVALID_VALUE, "10"},
        {"Gain", "", 0, PH_INVALID_VALUE, "10"},
        {"Gain", "20", ZK_VAL_MAX, PH_VALUE_INDEX_OUT_OF_BOUNDS, "10"},
        {"Mode", "Off", 0, ZK_OK, "Off"},
        {"Mode", "Auto Mode", 0, ZK_OK, "Auto Mode"},
        {"Mode", "7", 0, ZK_OK, "Auto Mode"},
        {"Mode", "2", 0, PH_INVALID_VALUE, "On"},
        {"ReadOnly", "4", 0, PH_NO_WRITE_RIGHTS, "3"},
        {"Big", "One", 0, ZK_OK, "One"},
        {"Big", "3", 0, PH_INVALID_VALUE, "Five G"},
        {"Counter", "9223372036854775807", 0, ZK_OK, "9223372036854775807"},
        {"Counter", "9223372036854775808", 0, PH_INVALID_VALUE, "9000000000"},
        {"Counter", "-1", 0, PH_VALUE_TOO_SMALL, "9000000000"},
        {"Exposure", "2.25", 0, ZK_OK, "2.25"},
        {"Exposure", "1e3", 0, PH_VALUE_TOO_LARGE, "1.5"},
        {"Exposure", "0.1", 0, PH_VALUE_TOO_SMALL, "1.5"},
        {"Exposure", "nan", 0, PH_INVALID_VALUE, "1.5"},
        // One sign at most, then a number; a leading '+' and an exponent are part of one.
        {"Gain", "+20", 0, ZK_OK, "20"},
        {"Gain", "+-5", 0, PH_INVALID_VALUE, "10"},
        {"Exposure", "+2.5e1", 0, ZK_OK, "25"},
        {"Exposure", "+-2", 0, PH_INVALID_VALUE, "1.5"},
        {"Exposure", "-+2", 0, PH_INVALID_VALUE, "1.5"},
        {"Exposure", "--2", 0, PH_INVALID_VALUE, "1.5"},
        {"Exposure", "2e", 0, PH_INVALID_VALUE, "1.5"},
        {"Exposure", "+", 0, PH_INVALID_VALUE, "1.5"},
        {"Gamma", "0.45", 0, ZK_OK, "Video"},
        {"Gamma", "2", 0, PH_INVALID_VALUE, "Linear"},
        {"Label", "two words", 0, ZK_OK, "two words"},
        {"Grow", "2147483648", 0, PH_INVALID_VALUE, "1"},
        // Several values in one call, from the index on; fixed sizes stay fixed.
        {"Fixed3", "4 5 6", 0, ZK_OK, "4, 5, 6"},
        {"Fixed3", "7  8", 1, ZK_OK, "1, 7, 8"},
        {"Fixed3", "1 2 3 4", 0, PH_NO_MODIFY_SIZE_RIGHTS, "1, 2, 3"},
        {"Fixed3", "1", 3, PH_NO_MODIFY_SIZE_RIGHTS, "1, 2, 3"},
        {"Fixed3", "1", 4, PH_VALUE_INDEX_OUT_OF_BOUNDS, "1, 2, 3"},
        {"Fixed3", "4 x 6", 0, PH_INVALID_VALUE, "1, 2, 3"},
        {"Fixed3", "4 10 6", 0, PH_VALUE_TOO_LARGE, "1, 2, 3"},
        {"Grow", "5 6 7", 0, ZK_OK, "5, 6, 7"},
    };
    // restoreDefault runs before each write, so a refused write must leave exactly the default
    // values listed.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " <- \"" + c.written + "\"");
        zkHandle h = at(base_, c.path);
        ASSERT_EQ(restoreDefault(base_), ZK_OK);
        int32_t before = counter(h);
        EXPECT_EQ(writeString(h, c.written, c.index), c.result);
        EXPECT_EQ(all(h), c.valuesAfter);
        // The counter moves if and only if the write succeeds, so a refused multi-value write must
        // change no value either.
        EXPECT_EQ(counter(h) != before, c.result == ZK_OK)
            << "only a successful write moves the counter";
    }
    EXPECT_EQ(writeString(base_, "1", 0), PH_NOT_A_PROPERTY);
    // A null text is an input error, not a parse refusal.
    EXPECT_EQ(writeString(at(base_, "Gain"), nullptr, 0), PH_INVALID_INPUT_PARAMETER);
}

// A property that may grow stops at the most values a description may give it, for texts as
// for numbers, so that settings files and callers cannot grow it without bound.
TEST_F(ValueTextTest, GrowingPropertiesStopAtTheValueLimit) {
    // The device comes from FullVectors.xml; index 65535 writes the 65536th value, and index 65536
    // would make a 65537th, which is refused.
    zkHandle driver = ZK_INVALID_HANDLE;
    ASSERT_EQ(openDevice(addDevice(fixtureFile("FullVectors.xml")), &driver), ZK_OK);
    for (const char* path : {"L/Texts", "L/Numbers"}) {
        const zkHandle h = at(driver, path);
        EXPECT_EQ(writeString(h, "2", 65535), ZK_OK) << path;
        EXPECT_EQ(writeString(h, "2", 65536), PH_NO_MODIFY_SIZE_RIGHTS) << path;
        int32_t count = 0;
        ASSERT_EQ(getValueCount(h, &count), ZK_OK);
        EXPECT_EQ(count, 65536) << path;
    }
}

// Steps at the ends of the value ranges, where a value's distance from its minimum does not
// fit the type: neither the check of a write nor the clamping after a rule may overflow.
TEST_F(ValueTextTest, StepsHoldAtTheEndsOfTheValueRanges) {
    // For 3999999999999999192, the distance from the minimum is 13223372036854775000, above the
    // largest int64 of 9223372036854775807. This is the overflow case the test is about.
    zkHandle driver = ZK_INVALID_HANDLE;
    ASSERT_EQ(openDevice(addDevice(fixtureFile("WideSteps.xml").c_str()), &driver), ZK_OK);
    const zkHandle wide = at(driver, "Base/Wide");
    // The grid of 1000 from -9223372036854775808 holds the values that end in 192 or -808.
    struct Case {
        // Each written text is checked only for its result code, on the Wide property.
        const char* written;
        zkResult result;
    } cases[] = {
        {"192", ZK_OK},
        {"808", PH_INVALID_VALUE},
        {"5", PH_INVALID_VALUE},
        {"-808", ZK_OK},
        {"-9223372036854775808", ZK_OK},
        {"3999999999999999193", PH_INVALID_VALUE},
        {"4000000000000000192", PH_VALUE_TOO_LARGE},
        {"3999999999999999192", ZK_OK},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(writeString(wide, c.written, 0), c.result) << c.written;
    }
    // A smaller maximum moves the value down onto the grid.
    ASSERT_EQ(writeString(at(driver, "Base/WideCap"), "500", 0), ZK_OK);
    // After the maximum drops to 500, the value moves to the largest grid point not above it,
    // which is 192.
    EXPECT_EQ(text(wide), "192");
    // A double's grid between limits this far apart is finer than doubles: the value stays.
    EXPECT_EQ(text(at(driver, "Base/Span")), "1e+308");
}

// A caller format needs exactly one conversion that fits the value's type: Mode takes both %s and
// %d, but Exposure and Label refuse %d. Formats are refused with PH_INVALID_INPUT_PARAMETER when
// they have no conversion, several conversions, %n in any length, a width or precision taken from
// arguments, the # flag, a huge width, or only %%. Literal text and %% around one conversion are
// allowed.
TEST_F(ValueTextTest, CallerFormatsAreCheckedBeforeUse) {
    struct Case {
        const char* path;
        const char* format;
        const char* expected; // nullptr: refused
    } cases[] = {
        {"Gain", "%d", "10"},
        {"Gain", "%05d", "00010"},
        {"Gain", "%x", "a"},
        {"Gain", "%ld", "10"},
        {"Gain", "Gain=%d dB", "Gain=10 dB"},
        {"Gain", "100%% %d", "100% 10"},
        {"Mode", "%s", "On"},
        {"Mode", "%d", "1"},
        {"Big", "%lld", "5000000000"},
        {"Exposure", "%.3f", "1.500"},
        {"Exposure", "%10.1e|", "   1.5e+00|"},
        {"Label", "[%-7s]", "[hello  ]"},
        {"Exposure", "%d", nullptr},
        {"Label", "%d", nullptr},
        {"Gain", "%n", nullptr},
        {"Gain", "%s%s", nullptr},
        {"Gain", "%d %d", nullptr},
        {"Gain", "%*d", nullptr},
        {"Gain", "%.*d", nullptr},
        {"Gain", "%#d", nullptr},
        {"Gain", "%99999d", nullptr},
        {"Gain", "no conversion", nullptr},
        {"Gain", "%%d", nullptr},
        {"Gain", "%", nullptr},
        {"Gain", "%hhn", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " with \"" + c.format + "\"");
        char buffer[256];
        size_t size = sizeof buffer;
        zkResult r = readString(at(base_, c.path), buffer, &size, c.format, 0);
        if (c.expected == nullptr) {
            EXPECT_EQ(r, PH_INVALID_INPUT_PARAMETER);
        } else {
            ASSERT_EQ(r, ZK_OK);
            EXPECT_STREQ(buffer, c.expected);
        }
    }
    char buffer[256];
    size_t size = sizeof buffer;
    // Reading from index 1 with count INT_MAX gives the rest of the array, and an empty delimiter
    // still separates values with one blank. A %f format on integer values is refused.
    ASSERT_EQ(readStringArray(at(base_, "Fixed3"), buffer, &size, "<%d>", "", 1, INT_MAX, 0),
              ZK_OK);
    EXPECT_STREQ(buffer, "<2> <3>") << "no delimiter means one blank";
    EXPECT_EQ(readStringArray(at(base_, "Fixed3"), buffer, &size, "%f", ",", 0, 2, 0),
              PH_INVALID_INPUT_PARAMETER);
}

// Long holds 10000 characters, so the size needed, with the terminator, is 10001. A buffer that is
// too small is refused and size is set to that need.
TEST_F(ValueTextTest, TooSmallBuffersReportTheSizeNeeded) {
    zkHandle longText = at(base_, "Long");
    std::vector<char> buffer(8192);
    size_t size = buffer.size();
    ASSERT_EQ(readString(longText, buffer.data(), &size, nullptr, 0), PH_INPUT_BUFFER_TOO_SMALL);
    ASSERT_EQ(size, 10001u);
    buffer.resize(size);
    ASSERT_EQ(readString(longText, buffer.data(), &size, nullptr, 0), ZK_OK);
    EXPECT_EQ(std::strlen(buffer.data()), 10000u);

    // "1, 2, 3" is 7 characters plus the terminator, which makes 8.
    size = 5; // "1, 2, 3" needs 8 bytes
    ASSERT_EQ(
        readStringArray(at(base_, "Fixed3"), buffer.data(), &size, nullptr, ", ", 0, INT_MAX, 0),
        PH_INPUT_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, 8u);
    size = 0;
    // A null buffer with size 0 only asks for the length.
    EXPECT_EQ(readString(longText, nullptr, &size, nullptr, 0), PH_INPUT_BUFFER_TOO_SMALL)
        << "a size query";
    EXPECT_EQ(size, 10001u);

    // The copy callback always gets the whole text, however long.
    char* value = nullptr;
    // With a copy callback there is no caller buffer, so no length limit applies.
    ASSERT_EQ(getStringParameter(longText, ZK_SP_VALUE, &value, copyForTest, 0, 0), ZK_OK);
    EXPECT_EQ(std::strlen(value), 10000u);
    std::free(value);

    // Dictionary texts: every buffer must hold the longest text, else nothing is written.
    std::string longChoice(9000, 'x');
    // The second choice text is 9000 characters, more than the first buffer size of 8192 but
    // within 49152.
    std::string xml =
        std::string(R"(<device serial="DICT1" product="P"><driver><list name="Base">)") +
        R"(<int name="Choice" value="1" flags="writable"><choice text="short" value="1"/>)" +
        R"(<choice text=")" + longChoice + R"(" value="2"/></int></list></driver></device>)";
    zkHandle device = addDevice(xml.c_str());
    zkHandle driver = ZK_INVALID_HANDLE;
    ASSERT_EQ(openDevice(device, &driver), ZK_OK);
    zkHandle choice = at(driver, "Base/Choice");
    for (size_t bufferSize : {size_t{8192}, size_t{49152}}) {
        std::vector<std::vector<char>> texts(2, std::vector<char>(bufferSize, '\0'));
        char* pointers[2] = {texts[0].data(), texts[1].data()};
        int32_t values[2] = {0, 0};
        // The dictionary is written all or nothing: even "short" is not written while the long
        // text cannot fit, and values stays zero.
        zkResult r = getIntDictionary(choice, pointers, bufferSize, values, 2);
        if (bufferSize == 8192) {
            EXPECT_EQ(r, PH_INPUT_BUFFER_TOO_SMALL);
            EXPECT_EQ(values[0], 0) << "nothing written on failure";
        } else {
            ASSERT_EQ(r, ZK_OK);
            EXPECT_STREQ(pointers[0], "short");
            EXPECT_EQ(std::string(pointers[1]), longChoice);
            EXPECT_EQ(values[1], 2);
        }
    }
}

// Dictionaries come back in the order they are defined: for Mode, index 0 has value 0 and index 2
// is "Auto Mode" with value 7.
TEST_F(ValueTextTest, DictionariesComeInOrderWithTheirValueType) {
    constexpr size_t kSize = 64;
    std::vector<std::vector<char>> storage(3, std::vector<char>(kSize));
    char* texts[3] = {storage[0].data(), storage[1].data(), storage[2].data()};

    int32_t ints[3] = {};
    ASSERT_EQ(getIntDictionary(at(base_, "Mode"), texts, kSize, ints, 3), ZK_OK);
    EXPECT_STREQ(texts[2], "Auto Mode");
    EXPECT_EQ(ints[0], 0);
    EXPECT_EQ(ints[2], 7);

    int64_t wide[2] = {};
    ASSERT_EQ(getInt64Dictionary(at(base_, "Big"), texts, kSize, wide, 2), ZK_OK);
    EXPECT_STREQ(texts[0], "Five G");
    EXPECT_EQ(wide[0], 5000000000LL);

    double reals[2] = {};
    ASSERT_EQ(getDoubleDictionary(at(base_, "Gamma"), texts, kSize, reals, 2), ZK_OK);
    EXPECT_STREQ(texts[1], "Video");
    EXPECT_EQ(reals[1], 0.45);

    // The count must match the dictionary's size: Mode has three entries, so a count of 2 gives
    // PH_SIZE_MISMATCH. A property with no dictionary, like Gain, refuses every dictionary read
    // but reports a size of 0 below.
    struct Refusal {
        const char* path;
        int which; // 0 int, 1 int64, 2 double
        int32_t count;
        zkResult expected;
    } refusals[] = {
        {"Big", 0, 2, PH_INVALID_VALUE_TYPE},  // 5000000000 has no 32-bit form
        {"Mode", 2, 3, PH_INVALID_VALUE_TYPE}, // integers are no doubles
        {"Gamma", 1, 2, PH_INVALID_VALUE_TYPE}, {"Gain", 0, 0, PH_TRANSLATION_TABLE_NOT_DEFINED},
        {"Mode", 0, 2, PH_SIZE_MISMATCH},       {"Label", 0, 1, PH_INVALID_VALUE_TYPE},
    };
    for (const Refusal& r : refusals) {
        zkHandle h = at(base_, r.path);
        // which picks the reading call, so one loop covers all three value types.
        zkResult got = r.which == 0   ? getIntDictionary(h, texts, kSize, ints, r.count)
                       : r.which == 1 ? getInt64Dictionary(h, texts, kSize, wide, r.count)
                                      : getDoubleDictionary(h, texts, kSize, reals, r.count);
        EXPECT_EQ(got, r.expected) << r.path;
    }
    int32_t n = -1;
    ASSERT_EQ(getDictionarySize(at(base_, "Gain"), &n), ZK_OK);
    EXPECT_EQ(n, 0);
}

// isDefault on a list is true only if every value below it is default, and restoreDefault on a
// list resets values below it as well, as Sub/Deeper/Gain going back to 99 shows. A read-only
// value cannot be restored and gives PH_NO_WRITE_RIGHTS.
TEST_F(ValueTextTest, DefaultsAreRestoredForWritableValuesOnly) {
    zkHandle gain = at(base_, "Gain");
    int32_t isDef = -1;
    ASSERT_EQ(writeString(gain, "50", 0), ZK_OK);
    ASSERT_EQ(writeString(at(base_, "Sub/Deeper/Gain"), "1", 0), ZK_OK);
    ASSERT_EQ(isDefault(base_, &isDef), ZK_OK);
    EXPECT_EQ(isDef, 0) << "a list is default only when everything below it is";
    ASSERT_EQ(isDefault(at(base_, "Label"), &isDef), ZK_OK);
    EXPECT_EQ(isDef, 1);

    ASSERT_EQ(restoreDefault(base_), ZK_OK);
    ASSERT_EQ(isDefault(base_, &isDef), ZK_OK);
    EXPECT_EQ(isDef, 1);
    EXPECT_EQ(text(gain), "10");
    EXPECT_EQ(text(at(base_, "Sub/Deeper/Gain")), "99");
    EXPECT_EQ(restoreDefault(at(base_, "ReadOnly")), PH_NO_WRITE_RIGHTS);
}

} // namespace
