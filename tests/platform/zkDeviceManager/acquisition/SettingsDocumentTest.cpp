/*
 * Tests saving a device's settings to an XML document and loading them back. writeSettingsDocument
 * writes what a SettingsAccess reports, parseSettingsDocument checks the whole document against
 * the device's family and properties and yields entries, and applySettings writes those entries to
 * the device. FakeDevice stands in for the device, with two settings that limit each other, a
 * four-value table and a free text field, and counts its writes so a test can show that a refused
 * document wrote nothing. The load helper runs parsing and applying in that order and returns the
 * first failure together with its report.
 */
#include "SettingsDocument.h"

#include <gtest/gtest.h>

#include <charconv>
#include <map>
#include <string>

namespace zkdm {
namespace {

// from_chars must consume the whole text, so "", " 1", "+1" and "12a" are all refused.
bool parseInt(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    return error == std::errc{} && ptr == end;
}

// A small device whose settings depend on each other like a camera's: the width may be at
// most 1600 / binning, and raising the binning clips the width. The width comes first in
// tree order, so a wider width than the current binning allows is refused at first. "LUT"
// holds exactly four integers; "Name" takes any text.
class FakeDevice : public SettingsAccess {
public:
    // The starting values of every FakeDevice: at binning 1 the width may go up to 1600.
    std::map<std::string, std::vector<std::string>> values{
        {"Camera/Binning", {"1"}},
        {"Camera/Width", {"1600"}},
        {"Camera/Name", {"camera"}},
        {"Camera/LUT", {"0", "1", "2", "3"}},
    };
    // Counts every call to write, including refused ones.
    int writes = 0;

    // The order returned here is the tree order. Width comes before Binning, which is what makes
    // the write order matter.
    std::vector<std::string> writableProperties() const override {
        return {"Camera/Width", "Camera/Binning", "Camera/Name", "Camera/LUT"};
    }

    bool hasProperty(const std::string& path) const override { return values.contains(path); }

    // Everything but the name takes integers; the LUT exactly four.
    bool fits(const std::string& path, const std::vector<std::string>& in,
              std::string& why) const override {
        int number = 0;
        if (path == "Camera/Name") {
            return true;
        }
        // Integers are checked before the count, so a one-value LUT of "1" fails as "1 values".
        for (const std::string& v : in) {
            if (!parseInt(v, number)) {
                why = "'" + v + "' is not an integer";
                return false;
            }
        }
        if (in.size() != (path == "Camera/LUT" ? 4u : 1u)) {
            why = std::to_string(in.size()) + " values";
            return false;
        }
        return true;
    }

    // An unknown path reads as PH_COMPONENT_NOT_FOUND and leaves out untouched.
    zkResult read(const std::string& path, std::vector<std::string>& out) const override {
        const auto it = values.find(path);
        if (it == values.end()) {
            return PH_COMPONENT_NOT_FOUND;
        }
        out = it->second;
        return ZK_OK;
    }

    zkResult write(const std::string& path, const std::vector<std::string>& in,
                   std::string& why) override {
        ++writes;
        // The reason is set before any check, so every refusal reads "refused <path>"; the report
        // for a refused binning carries this text.
        why = "refused " + path;
        int number = 0;
        if (path == "Camera/Name") {
            values[path] = in;
            return in.size() == 1 ? ZK_OK : PH_NO_MODIFY_SIZE_RIGHTS;
        }
        if (path == "Camera/LUT") {
            if (in.size() != 4) {
                return PH_NO_MODIFY_SIZE_RIGHTS;
            }
            for (const std::string& v : in) {
                if (!parseInt(v, number)) {
                    return PH_INVALID_VALUE;
                }
            }
            values[path] = in;
            return ZK_OK;
        }
        if (in.size() != 1 || !parseInt(in[0], number)) {
            return PH_INVALID_VALUE;
        }
        // Only binning 1 and 2 are accepted. Raising the binning clips the width: a width of 1600
        // becomes 800 at binning 2.
        if (path == "Camera/Binning") {
            if (number != 1 && number != 2) {
                return PH_INVALID_VALUE;
            }
            values[path] = in;
            if (width() > maxWidth()) {
                values["Camera/Width"] = {std::to_string(maxWidth())};
            }
            return ZK_OK;
        }
        if (path == "Camera/Width") {
            // At binning 2, a width of 1600 exceeds the limit of 800 and is refused until the
            // binning is lowered.
            if (number > maxWidth()) {
                return PH_VALUE_TOO_LARGE;
            }
            values[path] = in;
            return ZK_OK;
        }
        return PH_COMPONENT_NOT_FOUND;
    }

