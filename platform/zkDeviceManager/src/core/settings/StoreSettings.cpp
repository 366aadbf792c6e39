/*
 * Presents a device's setting lists to a settings file as slash-separated property paths, checks
 * values against a property without touching the device, writes them through the given writer, and
 * turns refusals into sentences. The constructors find the setting lists once: the direct children
 * of the driver root that the device itself reports as setting lists. Every later path lookup
 * resolves by names only and accepts only properties below one of those lists. keepState and
 * restoreState wrap a load, and the snapshot is put back only when the loading constructor
 * supplied a changeable store.
 */
#include "StoreSettings.h"

#include "core/library/ErrorText.h"

#include <algorithm>
#include <sstream>

namespace zkdm {
namespace {

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

std::string countRefusal(std::size_t given, std::size_t held) {
    return std::to_string(given) + " values where the property holds exactly " +
           std::to_string(held);
}

// Whether a settings file must leave the property with as many values as it holds: one of a
// fixed count, or one the description gives a single value without marking it a vector.
bool keepsItsCount(const Component& c) {
    // A property marked for list display with a default of one value may change its count; one
    // with neither flag and a default of one may not.
    return (c.flags & ZK_CF_FIXED_SIZE) != 0 ||
           ((c.flags & ZK_CF_SHOULD_BE_DISPLAYED_AS_LIST) == 0 && c.property->defaultCount() == 1);
}

// Why a property refuses `values` (whose write answered `code`), in words and with the code:
// the first value it refuses and the limit, dictionary or count that value misses. Without
// limits when `withLimits` is false.
std::string refusal(const Component& c, const std::vector<std::string>& values, zkResult code,
                    bool withLimits = true) {
    if (code == PH_NO_WRITE_RIGHTS) {
        return std::string("the property is read-only on this device (") + codeName(code) + ")";
    }
    const PropertyData& p = *c.property;
    const bool fixedSize = (c.flags & ZK_CF_FIXED_SIZE) != 0;
    // The trial copy finds the first refused value without changing the property, and its code
    // replaces the writer's so the reason names that value; when every trial write passes, the
    // writer's code stays and `what` is empty.
    PropertyData trial = p;
    if (!withLimits) {
        for (std::int32_t which : {ZK_VAL_MIN, ZK_VAL_MAX, ZK_VAL_STEP}) {
            trial.setConstant(which, std::nullopt);
        }
    }
    std::size_t bad = values.size();
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (zkResult r = trial.write(values[i], static_cast<std::int32_t>(i), fixedSize)) {
            bad = i;
            code = r;
            break;
        }
    }
    // Example: values {"5", "200"} under a maximum of 100 fail at index 1, giving "value 2,
    // '200'," and the reason "value 2, '200', is above the maximum 100" plus the code; a single
    // value is only quoted.
    const std::string what = bad == values.size() ? std::string()
                             : values.size() == 1 ? quoted(values[bad])
                                                  : "value " + std::to_string(bad + 1) + ", " +
                                                        quoted(values[bad]) + ",";
    auto constantText = [&](std::int32_t which) {
        std::string text;
        p.text(which, text);
        return text;
    };
    std::string reason;
    switch (code) {
    case PH_VALUE_TOO_LARGE:
        reason = what + " is above the maximum " + constantText(ZK_VAL_MAX);
        break;
    case PH_VALUE_TOO_SMALL:
        reason = what + " is below the minimum " + constantText(ZK_VAL_MIN);
        break;
    case PH_INVALID_VALUE:
        if (!p.dictionary().empty()) {
            // At most 16 dictionary texts are listed, and more are marked by ", ...".
            constexpr std::size_t kListed = 16;
            reason = what + " is none of ";
            for (std::size_t i = 0; i < p.dictionary().size() && i < kListed; ++i) {
                reason += (i == 0 ? "" : ", ") + p.dictionary()[i].text;
            }
            reason += p.dictionary().size() > kListed ? ", ..." : "";
        } else if (withLimits && p.constant(ZK_VAL_STEP)) {
            reason = what + " is not a valid value: values go in steps of " +
                     constantText(ZK_VAL_STEP) + " from " +
                     (p.constant(ZK_VAL_MIN) ? constantText(ZK_VAL_MIN) : std::string("0"));
        } else {
            reason = what + (p.kind() == ValueKind::Double ? " is not a number"
                                                           : " is not an integer of the "
                                                             "property's range");
        }
        break;
    case PH_NO_MODIFY_SIZE_RIGHTS:
        reason = countRefusal(values.size(), p.count());
        break;
    default:
        // Any other code, including a writer's code that no trial write reproduces, gets this
        // generic sentence.
        reason = "the device refuses " + (what.empty() ? std::string("the values") : what);
        break;
    }
    return reason + " (" + codeName(code) + ")";
}

// The setting lists of an open device as a settings file sees them: properties by their path
// below the driver list.
} // namespace

// Delegation runs the list search of the read-only constructor first; only this constructor sets
// the writer and the changeable store.
StoreSettings::StoreSettings(ComponentStore& store, const Device& device, Writer writer)
    : StoreSettings(store, device) {
    changeable_ = &store;
    writer_ = std::move(writer);
}

