// The properties of a tree as they are at one moment, to be put back as one step: what a
// refused settings load takes back, whatever its values set off on the way.
#pragma once

#include "core/store/ComponentStore.h"

#include <vector>

namespace zkdm {

class TreeSnapshot {
public:
    // Every living property below `root`, but for those below `except`: its values, limits
    // and flags.
    TreeSnapshot(const ComponentStore& store, Handle root, Handle except = -1);

    // Puts every property back as it was, whatever its write rights are now and without the
    // device hearing of it: the state was one the device's rules had settled. What differs
    // moves its counters: the change counter for values, the attribute counter for flags and
    // limits.
    void restore(ComponentStore& store) const;

private:
    struct Saved {
        Handle handle;
        PropertyData data;
        std::int32_t flags;
    };
    std::vector<Saved> saved_;
};

} // namespace zkdm