    // These snapshot and restore the whole value map; the rollback test relies on restoreState
    // undoing a width already written.
    void keepState() override { kept_ = values; }
    void restoreState() override { values = kept_; }

    int width() const { return std::stoi(values.at("Camera/Width")[0]); }
    // Integer division: 1600 / 1 = 1600 and 1600 / 2 = 800.
    int maxWidth() const { return 1600 / std::stoi(values.at("Camera/Binning")[0]); }

private:
    std::map<std::string, std::vector<std::string>> kept_;
};

// Its family is the one every loaded document must name.
const SettingsOrigin kOrigin{"zkVirtualMono", "VirtualMono 1600", "VM0001"};

std::string saved(const FakeDevice& device) {
    std::string xml;
    EXPECT_EQ(writeSettingsDocument(device, kOrigin, xml), ZK_OK);
    return xml;
}

// Loads as a file saved from the device itself, or as a family default; `report` gets what
// the load had to say.
zkResult load(FakeDevice& device, std::string_view xml, std::string& report,
              MissingProperties missing = MissingProperties::Refuse) {
    std::vector<SettingsEntry> entries;
    // A nonzero result from parsing ends the load before anything is written, and report keeps the
    // parser's text.
    if (const zkResult result =
            parseSettingsDocument(xml, kOrigin.family, device, missing, entries, report)) {
        return result;
    }
    std::string refused;
    const zkResult result = applySettings(device, entries, refused);
    if (result != ZK_OK) {
        // When the device refuses, the refusal text replaces whatever the parser reported.
        report = refused;
    }
    return result;
}

zkResult load(FakeDevice& device, std::string_view xml) {
    std::string report;
    return load(device, xml, report);
}

TEST(SettingsDocument, RoundTripKeepsEveryValueExactly) {
    // Empty, whitespace-only and edge-spaced text, XML markup characters, line breaks and a tab,
    // non-ASCII UTF-8, and 9000 characters: each must come back byte for byte.
    const std::string texts[] = {
        "",
        " ",
        "  two leading and trailing  ",
        "<&>\"'",
        "line\nbreak\r\n\ttab",
        "ü €",
        std::string(9000, 'x'),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        FakeDevice source;
        source.values["Camera/Name"] = {text};
        source.values["Camera/Binning"] = {"2"};
        source.values["Camera/Width"] = {"640"};
        source.values["Camera/LUT"] = {"9", "8", "7", "6"};
        FakeDevice target;
        ASSERT_EQ(load(target, saved(source)), ZK_OK);
        // Comparing the whole map also covers the LUT's four values and the binning and width
        // pair.
        EXPECT_EQ(target.values, source.values);
    }
}

TEST(SettingsDocument, SettingsThatLimitEachOtherLoadInAnyOrder) {
    // Saved at binning 1 and width 1600 into a device at binning 2, whose width is limited to
    // 800 until the binning has been written: the width is written again after the binning.
    FakeDevice source;
    FakeDevice target;
    target.values["Camera/Binning"] = {"2"};
    target.values["Camera/Width"] = {"800"};
    // Tree order writes width 1600 first, which is refused above the limit of 800. Binning 1 then
    // lifts the limit, and the second width write succeeds.
    ASSERT_EQ(load(target, saved(source)), ZK_OK);
    EXPECT_EQ(target.values, source.values);
}

TEST(SettingsDocument, AValueTheDeviceRefusesRollsEverythingBack) {
    // Binning 3 is an integer, so the file is well-formed, but the device refuses it after
    // the width (first in tree order) was written already.
    FakeDevice source;
    source.values["Camera/Width"] = {"700"};
    source.values["Camera/Binning"] = {"3"};
    FakeDevice target;
    const auto before = target.values;
    // Width 700 is written and then binning 3 is refused, so the rollback must restore width 1600
    // and binning 1.
    EXPECT_EQ(load(target, saved(source)), PH_INVALID_FILE_CONTENT);
    EXPECT_GT(target.writes, 2) << "the width written before the binning was refused";
    EXPECT_EQ(target.values, before);
}

TEST(SettingsDocument, EveryTruncationIsRefusedAndChangesNothing) {
    FakeDevice source;
    source.values["Camera/Width"] = {"1234"};
    const std::string xml = saved(source);
    // Anything after the last '>' is left out, so every prefix tried, including the empty one,
    // lacks some markup.
    const std::size_t complete = xml.rfind('>') + 1;
    for (std::size_t length = 0; length < complete; ++length) {
        FakeDevice target;
        const auto before = target.values;
        ASSERT_EQ(load(target, std::string_view(xml).substr(0, length)), PH_INVALID_FILE_CONTENT)
            << "cut after " << length << " bytes";
        // No write even for long prefixes shows that the whole document is checked before anything
        // is written.
        ASSERT_EQ(target.writes, 0);
        ASSERT_EQ(target.values, before);
    }
}

TEST(SettingsDocument, MalformedAndForeignDocumentsAreRefusedAndChangeNothing) {
    // Building blocks for the cases below; each case differs from the good file loaded at the end.
    const std::string head = R"(<?xml version="1.0"?><zkDeviceManagerSettings version="1" )";
    const std::string good = R"(<Property path="Camera/Width"><Value>320</Value></Property>)";
    const std::string tail = "</zkDeviceManagerSettings>";
    const std::string ours = head + R"(family="zkVirtualMono">)";
    const struct {
        const char* why;
        std::string xml;
    } cases[] = {
        {"empty", ""},
        {"not XML", "Width=320\n"},
        {"another program's file",
         R"(<?xml version="1.0"?><settings><Width>320</Width></settings>)"},
        {"another format version",
         R"(<zkDeviceManagerSettings version="2" family="zkVirtualMono">)" + good + tail},
        {"another family", head + R"(family="zkVirtualColour">)" + good + tail},
        {"no family", R"(<zkDeviceManagerSettings version="1">)" + good + tail},
        {"unknown property",
         ours + good + R"(<Property path="Camera/Height"><Value>1</Value></Property>)" + tail},
        {"property named twice", ours + good + good + tail},
        {"property without path", ours + R"(<Property><Value>1</Value></Property>)" + tail},
        {"a value of the wrong type",
         ours + R"(<Property path="Camera/Width"><Value>wide</Value></Property>)" + tail},
        {"too few values",
         ours + R"(<Property path="Camera/LUT"><Value>1</Value></Property>)" + tail},
        {"property inside a property",
         ours + R"(<Property path="Camera/Width"><Property path="Camera/Name"/></Property>)" +
             tail},
        {"element inside a value",
         ours + R"(<Property path="Camera/Width"><Value><b>1</b></Value></Property>)" + tail},
        {"stray element", ours + good + "<Extra/>" + tail},
        {"stray text", ours + good + "text" + tail},
        {"two documents", ours + good + tail + ours + tail},
        {"mismatched tags", ours + R"(<Property path="Camera/Width"><Value>1</Property>)" + tail},
    };
    // Each case must be refused with no write to the device.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        FakeDevice target;
        const auto before = target.values;
        EXPECT_EQ(load(target, c.xml), PH_INVALID_FILE_CONTENT);
        EXPECT_EQ(target.writes, 0);
        EXPECT_EQ(target.values, before);
    }
    FakeDevice target;
    // The same building blocks put together correctly load fine, so each refusal above comes from
    // the one point that case changes.
    EXPECT_EQ(load(target, ours + good + tail), ZK_OK) << "the cases differ from a good file";
    EXPECT_EQ(target.width(), 320);
}

// A refused document says on which line, for which property, and what is wrong.
TEST(SettingsDocument, RefusalsNameTheLineThePropertyAndTheProblem) {
    const std::string head = "<?xml version=\"1.0\"?>\n<zkDeviceManagerSettings version=\"1\" ";
    const std::string ours = head + "family=\"zkVirtualMono\">\n";
    const std::string width = "  <Property path=\"Camera/Width\"><Value>320</Value></Property>\n";
    const std::string tail = "</zkDeviceManagerSettings>\n";
    const struct {
        std::string xml;
        const char* report;
    } cases[] = {
        {ours + width + "  <Property path=\"Camera/Width\"><Value>1</Property>\n" + tail,
         "line 4: not well-formed XML: "},
        {head + "family=\"zkVirtualColour\">\n" + width + tail,
         "line 2: saved from a device of the family \"zkVirtualColour\", not \"zkVirtualMono\""},
        {"<?xml version=\"1.0\"?>\n<settings/>\n",
         "line 2: not a settings file: the root element is <settings>"},
        {ours + width + "  <Property path=\"Camera/Height\"><Value>1</Value></Property>\n" + tail,
         "line 4: Camera/Height: the device has no such property"},
        {ours + width + "  <Property path=\"Camera/Binning\"><Value>two</Value></Property>\n" +
             tail,
         "line 4: Camera/Binning: 'two' is not an integer"},
        {ours + width + width + tail, "line 4: Camera/Width: the property is named twice"},
        {ours + width + "  <Extra/>\n" + tail, "line 4: <Extra> where a Property belongs"},
        // Well-formed, refused by the device once written.
        {ours + width + "  <Property path=\"Camera/Binning\"><Value>3</Value></Property>\n" + tail,
         "line 4: Camera/Binning: refused Camera/Binning; every setting keeps its value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        FakeDevice target;
        std::string report;
        EXPECT_EQ(load(target, c.xml, report), PH_INVALID_FILE_CONTENT);
        // Only the prefix is compared, so the XML parser's own detail after "not well-formed XML:
        // " may vary.
        EXPECT_EQ(report.substr(0, std::string(c.report).size()), c.report);
    }
}

// A family default is shared by devices that differ: what the device does not have is left
// out and reported, a value it refuses still refuses the whole file.
TEST(SettingsDocument, FamilyDefaultsLeaveOutPropertiesTheDeviceLacks) {
    const std::string xml =
        "<?xml version=\"1.0\"?>\n<zkDeviceManagerSettings version=\"1\" "
        "family=\"zkVirtualMono\">\n"
        "  <Property path=\"Camera/Gamma\"><Value>2.2</Value></Property>\n"
        "  <Property path=\"Camera/Width\"><Value>320</Value></Property>\n"
        "  <Property path=\"Colour/Gains\"><Value>1</Value><Value>2</Value></Property>\n"
        "</zkDeviceManagerSettings>\n";
    FakeDevice device;
    std::string report;
    // With Skip, the missing properties are left out and listed with their lines, while the width
    // is written.
    ASSERT_EQ(load(device, xml, report, MissingProperties::Skip), ZK_OK);
    EXPECT_EQ(device.width(), 320);
    EXPECT_EQ(report, "left out 2 properties the device does not have: Camera/Gamma (line 3), "
                      "Colour/Gains (line 5)");

    FakeDevice strict;
    EXPECT_EQ(load(strict, xml, report), PH_INVALID_FILE_CONTENT);
    EXPECT_EQ(report, "line 3: Camera/Gamma: the device has no such property");
    EXPECT_EQ(strict.writes, 0);

    std::string refused = xml;
    // Replaces the 5 characters ">320<" with ">wide<". Skip leaves out only properties the device
    // lacks, so the bad width still refuses the whole file before any write.
    refused.replace(refused.find(">320<"), 5, ">wide<");
    FakeDevice unchanged;
    EXPECT_EQ(load(unchanged, refused, report, MissingProperties::Skip), PH_INVALID_FILE_CONTENT);
    EXPECT_EQ(report, "line 4: Camera/Width: 'wide' is not an integer");
    EXPECT_EQ(unchanged.writes, 0);
}

} // namespace
} // namespace zkdm
