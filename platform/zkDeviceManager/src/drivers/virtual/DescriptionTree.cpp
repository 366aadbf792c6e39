/*
 * Turns one component description into store components under a parent, depth first, and stops at
 * the first one the segment cannot hold.
 */
#include "DescriptionTree.h"

namespace zkdm {

Handle buildDescribed(ComponentStore& store, std::uint32_t segment, Handle parent,
                      const ComponentDescription& d, const DescribedActions& actionFor) {
    Handle h = -1;
    switch (d.kind) {
    case ComponentDescription::Kind::List:
        h = store.createList(segment, parent, d.name);
        if (h != -1) {
            store.raw(h).content = d.content;
            for (const ComponentDescription& child : d.children) {
                // A child that fails ends the build with -1, and the components already created
                // stay in the store.
                if (buildDescribed(store, segment, h, child, actionFor) == -1) {
                    return -1;
                }
            }
        }
        break;
    case ComponentDescription::Kind::Property:
        h = store.createProperty(segment, parent, d.name,
                                 std::make_unique<PropertyData>(*d.property), d.flags);
        break;
    case ComponentDescription::Kind::Method:
        h = store.createMethod(segment, parent, d.name, d.signature, {});
        if (h != -1) {
            // The action is set after creation because actionFor needs the method's handle.
            store.raw(h).method->action = actionFor(d, h);
        }
        break;
    }
    if (h != -1) {
        store.raw(h).documentation = d.documentation;
        store.raw(h).flags |= d.flags;
    }
    return h;
}

} // namespace zkdm
