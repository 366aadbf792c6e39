/*
 * Walks a list's entries through the library: firstChild asks for the list's first child handle,
 * and operator++ replaces the iterator's own handle with the next sibling's.
 */
#include "devaccess/ComponentIterator.h"

#include "devaccess/TolvexRevavazException.h"

namespace Tolvex::revavaz {

ComponentIterator ComponentIterator::firstChild() const {
    zkHandle child = ZK_INVALID_HANDLE;
    const zkResult result = getFirstChild(m_handle, &child);
    if (result != ZK_OK) {
        throwFromErrorCode("Tolvex::revavaz::ComponentIterator::firstChild", 1924, result,
                           m_handle);
    }
    return ComponentIterator(child);
}

ComponentIterator& ComponentIterator::operator++() {
    zkHandle next = ZK_INVALID_HANDLE;
    const zkResult result = getNextSibling(m_handle, &next);
    if (result != ZK_OK) {
        throwFromErrorCode("Tolvex::revavaz::ComponentIterator::operator ++", 1870, result,
                           m_handle);
    }
    // The sibling is stored only after success, so a throw leaves the iterator on its current
    // entry.
    m_handle = next;
    return *this;
}

} // namespace Tolvex::revavaz
