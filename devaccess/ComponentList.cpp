/*
 * Wraps a component that must be a list, checked once on construction, and asks the library for
 * its entry count.
 */
#include "devaccess/ComponentList.h"

#include "devaccess/TolvexRevavazException.h"

namespace Tolvex::revavaz {

ComponentList::ComponentList(zkHandle handle) : Component(handle) {
    // The type word is tested as a bit set, so any word with the list bit passes.
    if ((type() & ZK_CT_LIST) == 0) {
        throwFromErrorCode("Tolvex::revavaz::ComponentList::ComponentList", 1956, PH_NOT_A_LIST,
                           m_handle);
    }
}

unsigned int ComponentList::size() const {
    uint32_t count = 0;
    const zkResult result = getListSize(m_handle, &count);
    if (result != ZK_OK) {
        throwFromErrorCode("Tolvex::revavaz::ComponentList::size", 1969, result, m_handle);
    }
    return count;
}

} // namespace Tolvex::revavaz
