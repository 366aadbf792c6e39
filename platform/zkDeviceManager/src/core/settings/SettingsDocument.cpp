/*
 * Turns a device's writable settings into an XML document and back with pugixml, and applies a
 * parsed document to the device. writeSettingsDocument reads each property through SettingsAccess;
 * parseSettingsDocument checks the whole document, its structure first and then each Property
 * against the device, before handing back any entry; applySettings then writes those entries
 * through writeInTwoPasses, bracketed by keepState and restoreState. Line numbers for messages
 * come from one LineCounter per parse.
 */
#include "SettingsDocument.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <unordered_set>
#include <utility>

namespace zkdm {
namespace {

constexpr const char* kRootName = "zkDeviceManagerSettings";
constexpr const char* kFormatVersion = "1";

// Whitespace-only values (a single blank) survive, and so do carriage returns in values.
constexpr unsigned kParseOptions =
    (pugi::parse_default | pugi::parse_ws_pcdata_single) & ~pugi::parse_eol;

bool isElement(const pugi::xml_node& node, const char* name) {
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

// The text of a <Value> element: empty, or exactly one text node.
bool readValue(const pugi::xml_node& value, std::string& text) {
    // No child means an empty value; a CDATA section counts as text like plain text, but a child
    // element or a second node makes the Value unreadable.
    const pugi::xml_node first = value.first_child();
    if (!first) {
        text.clear();
        return true;
    }
    if ((first.type() != pugi::node_pcdata && first.type() != pugi::node_cdata) ||
        first.next_sibling()) {
        return false;
    }
    text = first.value();
    return true;
}

// Exactly one element at the top, and no text beside it.
bool hasOneRoot(const pugi::xml_document& document) {
    int elements = 0;
    // Only elements are counted and only text refuses; other node kinds at the top are let
    // through.
    for (const pugi::xml_node& node : document.children()) {
        if (node.type() == pugi::node_element) {
            ++elements;
        } else if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            return false;
        }
    }
    return elements == 1;
}

// The line of each offset into the document, for offsets asked for in ascending order (as
// the document's nodes come); one pass over the text for all of them.
class LineCounter {
public:
    explicit LineCounter(std::string_view text) : text_(text) {}

