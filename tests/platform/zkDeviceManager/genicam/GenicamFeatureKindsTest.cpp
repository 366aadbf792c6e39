// How each kind of GenICam feature appears in the tree, over the fake camera described by
// tests/data/zkDeviceManager/genicam/FeatureKinds.xml: limits and increments the library
// enforces, dictionaries of the available entries, access and visibility as flags, and
// attributes that follow the features they depend on.
#include "GenicamFixture.h"

#include <arv.h>

namespace {

class GenicamFeatureKindsTest : public GenicamTest {
protected:
    // The fake camera's description file is named before the base setup finds and opens Fake_1, so
    // the camera that is opened describes itself with FeatureKinds.xml. TearDown clears the name
    // only after the library's session has ended.
    void SetUp() override {
        const std::string fixture = std::string(ZKDM_TEST_DATA_DIR) + "/genicam/FeatureKinds.xml";
        arv_set_fake_camera_genicam_filename(fixture.c_str());
        GenicamTest::SetUp();
        open();
    }
    void TearDown() override {
        GenicamTest::TearDown();
        arv_set_fake_camera_genicam_filename(nullptr);
    }
    // Gives "-" when the library reports the constant as undefined, and its text otherwise. For
    // example, Kinds/Free has no increment, so its step reads "-". EXPECT rather than ASSERT lets
    // the helper still return a string when the check fails.
    std::string constant(zkHandle h, int32_t which) const {
        int32_t defined = 0;
        EXPECT_EQ(isConstantDefined(h, which, &defined), ZK_OK);
        return defined != 0 ? text(h, which) : "-";
    }
    // The size starts at -1, so a call that never sets it shows up as -1 in the caller's
    // comparison as well as in the failed expectation.
    int32_t dictionarySize(zkHandle h) const {
        int32_t size = -1;
        EXPECT_EQ(getDictionarySize(h, &size), ZK_OK);
        return size;
    }
};

TEST_F(GenicamFeatureKindsTest, EveryKindBecomesAPropertyWithItsAttributes) {
    const struct {
        const char* path;
        int32_t type;
        const char* value;
        int32_t flags; // ZK_CF_WRITE and ZK_CF_HIDDEN
        // A null min means the limits are not checked for that row, while "-" checks that the
        // constant is absent.
        const char *min, *max, *step;
    } cases[] = {
        {"Kinds/Stepped", ZK_CT_PROP_INT64, "8", ZK_CF_WRITE, "0", "100", "4"},
        {"Kinds/Ratio", ZK_CT_PROP_FLOAT, "1", ZK_CF_WRITE, "0.5", "2", "0.25"},
        {"Kinds/Free", ZK_CT_PROP_FLOAT, "1.5", ZK_CF_WRITE, "0", "10", "-"},
        {"Kinds/Enabled", ZK_CT_PROP_INT, "False", ZK_CF_WRITE, "-", "-", "-"},
        {"Kinds/Label", ZK_CT_PROP_STRING, "", ZK_CF_WRITE, nullptr, nullptr, nullptr},
        {"Kinds/Fixed", ZK_CT_PROP_INT64, "7", 0, nullptr, nullptr, nullptr},
        {"Kinds/Secret", ZK_CT_PROP_INT64, "3", ZK_CF_WRITE | ZK_CF_HIDDEN, nullptr, nullptr,
         nullptr},
        {"Dependent/Gated", ZK_CT_PROP_INT64, "5", ZK_CF_HIDDEN, nullptr, nullptr, nullptr},
        {"Dependent/Mode", ZK_CT_PROP_INT64, "Plain", ZK_CF_WRITE, "-", "-", "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const zkHandle h = feature(c.path);
        ASSERT_NE(h, ZK_INVALID_HANDLE);
        int32_t type = 0;
        EXPECT_EQ(getType(h, &type), ZK_OK);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(text(h), c.value);
        // Only the write and hidden bits are compared, so other flags the library sets do not
        // affect the row.
        EXPECT_EQ(flags(h) & (ZK_CF_WRITE | ZK_CF_HIDDEN), c.flags);
        if (c.min != nullptr) {
            EXPECT_EQ(constant(h, ZK_VAL_MIN), c.min);
            EXPECT_EQ(constant(h, ZK_VAL_MAX), c.max);
            EXPECT_EQ(constant(h, ZK_VAL_STEP), c.step);
        }
    }
    // Descriptions, else tooltips, document features and categories.
    EXPECT_EQ(parameter(feature("Kinds/Stepped"), ZK_SP_DOC), "An integer in steps of 4.");
    EXPECT_EQ(parameter(feature("Kinds/Ratio"), ZK_SP_DOC), "A float in steps of a quarter.");
    EXPECT_EQ(parameter(at(driver_, "Base/Kinds"), ZK_SP_DOC), "One feature of every kind.");
    // The dictionary holds the available entries only.
    EXPECT_EQ(dictionarySize(feature("Kinds/Enabled")), 2);
    EXPECT_EQ(dictionarySize(feature("Dependent/Mode")), 2);
    EXPECT_EQ(writeString(feature("Dependent/Mode"), "Fancy", 0), PH_INVALID_VALUE);
}

TEST_F(GenicamFeatureKindsTest, WritesKeepToIncrementsAndReachTheCamera) {
    const struct {
        const char* path;
        const char* value;
        zkResult expected;
        const char* after;
    } writes[] = {
        {"Kinds/Stepped", "6", PH_INVALID_VALUE, "8"},
        {"Kinds/Stepped", "12", ZK_OK, "12"},
        {"Kinds/Stepped", "104", PH_VALUE_TOO_LARGE, "12"},
        {"Kinds/Ratio", "1.1", PH_INVALID_VALUE, "1"},
        {"Kinds/Ratio", "1.75", ZK_OK, "1.75"},
        {"Kinds/Free", "2.345", ZK_OK, "2.345"},
        {"Kinds/Enabled", "True", ZK_OK, "True"},
        {"Kinds/Label", "front door", ZK_OK, "front door"},
        {"Kinds/Fixed", "8", PH_NO_WRITE_RIGHTS, "7"},
        {"Dependent/Gated", "6", PH_NO_WRITE_RIGHTS, "5"},
    };
    // Rows for one feature run in order, so each expected value depends on the writes before it.
    // Kinds/Stepped starts at 8. Writing 6 is off the steps of 4 from 0 and is refused. Writing 12
    // (three steps) is taken. Writing 104 is over 100 and is refused, so the value stays 12. For
    // Kinds/Ratio, (1.1 - 0.5) / 0.25 = 2.4 is not whole, but 1.75 is 0.5 plus five steps.
    for (const auto& w : writes) {
        SCOPED_TRACE(std::string(w.path) + " = " + w.value);
        EXPECT_EQ(writeString(feature(w.path), w.value, 0), w.expected);
        EXPECT_EQ(text(feature(w.path)), w.after);
    }
    // Opened again, the values are read from the camera, which the fake camera makes anew.
    ASSERT_EQ(closeDevice(driver_, device_), ZK_OK);
    // The device is opened again, so the values come from a fresh fake camera and the writes above
    // are gone.
    open();
    EXPECT_EQ(text(feature("Kinds/Stepped")), "8");
    EXPECT_EQ(text(feature("Kinds/Label")), "");
}

TEST_F(GenicamFeatureKindsTest, AttributesFollowTheFeaturesTheyDependOn) {
    const zkHandle gated = feature("Dependent/Gated");
    const zkHandle mode = feature("Dependent/Mode");
    // Both counters are taken before the gate opens, so the inequalities below show that opening
    // it changed the attributes.
    const int32_t gatedAttributes = attributeCounter(gated);
    const int32_t modeAttributes = attributeCounter(mode);
    // Opening the gate makes Dependent/Gated writable and visible, and adds a third entry to
    // Dependent/Mode. The writes refused in the first test then succeed.
    ASSERT_EQ(writeString(feature("Dependent/GateOpen"), "1", 0), ZK_OK);
    EXPECT_EQ(flags(gated) & (ZK_CF_WRITE | ZK_CF_HIDDEN), ZK_CF_WRITE);
    EXPECT_NE(attributeCounter(gated), gatedAttributes);
    EXPECT_EQ(dictionarySize(mode), 3);
    EXPECT_NE(attributeCounter(mode), modeAttributes);
    EXPECT_EQ(writeString(mode, "Fancy", 0), ZK_OK);
    EXPECT_EQ(writeString(gated, "6", 0), ZK_OK);

    // A command reaches the camera, and what it changed is read again.
    const zkHandle fired = feature("Kinds/Fired");
    // The counter is read before the command so that the change caused by the call can be seen.
    // Kinds/Fire takes no arguments, hence the empty argument string.
    const int32_t firedCounter = counter(fired);
    int32_t result = -1;
    ASSERT_EQ(callMethod(feature("Kinds/Fire"), "", " ", &result), ZK_OK);
    EXPECT_EQ(text(fired), "1");
    EXPECT_NE(counter(fired), firedCounter);
}

} // namespace
