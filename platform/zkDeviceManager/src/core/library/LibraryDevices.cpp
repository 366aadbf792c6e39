// Opening and closing devices, and finding the device behind a device or driver handle. Each
// opening has a driver handle of its own (Handle.h), so that a caller still holding the driver
// handle of an earlier opening, or a request number it took under one, cannot act on a later
// opening: every use of such a handle is refused.
#include "Library.h"

#include "core/driver/DeviceAcquisition.h"

#include <algorithm>
#include <mutex>

namespace zkdm {
namespace {
using ReadLock = std::shared_lock<std::shared_mutex>;
using WriteLock = std::unique_lock<std::shared_mutex>;
} // namespace

zkResult Library::deviceOf(Handle device, Device*& out) const {
    if (!store_) {
        return DEV_LIBRARY_NOT_INITIALISED;
    }
    out = nullptr;
    if (device >= 0 && segmentOf(device) < deviceBySegment_.size()) {
        Device* d = deviceBySegment_[segmentOf(device)];
        out = d != nullptr && d->handle() == device ? d : nullptr;
    }
    return out == nullptr ? DEV_HANDLE_INVALID : ZK_OK;
}

zkResult Library::driverOf(Handle driver, Device*& device) const {
    if (!store_) {
        return DEV_LIBRARY_NOT_INITIALISED;
    }
    const std::uint32_t segment = deviceSegmentOf(driver);
    device = driver < 0 || segment >= deviceBySegment_.size() ? nullptr : deviceBySegment_[segment];
    if (device == nullptr) {
        return DEV_HANDLE_INVALID;
    }
    if (device->driverHandle() == -1) {
        return DEV_NOT_OPEN;
    }
    return openingOf(segment) == driver ? ZK_OK : DEV_HANDLE_INVALID;
}

Handle Library::openingOf(std::uint32_t segment) const {
    return segment < openings_.size() ? openings_[segment] : -1;
}

Handle Library::storeHandle(Handle h) const {
    if (!isDriverHandle(h)) {
        return h;
    }
    const std::uint32_t segment = deviceSegmentOf(h);
    return openingOf(segment) == h ? deviceBySegment_[segment]->driverHandle() : -1;
}

Handle Library::publicHandle(Handle h) const {
    const std::uint32_t segment = segmentOf(h);
    const Device* d =
        h >= 0 && segment < deviceBySegment_.size() ? deviceBySegment_[segment] : nullptr;
    return d != nullptr && d->driverHandle() == h ? openingOf(segment) : h;
}

zkResult Library::openDevice(Handle device, Handle* driver) {
    if (driver == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    *driver = -1;
    WriteLock lock(mutex_);
    Device* d = nullptr;
    if (zkResult r = deviceOf(device, d); r != ZK_OK) {
        return r;
    }
    const std::uint32_t segment = segmentOf(device);
    if (d->driverHandle() == -1) {
        if (!d->isPresent(*store_)) {
            return DEV_NOT_PRESENT;
        }
        if (zkResult r = d->open(*store_); r != ZK_OK) {
            return r;
        }
        openings_.resize(std::max<std::size_t>(openings_.size(), segment + 1), -1);
        openings_[segment] = makeDriverHandle(segment, ++openingCount_);
        loadStartupSetting(*d);
    }
    *driver = openings_[segment];
    return ZK_OK;
}

zkResult Library::queryDriverHandle(Handle device, Handle* driver) const {
    if (driver == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    *driver = -1;
    ReadLock lock(mutex_);
    Device* d = nullptr;
    if (zkResult r = deviceOf(device, d); r != ZK_OK) {
        return r;
    }
    *driver = openingOf(segmentOf(device));
    return ZK_OK;
}

zkResult Library::closeDevice(Handle driver, Handle device) {
    // The acquisition stops after the lock is released: its driver thread may be waiting
    // for the lock to publish a frame.
    std::shared_ptr<DeviceAcquisition> acquisition;
    {
        WriteLock lock(mutex_);
        Device* d = nullptr;
        if (zkResult r = deviceOf(device, d); r != ZK_OK) {
            return r;
        }
        if (d->driverHandle() == -1) {
            return DEV_NOT_OPEN;
        }
        if (openingOf(segmentOf(device)) != driver) {
            return DEV_HANDLE_INVALID;
        }
        acquisition = d->acquisition();
        d->close(*store_);
        openings_[segmentOf(device)] = -1;
    }
    if (acquisition) {
        acquisition->shutdown();
    }
    return ZK_OK;
}

zkResult Library::findDriverList(Handle driver, const char* name, std::int32_t type,
                                 Handle* list) const {
    if (list == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    *list = -1;
    ReadLock lock(mutex_);
    Device* d = nullptr;
    if (zkResult r = driverOf(driver, d); r != ZK_OK) {
        return r;
    }
    return d->findDriverList(*store_, name == nullptr ? "" : name, type, *list);
}

} // namespace zkdm
