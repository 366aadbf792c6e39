// Finds components by name below a search base and binds wrappers to them. The locator's own
// handle is the list the search base was bound from.
#pragma once

#include "devaccess/ComponentAccess.h"

namespace Tolvex::revavaz {

class ComponentLocatorBase : public ComponentAccess {
public:
    zkHandle searchBase() const { return m_searchBase; }

    // Makes `list` the own handle and `path` (a chain of sub-lists below it, or "" for the
    // list itself) the search base, and returns the new search base. Throws when the path
    // does not exist.
    zkHandle bindSearchBase(zkHandle list, const std::string& path = {});

    // The handle of `name` below the search base, or -1 when there is none (no error).
    zkHandle findComponent(const std::string& name, int searchMode = ZK_SEARCH_BELOW,
                           int maxSearchDepth = kUnlimitedSearchDepth) const;
    // Sets the handle of `target` to what findComponent finds; true when something was found.
    bool bindComponent(ComponentAccess& target, const std::string& name,
                       int searchMode = ZK_SEARCH_BELOW,
                       int maxSearchDepth = kUnlimitedSearchDepth) const;

protected:
    ComponentLocatorBase() = default;
    explicit ComponentLocatorBase(zkHandle list) : ComponentAccess(list), m_searchBase(list) {}

    zkHandle m_searchBase = ZK_INVALID_HANDLE;
};

} // namespace Tolvex::revavaz