StoreSettings::StoreSettings(const ComponentStore& store, const Device& device)
    : store_(store), root_(device.driverHandle()) {
    // The request list is remembered so that keepState can leave it out of the snapshot.
    device.findDriverList(store, "", ZK_DLT_REQUEST, requests_);
    for (Handle h = store.raw(root_).firstChild; h != -1; h = store.raw(h).next) {
        Handle found = -1;
        // The device's lookup by this name must return this very list, so a name that resolves to
        // some other component does not qualify.
        if (store.raw(h).isList() &&
            device.findDriverList(store, store.raw(h).name, ZK_DLT_SETTING, found) == ZK_OK &&
            found == h) {
            lists_.push_back(h);
        }
    }
}

std::vector<std::string> StoreSettings::writableProperties() const {
    std::vector<std::string> paths;
    for (Handle list : lists_) {
        // Paths start with the list's own name: a property Gain in sublist Base of list Setting
        // yields "Setting/Base/Gain".
        collect(list, store_.raw(list).name, paths);
    }
    return paths;
}

bool StoreSettings::hasProperty(const std::string& path) const {
    return property(path) != -1;
}

bool StoreSettings::fits(const std::string& path, const std::vector<std::string>& values,
                         std::string& why) const {
    const Handle h = property(path);
    if (h == -1) {
        why = "the device has no such property";
        return false;
    }
    const Component& c = store_.raw(h);
    const bool fixedSize = (c.flags & ZK_CF_FIXED_SIZE) != 0;
    // With the limits cleared, only the form of each text is checked (parsing, dictionary), so a
    // value outside the current min, max or step still fits.
    PropertyData trial = *c.property;
    for (std::int32_t which : {ZK_VAL_MIN, ZK_VAL_MAX, ZK_VAL_STEP}) {
        trial.setConstant(which, std::nullopt);
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (zkResult r = trial.write(values[i], static_cast<std::int32_t>(i), fixedSize)) {
            why = refusal(c, values, r, false);
            return false;
        }
    }
    // Example: a fixed-size property holding 3 values given 2 is refused as "2 values where the
    // property holds exactly 3"; a non-fixed one that keeps its count must get exactly 1.
    const std::size_t held = fixedSize ? c.property->count() : 1;
    if (keepsItsCount(c) && values.size() != held) {
        why = countRefusal(values.size(), held) + " (" + codeName(PH_NO_MODIFY_SIZE_RIGHTS) + ")";
        return false;
    }
    return true;
}

zkResult StoreSettings::read(const std::string& path, std::vector<std::string>& values) const {
    const Handle h = property(path);
    if (h == -1) {
        return PH_COMPONENT_NOT_FOUND;
    }
    const PropertyData& data = *store_.raw(h).property;
    // One text per held value; the first one that cannot be rendered stops the read with its code
    // and leaves `values` partly filled.
    values.resize(data.count());
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (zkResult r = data.text(static_cast<std::int32_t>(i), values[i]); r != ZK_OK) {
            return r;
        }
    }
    return ZK_OK;
}

zkResult StoreSettings::write(const std::string& path, const std::vector<std::string>& values,
                              std::string& why) {
    const Handle h = property(path);
    if (h == -1) {
        why = "the device has no such property";
        return PH_COMPONENT_NOT_FOUND;
    }
    // On failure the reason is built from trial writes against the property as the store holds it
    // after the refused write.
    const zkResult result = writer_(h, values);
    if (result != ZK_OK) {
        why = refusal(store_.raw(h), values, result);
    }
    return result;
}

void StoreSettings::keepState() {
    // A new snapshot replaces any earlier one, so restoreState returns to the latest keepState.
    kept_.emplace(store_, root_, requests_);
}

void StoreSettings::restoreState() {
    // Nothing happens before keepState or on an instance made by the read-only constructor.
    if (kept_ && changeable_ != nullptr) {
        kept_->restore(*changeable_);
    }
}

std::vector<Handle> StoreSettings::writableHandles() const {
    std::vector<Handle> handles;
    for (const std::string& path : writableProperties()) {
        // Same order as writableProperties, so index i of both names one property.
        handles.push_back(property(path));
    }
    return handles;
}

void StoreSettings::collect(Handle list, const std::string& prefix,
                            std::vector<std::string>& paths) const {
    for (Handle h = store_.raw(list).firstChild; h != -1; h = store_.raw(h).next) {
        const Component& c = store_.raw(h);
        // Sublists recurse with the extended path; methods and properties without write rights add
        // nothing.
        const std::string path = prefix + "/" + c.name;
        if (c.isList()) {
            collect(h, path, paths);
        } else if (c.property && (c.flags & ZK_CF_WRITE) != 0) {
            paths.push_back(path);
        }
    }
}

Handle StoreSettings::property(const std::string& path) const {
    // Names only: no step up or in place may lead out of the setting lists.
    std::istringstream parts(path);
    for (std::string part; std::getline(parts, part, '/');) {
        if (part.empty() || part == "." || part == "..") {
            return -1;
        }
    }
    const Handle h = store_.resolvePath(root_, path);
    if (h == -1 || !store_.raw(h).property) {
        return -1;
    }
    // Climbs to the ancestor directly below root_; the property is accepted only when that
    // ancestor is one of the setting lists found at construction.
    Handle top = h;
    while (store_.raw(top).parent != root_ && store_.raw(top).parent != -1) {
        top = store_.raw(top).parent;
    }
    return std::find(lists_.begin(), lists_.end(), top) != lists_.end() ? h : -1;
}

} // namespace zkdm
