#include "ValueWriter.h"

namespace zkdm {

zkResult ValueWriter::writable(Handle h, const Component*& target) const {
    target = store_.find(h);
    if (target == nullptr) {
        return PH_COMPONENT_ID_INVALID;
    }
    if (!target->property) {
        return PH_NOT_A_PROPERTY;
    }
    return (target->flags & ZK_CF_WRITE) != 0 ? ZK_OK : PH_NO_WRITE_RIGHTS;
}

zkResult ValueWriter::commit(Handle h, PropertyData proposed) {
    if (Device* d = devices_.ownerOf(h); d != nullptr) {
        if (zkResult r = d->acceptWrite(store_, h, proposed); r != ZK_OK) {
            return r;
        }
    }
    std::swap(*store_.raw(h).property, proposed);
    const zkResult r = changed(h);
    if (r != ZK_OK) {
        putBack(h, std::move(proposed));
    }
    return r;
}

zkResult ValueWriter::changed(Handle h) {
    store_.touch(h);
    Device* d = devices_.ownerOf(h);
    return d != nullptr ? d->valueChanged(store_, h) : ZK_OK;
}

void ValueWriter::putBack(Handle h, PropertyData before) {
    *store_.raw(h).property = std::move(before);
    store_.touch(h);
}

zkResult ValueWriter::writeText(Handle h, std::string_view text, std::int32_t index) {
    const Component* c = nullptr;
    if (zkResult r = writable(h, c); r != ZK_OK) {
        return r;
    }
    PropertyData proposed = *c->property;
    if (zkResult r = proposed.write(text, index, (c->flags & ZK_CF_FIXED_SIZE) != 0); r != ZK_OK) {
        return r;
    }
    return commit(h, std::move(proposed));
}

zkResult ValueWriter::writeValues(Handle h, std::span<const std::string> values) {
    const Component* c = nullptr;
    if (zkResult r = writable(h, c); r != ZK_OK) {
        return r;
    }
    const bool fixedSize = (c->flags & ZK_CF_FIXED_SIZE) != 0;
    PropertyData proposed = *c->property;
    // One value at a time: a dictionary text may hold blanks.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (zkResult r = proposed.write(values[i], static_cast<std::int32_t>(i), fixedSize)) {
            return r;
        }
    }
    if (values.size() < proposed.count()) {
        if (fixedSize) {
            return PH_NO_MODIFY_SIZE_RIGHTS;
        }
        proposed.truncate(values.size());
    }
    return commit(h, std::move(proposed));
}

zkResult ValueWriter::restoreDefault(Handle h) {
    const Component* target = store_.find(h);
    if (target == nullptr) {
        return PH_COMPONENT_ID_INVALID;
    }
    if (target->property && (target->flags & ZK_CF_WRITE) == 0) {
        return PH_NO_WRITE_RIGHTS;
    }
    // A list restores what may be written below it; read-only values belong to the device.
    std::vector<Handle> below;
    store_.forEachBelow(h, [&](Handle handle, Component& c) {
        if (c.property) {
            below.push_back(handle);
        }
    });
    return restoreDefaults(below);
}

zkResult ValueWriter::restoreDefaults(std::span<const Handle> properties) {
    // Every value is restored before the device reacts to any, so that its rules see the
    // description's values together; a device keeps what it cannot give up (requests in use)
    // in its reaction. A value whose device cannot follow keeps what it had, and the call
    // says so.
    std::vector<std::pair<Handle, PropertyData>> restored;
    for (const Handle handle : properties) {
        Component& c = store_.raw(handle);
        if (c.property && (c.flags & ZK_CF_WRITE) != 0 && !c.property->isDefault()) {
            restored.emplace_back(handle, *c.property);
            c.property->restoreDefault();
        }
    }
    zkResult result = ZK_OK;
    for (auto& [handle, before] : restored) {
        if (zkResult refused = changed(handle); refused != ZK_OK) {
            putBack(handle, std::move(before));
            result = refused;
        }
    }
    return result;
}

} // namespace zkdm
