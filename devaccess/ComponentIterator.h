// Walks the entries of a list: firstChild, then operator++ while isValid.
#pragma once

#include "devaccess/Component.h"

namespace Tolvex::revavaz {

class ComponentIterator : public Component {
public:
    ComponentIterator() = default;
    explicit ComponentIterator(zkHandle handle) : Component(handle) {}

    // The first entry of the list this iterator names; not valid when the list is empty.
    ComponentIterator firstChild() const;
    // Moves to the next entry; after the last one the iterator is no longer valid.
    ComponentIterator& operator++();
};

} // namespace Tolvex::revavaz
