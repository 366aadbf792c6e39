/*
 * Builds one request entry from the shared table of request entry components and creates each list
 * before the members that live in it.
 */
#include "RequestEntry.h"

#include "StandardLists.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zkdm {
namespace {

constexpr std::int32_t RO = 0;

} // namespace

Handle buildRequestEntry(TreeBuilder& b, int index) {
    const Handle entry =
        b.list(-1, "Entry " + std::to_string(index), "Request " + std::to_string(index) + ".");
    // Each component's parent list comes before it in the table.
    std::vector<std::pair<std::string_view, Handle>> lists{{"", entry}};
    for (const standard::RequestEntryComponent& c : standard::requestEntryComponents()) {
        // The text before the last '/' names the parent list: 'Info/FrameID' goes under the list
        // made for 'Info', and a path without '/' goes under the entry itself.
        const std::size_t slash = c.path.rfind('/');
        const std::string_view parentPath =
            slash == std::string_view::npos ? "" : c.path.substr(0, slash);
        const std::string name(slash == std::string_view::npos ? c.path : c.path.substr(slash + 1));
        const auto parent = std::find_if(lists.begin(), lists.end(),
                                         [&](const auto& l) { return l.first == parentPath; });
        // If the table listed a member before its list, find_if would return end here.
        const Handle under = parent->second;
        const std::string doc(c.documentation);
        using K = standard::RequestEntryComponent::Kind;
        switch (c.kind) {
        case K::List:
            lists.emplace_back(c.path, b.list(under, name, doc));
            break;
        case K::Int32:
            // Numeric members are read-only and start at the table's initial value; text starts
            // empty.
            b.integer(under, name, c.initial, RO, doc, c.number);
            break;
        case K::Int64:
            b.integer64(under, name, c.initial, RO, doc, c.number);
            break;
        case K::Double:
            b.real(under, name, static_cast<double>(c.initial), RO, doc, c.number);
            break;
        case K::Text:
            b.text(under, name, "", RO, doc);
            break;
        case K::Pointer:
            b.pointer(under, name, RO, doc);
            break;
        }
    }
    return entry;
}

std::size_t requestEntrySize() {
    // The entry's own list and every component of the table.
    return standard::requestEntryComponents().size() + 1;
}

} // namespace zkdm