    // Counts only the newlines between the last offset and this one, restarting from the top when
    // an offset goes backwards: lineOf(40) after lineOf(10) counts '\n' in [10, 40) only. A
    // negative offset gives 0, which lineText turns into no prefix.
    int lineOf(std::ptrdiff_t offset) {
        if (offset < 0) {
            return 0;
        }
        const auto end = std::min(static_cast<std::size_t>(offset), text_.size());
        if (end < counted_) {
            counted_ = 0;
            line_ = 1;
        }
        line_ +=
            static_cast<int>(std::count(text_.begin() + static_cast<std::ptrdiff_t>(counted_),
                                        text_.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
        counted_ = end;
        return line_;
    }

private:
    std::string_view text_;
    std::size_t counted_ = 0;
    int line_ = 1;
};

std::string lineText(int line) {
    return line > 0 ? "line " + std::to_string(line) + ": " : std::string();
}

// Reads one <Property>; false with `why` set when it is not one of ours.
bool readEntry(const pugi::xml_node& property, SettingsEntry& entry, std::string& why) {
    // A missing attribute reads as an empty string in pugixml, so it is refused like an empty one;
    // other attributes of the Property are ignored.
    entry.path = property.attribute("path").value();
    if (entry.path.empty()) {
        why = "a Property without a path";
        return false;
    }
    // Every child must be a Value; a Property with no children gives an entry of zero values.
    for (const pugi::xml_node& child : property.children()) {
        std::string text;
        if (!isElement(child, "Value")) {
            why = entry.path + ": holds something other than Value elements";
            return false;
        }
        if (!readValue(child, text)) {
            why = entry.path + ": a Value holds markup instead of text";
            return false;
        }
        entry.values.push_back(std::move(text));
    }
    return true;
}

// "A (line 5), B (line 9)", at most kListed of them, then how many more.
std::string listOf(const std::vector<SettingsEntry>& entries) {
    // With 11 entries, for example, the first 8 are named and " and 3 more" follows.
    constexpr std::size_t kListed = 8;
    std::string text;
    for (std::size_t i = 0; i < entries.size() && i < kListed; ++i) {
        text += (i == 0 ? "" : ", ") + entries[i].path;
        if (entries[i].line > 0) {
            text += " (line " + std::to_string(entries[i].line) + ")";
        }
    }
    if (entries.size() > kListed) {
        text += " and " + std::to_string(entries.size() - kListed) + " more";
    }
    return text;
}

// An entry the device refused, and why.
struct Refusal {
    const SettingsEntry* entry;
    std::string why;
};

// Writes the entries in order, then once more those refused the first time. The entries
// still refused after that, with the device's reason.
std::vector<Refusal> writeInTwoPasses(SettingsAccess& device,
                                      std::vector<const SettingsEntry*> pending) {
    // `refused` is cleared each pass, so what is returned is the refusals of the last pass that
    // ran, empty when the first pass refuses nothing. Order is kept, so the first refusal is the
    // earliest entry still failing. The pointers lead into the caller's entries.
    std::vector<Refusal> refused;
    for (int pass = 0; pass < 2 && !pending.empty(); ++pass) {
        refused.clear();
        for (const SettingsEntry* entry : pending) {
            std::string why;
            if (device.write(entry->path, entry->values, why) != ZK_OK) {
                refused.push_back({entry, std::move(why)});
            }
        }
        pending.clear();
        for (const Refusal& r : refused) {
            pending.push_back(r.entry);
        }
    }
    return refused;
}

} // namespace

zkResult writeSettingsDocument(const SettingsAccess& device, const SettingsOrigin& origin,
                               std::string& xml) {
    pugi::xml_document document;
    pugi::xml_node root = document.append_child(kRootName);
    // product and serial are recorded alongside; a parse checks only version and family.
    root.append_attribute("version") = kFormatVersion;
    root.append_attribute("family") = origin.family.c_str();
    root.append_attribute("product") = origin.product.c_str();
    root.append_attribute("serial") = origin.serial.c_str();
    for (const std::string& path : device.writableProperties()) {
        std::vector<std::string> values;
        // A failed read ends the write with that code and leaves `xml` untouched.
        if (const zkResult result = device.read(path, values); result != ZK_OK) {
            return result;
        }
        pugi::xml_node property = root.append_child("Property");
        property.append_attribute("path") = path.c_str();
        for (const std::string& value : values) {
            // Each value becomes its own Value text node; pugixml escapes markup characters on
            // save, so text such as "a<b" reads back unchanged.
            property.append_child("Value").append_child(pugi::node_pcdata).set_value(value.c_str());
        }
    }
    std::ostringstream out;
    document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    xml = std::move(out).str();
    return ZK_OK;
}

zkResult parseSettingsDocument(std::string_view xml, const std::string& family,
                               const SettingsAccess& device, MissingProperties missing,
                               std::vector<SettingsEntry>& entries, std::string& report) {
    report.clear();
    LineCounter lines(xml);
    auto refuse = [&](int line, const std::string& why) {
        report = lineText(line) + why;
        return PH_INVALID_FILE_CONTENT;
    };
    pugi::xml_document document;
    // On failure parsed.offset is where parsing stopped, which gives the reported line.
    const pugi::xml_parse_result parsed =
        document.load_buffer(xml.data(), xml.size(), kParseOptions, pugi::encoding_utf8);
    if (!parsed) {
        return refuse(lines.lineOf(parsed.offset),
                      std::string("not well-formed XML: ") + parsed.description());
    }
    if (!hasOneRoot(document)) {
        return refuse(0, "not a settings file: it needs exactly one root element and no text "
                         "beside it");
    }
    const pugi::xml_node root = document.document_element();
    const int rootLine = lines.lineOf(root.offset_debug());
    if (!isElement(root, kRootName)) {
        return refuse(rootLine, std::string("not a settings file: the root element is <") +
                                    root.name() + ">, not <" + kRootName + ">");
    }
    if (std::strcmp(root.attribute("version").value(), kFormatVersion) != 0) {
        return refuse(rootLine, std::string("format version \"") +
                                    root.attribute("version").value() +
                                    "\" is not supported (this library reads version " +
                                    kFormatVersion + ")");
    }
    if (family != root.attribute("family").value()) {
        return refuse(rootLine, std::string("saved from a device of the family \"") +
                                    root.attribute("family").value() + "\", not \"" + family +
                                    "\"");
    }
    // Paths are compared as written, and the duplicate check comes before hasProperty, so a path
    // named twice is refused even when it would have been skipped as missing.
    std::unordered_set<std::string> seen;
    std::vector<SettingsEntry> accepted;
    std::vector<SettingsEntry> leftOut;
    for (const pugi::xml_node& child : root.children()) {
        SettingsEntry entry;
        entry.line = lines.lineOf(child.offset_debug());
        std::string why;
        if (!isElement(child, "Property")) {
            return refuse(entry.line,
                          child.type() == pugi::node_element
                              ? std::string("<") + child.name() + "> where a Property belongs"
                              : "text where a Property belongs");
        }
        if (!readEntry(child, entry, why)) {
            return refuse(entry.line, why);
        }
        if (!seen.insert(entry.path).second) {
            return refuse(entry.line, entry.path + ": the property is named twice");
        }
        // Checked before fits, because fits needs a property to check against; skipped entries
        // keep their line for the report.
        if (!device.hasProperty(entry.path)) {
            if (missing == MissingProperties::Refuse) {
                return refuse(entry.line, entry.path + ": the device has no such property");
            }
            leftOut.push_back(std::move(entry));
            continue;
        }
        if (!device.fits(entry.path, entry.values, why)) {
            return refuse(entry.line, entry.path + ": " + why);
        }
        accepted.push_back(std::move(entry));
    }
    if (!leftOut.empty()) {
        report = "left out " + std::to_string(leftOut.size()) +
                 " properties the device does not have: " + listOf(leftOut);
    }
    // `entries` changes only here, so a refused document leaves the caller's vector as it was.
    entries = std::move(accepted);
    return ZK_OK;
}

zkResult applySettings(SettingsAccess& device, const std::vector<SettingsEntry>& entries,
                       std::string& report) {
    report.clear();
    // keepState comes before the first write so that restoreState can undo everything the passes
    // set off, including writes that succeeded.
    device.keepState();
    std::vector<const SettingsEntry*> pending;
    pending.reserve(entries.size());
    for (const SettingsEntry& entry : entries) {
        pending.push_back(&entry);
    }
    const std::vector<Refusal> refused = writeInTwoPasses(device, std::move(pending));
    if (refused.empty()) {
        return ZK_OK;
    }
    device.restoreState();
    const Refusal& first = refused.front();
    report = lineText(first.entry->line) + first.entry->path + ": " + first.why;
    if (refused.size() > 1) {
        report += " (and " + std::to_string(refused.size() - 1) + " more refused)";
    }
    report += "; every setting keeps its value";
    return PH_INVALID_FILE_CONTENT;
}

} // namespace zkdm
