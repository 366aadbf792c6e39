#include "SettingsDocument.h"

#include <gtest/gtest.h>

#include <charconv>
#include <map>
#include <string>

namespace zkdm {
namespace {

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
    std::map<std::string, std::vector<std::string>> values{
        {"Camera/Binning", {"1"}},
        {"Camera/Width", {"1600"}},
        {"Camera/Name", {"camera"}},
        {"Camera/LUT", {"0", "1", "2", "3"}},
    };
    int writes = 0;

    std::vector<std::string> writableProperties() const override {
        return {"Camera/Width", "Camera/Binning", "Camera/Name", "Camera/LUT"};
    }

    bool hasProperty(const std::string& path) const override { return values.contains(path); }

    // Everything but the name takes integers; the LUT exactly four.
    bool fits(const std::string& path, const std::vector<std::string>& in) const override {
        int number = 0;
        if (path == "Camera/Name") {
            return true;
        }
        for (const std::string& v : in) {
            if (!parseInt(v, number)) {
                return false;
            }
        }
        return path == "Camera/LUT" ? in.size() == 4 : in.size() == 1;
    }

    zkResult read(const std::string& path, std::vector<std::string>& out) const override {
        const auto it = values.find(path);
        if (it == values.end()) {
            return PH_COMPONENT_NOT_FOUND;
        }
        out = it->second;
        return ZK_OK;
    }

    zkResult write(const std::string& path, const std::vector<std::string>& in) override {
        ++writes;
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
            if (number > maxWidth()) {
                return PH_VALUE_TOO_LARGE;
            }
            values[path] = in;
            return ZK_OK;
        }
        return PH_COMPONENT_NOT_FOUND;
    }

    int width() const { return std::stoi(values.at("Camera/Width")[0]); }
    int maxWidth() const { return 1600 / std::stoi(values.at("Camera/Binning")[0]); }
};

const SettingsOrigin kOrigin{"zkVirtualMono", "VirtualMono 1600", "VM0001"};

std::string saved(const FakeDevice& device) {
    std::string xml;
    EXPECT_EQ(writeSettingsDocument(device, kOrigin, xml), ZK_OK);
    return xml;
}

zkResult load(FakeDevice& device, std::string_view xml) {
    std::vector<SettingsEntry> entries;
    if (const zkResult result = parseSettingsDocument(xml, kOrigin.family, device, entries)) {
        return result;
    }
    return applySettings(device, entries);
}

TEST(SettingsDocument, RoundTripKeepsEveryValueExactly) {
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
    EXPECT_EQ(load(target, saved(source)), PH_INVALID_FILE_CONTENT);
    EXPECT_GT(target.writes, 2) << "written, refused, and written back";
    EXPECT_EQ(target.values, before);
}

TEST(SettingsDocument, EveryTruncationIsRefusedAndChangesNothing) {
    FakeDevice source;
    source.values["Camera/Width"] = {"1234"};
    const std::string xml = saved(source);
    const std::size_t complete = xml.rfind('>') + 1;
    for (std::size_t length = 0; length < complete; ++length) {
        FakeDevice target;
        const auto before = target.values;
        ASSERT_EQ(load(target, std::string_view(xml).substr(0, length)), PH_INVALID_FILE_CONTENT)
            << "cut after " << length << " bytes";
        ASSERT_EQ(target.writes, 0);
        ASSERT_EQ(target.values, before);
    }
}

TEST(SettingsDocument, MalformedAndForeignDocumentsAreRefusedAndChangeNothing) {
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        FakeDevice target;
        const auto before = target.values;
        EXPECT_EQ(load(target, c.xml), PH_INVALID_FILE_CONTENT);
        EXPECT_EQ(target.writes, 0);
        EXPECT_EQ(target.values, before);
    }
    FakeDevice target;
    EXPECT_EQ(load(target, ours + good + tail), ZK_OK) << "the cases differ from a good file";
    EXPECT_EQ(target.width(), 320);
}

} // namespace
} // namespace zkdm
