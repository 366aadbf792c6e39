/*
 * Records copies of the property data and flags below a root, then writes them back later, moving
 * change counters only where the current state differs from the recorded one.
 */
#include "TreeSnapshot.h"

namespace zkdm {
namespace {

bool sameValues(const PropertyData& a, const PropertyData& b) {
    if (a.count() != b.count()) {
        return false;
    }
    for (std::size_t i = 0; i < a.count(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        // Numeric properties compare as numbers and others by their text; the kind is taken from
        // the first argument.
        if (a.isNumeric()) {
            Number x;
            Number y;
            if (a.number(index, x) != ZK_OK || b.number(index, y) != ZK_OK || !(x == y)) {
                return false;
            }
        } else {
            std::string x;
            std::string y;
            if (a.text(index, x) != ZK_OK || b.text(index, y) != ZK_OK || x != y) {
                return false;
            }
        }
    }
    return true;
}

bool sameLimits(const PropertyData& a, const PropertyData& b) {
    for (std::int32_t which : {ZK_VAL_MAX, ZK_VAL_MIN, ZK_VAL_STEP}) {
        // Compares the optional constants, so a limit present on one side and absent on the other
        // counts as a difference.
        if (a.constant(which) != b.constant(which)) {
            return false;
        }
    }
    return true;
}

} // namespace

TreeSnapshot::TreeSnapshot(const ComponentStore& store, Handle root, Handle except) {
    std::vector<Handle> pending{root};
    while (!pending.empty()) {
        const Handle h = pending.back();
        pending.pop_back();
        const Component& c = store.raw(h);
        if (c.property) {
            saved_.push_back({h, *c.property, c.flags});
        }
        // Skipping `except` leaves its whole subtree out, since its children are never queued.
        for (Handle child = c.firstChild; child != -1; child = store.raw(child).next) {
            if (child != except) {
                pending.push_back(child);
            }
        }
    }
}

void TreeSnapshot::restore(ComponentStore& store) const {
    for (const Saved& saved : saved_) {
        Component& c = store.raw(saved.handle);
        // Values and attributes are judged separately so that each counter moves only for its own
        // kind of change; both move when both differ, and an unchanged property moves neither.
        const bool values = !sameValues(*c.property, saved.data);
        const bool attributes = c.flags != saved.flags || !sameLimits(*c.property, saved.data);
        if (!values && !attributes) {
            continue;
        }
        *c.property = saved.data;
        c.flags = saved.flags;
        if (attributes) {
            store.touchAttributes(saved.handle);
        }
        if (values) {
            store.touch(saved.handle);
        }
    }
}

} // namespace zkdm
