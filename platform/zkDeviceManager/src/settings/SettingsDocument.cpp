/*
 * Saves a device's writable properties as an XML document carrying origin attributes, and reads
 * such a document back with strict checks. Parsing accepts a document only when every element is a
 * Property of this device whose path is unique and whose values fit, and it changes the caller's
 * entries only on full success. Applying first snapshots the current values. It then writes the
 * entries in order, retrying refused ones once. If any entry is still refused, it rewrites the
 * snapshot values that differ and reports invalid content.
 */
#include "SettingsDocument.h"

#include <pugixml.hpp>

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
    // An empty <Value/> yields an empty string, which is distinct from there being no Value at
    // all.
    const pugi::xml_node first = value.first_child();
    if (!first) {
        text.clear();
        return true;
    }
    // A nested element or several nodes inside a Value make the whole document invalid.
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
    for (const pugi::xml_node& node : document.children()) {
        if (node.type() == pugi::node_element) {
            ++elements;
        } else if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            // Stray text beside the root rejects the document. Other top-level nodes, such as a
            // declaration, are tolerated.
            return false;
        }
    }
    return elements == 1;
}

bool readEntry(const pugi::xml_node& property, SettingsEntry& entry) {
    // A missing path attribute reads as empty and rejects the Property.
    entry.path = property.attribute("path").value();
    if (entry.path.empty()) {
        return false;
    }
    for (const pugi::xml_node& child : property.children()) {
        std::string text;
        if (!isElement(child, "Value") || !readValue(child, text)) {
            return false;
        }
        entry.values.push_back(std::move(text));
    }
    return true;
}

struct Snapshot {
    std::vector<SettingsEntry> entries;
};

// Every writable property, and those the load will write that are not writable yet (they
// may become so on the way).
Snapshot takeSnapshot(const SettingsAccess& device, const std::vector<SettingsEntry>& loading) {
    // Paths the load writes but that are not writable now are added, so they can be put back if
    // the load fails.
    std::vector<std::string> paths = device.writableProperties();
    const std::unordered_set<std::string> writable(paths.begin(), paths.end());
    for (const SettingsEntry& entry : loading) {
        if (!writable.contains(entry.path)) {
            paths.push_back(entry.path);
        }
    }
    Snapshot snapshot;
    for (std::string& path : paths) {
        SettingsEntry entry{std::move(path), {}};
        // A path that cannot be read is left out of the snapshot and is never restored.
        if (device.read(entry.path, entry.values) == ZK_OK) {
            snapshot.entries.push_back(std::move(entry));
        }
    }
    return snapshot;
}

// Writes the entries in order, then once more those refused the first time. The entries
// still refused after that.
std::vector<const SettingsEntry*> writeInTwoPasses(SettingsAccess& device,
                                                   std::vector<const SettingsEntry*> pending) {
    // The second pass retries entries that a later entry in the document may have made writable.
    // Entries refused again are returned.
    for (int pass = 0; pass < 2 && !pending.empty(); ++pass) {
        std::vector<const SettingsEntry*> refused;
        for (const SettingsEntry* entry : pending) {
            if (device.write(entry->path, entry->values) != ZK_OK) {
                refused.push_back(entry);
            }
        }
        pending = std::move(refused);
    }
    return pending;
}

void restore(SettingsAccess& device, const Snapshot& snapshot) {
    std::vector<const SettingsEntry*> changed;
    for (const SettingsEntry& before : snapshot.entries) {
        std::vector<std::string> now;
        // Only values that differ now, or can no longer be read, are written back.
        if (device.read(before.path, now) != ZK_OK || now != before.values) {
            changed.push_back(&before);
        }
    }
    writeInTwoPasses(device, std::move(changed));
}

} // namespace

zkResult writeSettingsDocument(const SettingsAccess& device, const SettingsOrigin& origin,
                               std::string& xml) {
    pugi::xml_document document;
    pugi::xml_node root = document.append_child(kRootName);
    root.append_attribute("version") = kFormatVersion;
    root.append_attribute("family") = origin.family.c_str();
    root.append_attribute("product") = origin.product.c_str();
    root.append_attribute("serial") = origin.serial.c_str();
    for (const std::string& path : device.writableProperties()) {
        std::vector<std::string> values;
        // The first unreadable property aborts the save and leaves xml unchanged.
        if (const zkResult result = device.read(path, values); result != ZK_OK) {
            return result;
        }
        pugi::xml_node property = root.append_child("Property");
        property.append_attribute("path") = path.c_str();
        for (const std::string& value : values) {
            property.append_child("Value").append_child(pugi::node_pcdata).set_value(value.c_str());
        }
    }
    std::ostringstream out;
    document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    xml = std::move(out).str();
    return ZK_OK;
}

zkResult parseSettingsDocument(std::string_view xml, const std::string& family,
                               const SettingsAccess& device, std::vector<SettingsEntry>& entries) {
    pugi::xml_document document;
    if (!document.load_buffer(xml.data(), xml.size(), kParseOptions, pugi::encoding_utf8) ||
        !hasOneRoot(document)) {
        return PH_INVALID_FILE_CONTENT;
    }
    const pugi::xml_node root = document.document_element();
    // Only the root name, the version and the family are checked. Product and serial are not
    // compared.
    if (!isElement(root, kRootName) ||
        std::strcmp(root.attribute("version").value(), kFormatVersion) != 0 ||
        family != root.attribute("family").value()) {
        return PH_INVALID_FILE_CONTENT;
    }
    std::unordered_set<std::string> seen;
    std::vector<SettingsEntry> parsed;
    for (const pugi::xml_node& child : root.children()) {
        SettingsEntry entry;
        if (!isElement(child, "Property") || !readEntry(child, entry) ||
            !device.hasProperty(entry.path) || !device.fits(entry.path, entry.values) ||
            !seen.insert(entry.path).second) {
            return PH_INVALID_FILE_CONTENT;
        }
        parsed.push_back(std::move(entry));
    }
    entries = std::move(parsed);
    return ZK_OK;
}

zkResult applySettings(SettingsAccess& device, const std::vector<SettingsEntry>& entries) {
    const Snapshot before = takeSnapshot(device, entries);
    std::vector<const SettingsEntry*> pending;
    pending.reserve(entries.size());
    for (const SettingsEntry& entry : entries) {
        pending.push_back(&entry);
    }
    if (writeInTwoPasses(device, std::move(pending)).empty()) {
        return ZK_OK;
    }
    // Rolls back to the snapshot before reporting the failure.
    restore(device, before);
    return PH_INVALID_FILE_CONTENT;
}

} // namespace zkdm
