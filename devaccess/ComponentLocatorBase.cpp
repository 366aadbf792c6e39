/*
 * Binds a locator to a search base and resolves names below it through the library's
 * findComponent. bindSearchBase either takes the list itself or looks up a sub-list path below it.
 * findComponent and bindComponent then search from that base, so bindSearchBase or the list
 * constructor must come first.
 */
#include "devaccess/ComponentLocatorBase.h"

#include "devaccess/TolvexRevavazException.h"

namespace Tolvex::revavaz {

zkHandle ComponentLocatorBase::bindSearchBase(zkHandle list, const std::string& path) {
    // An empty path skips the library lookup, and the list becomes both own handle and search
    // base.
    if (path.empty()) {
        m_handle = list;
        m_searchBase = list;
        return m_searchBase;
    }
    zkHandle found = ZK_INVALID_HANDLE;
    const zkResult result = ::findComponent(list, path.c_str(), &found, ZK_SEARCH_BIND_LIST, 0);
    if (result != ZK_OK) {
        throwFromErrorCode("Tolvex::revavaz::ComponentLocatorBase::bindSearchBase", 1590, result,
                           m_handle,
                           "feature list '" + path + "' is not available for this device ");
    }
    // Both handles change only after a successful lookup, so a failing path keeps the earlier
    // binding.
    m_handle = list;
    m_searchBase = found;
    return m_searchBase;
}

zkHandle ComponentLocatorBase::findComponent(const std::string& name, int searchMode,
                                             int maxSearchDepth) const {
    zkHandle found = ZK_INVALID_HANDLE;
    const zkResult result =
        ::findComponent(m_searchBase, name.c_str(), &found, searchMode, maxSearchDepth);
    if (result != ZK_OK) {
        throwFromErrorCode("Tolvex::revavaz::ComponentLocatorBase::findComponent", 1611, result,
                           m_handle);
    }
    return found;
}

bool ComponentLocatorBase::bindComponent(ComponentAccess& target, const std::string& name,
                                         int searchMode, int maxSearchDepth) const {
    target.m_handle = findComponent(name, searchMode, maxSearchDepth);
    return target.m_handle != ZK_INVALID_HANDLE;
}

} // namespace Tolvex::revavaz
