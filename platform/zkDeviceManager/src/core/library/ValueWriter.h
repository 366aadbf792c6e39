// The one way values written from outside a device enter the store. Every write, whether one
// value through writeString, all values of a property from a settings file, the description's
// values through restoreDefault, or a value a method of a driver assigns, passes the same
// checks (the property exists and may be written, the values fit its limits, dictionary and
// size rights), asks the owning device's consent, and is committed in one place: the store,
// the change counters, then the device's reaction. The library's write lock is held.
#pragma once

#include "DeviceRegistry.h"

#include <span>
#include <string>
#include <string_view>

namespace zkdm {

class ValueWriter {
public:
    ValueWriter(ComponentStore& store, const DeviceRegistry& devices)
        : store_(store), devices_(devices) {}

    // Value `index` of a property, from text.
    zkResult writeText(Handle h, std::string_view text, std::int32_t index);
    // Every value of a property: it holds exactly `values` afterwards.
    zkResult writeValues(Handle h, std::span<const std::string> values);
    // The description's values of what may be written at or below `h` (a property or a list).
    zkResult restoreDefault(Handle h);
    // The description's values of these properties (of what may be written among them).
    zkResult restoreDefaults(std::span<const Handle> properties);
    // A value the library changed in its own right (not a caller's write): the counters move
    // and the owning device reacts; an error code when the device cannot follow the change
    // (its rules do not settle), for the caller to put the value back.
    zkResult changed(Handle h);

private:
    // The property a caller may write, or the code that refuses the write.
    zkResult writable(Handle h, const Component*& target) const;
    // The device's consent, then the store, the counters and the device's reaction; a change
    // the device cannot follow is put back whole.
    zkResult commit(Handle h, PropertyData proposed);
    // Puts a property's value back after its device refused to follow a change.
    void putBack(Handle h, PropertyData before);

    ComponentStore& store_;
    const DeviceRegistry& devices_;
};

} // namespace zkdm
