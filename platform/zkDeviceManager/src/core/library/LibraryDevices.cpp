// Opening and closing devices, and finding the device behind a device or driver handle.
#include "Library.h"

#include "core/driver/DeviceAcquisition.h"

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
    device = driver < 0 || segmentOf(driver) >= deviceBySegment_.size()
                 ? nullptr
                 : deviceBySegment_[segmentOf(driver)];
    if (device == nullptr) {
        return DEV_HANDLE_INVALID;
    }
    if (device->driverHandle() == -1) {
        return DEV_NOT_OPEN;
    }
    return device->driverHandle() == driver ? ZK_OK : DEV_HANDLE_INVALID;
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
    if (d->driverHandle() == -1) {
        if (!d->isPresent(*store_)) {
            return DEV_NOT_PRESENT;
        }
        if (zkResult r = d->open(*store_); r != ZK_OK) {
            return r;
        }
        loadStartupSetting(*d);
    }
    *driver = d->driverHandle();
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
    *driver = d->driverHandle();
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
        if (d->driverHandle() != driver) {
            return DEV_HANDLE_INVALID;
        }
        acquisition = d->acquisition();
        d->close(*store_);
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
