// The acquisition operations of the library: each finds the open device's acquisition under
// the lock and then works without it, because waiting for a result may take long and the
// acquisition publishes into the store itself.
#include "ImageBufferRegistry.h"
#include "Library.h"
#include "core/driver/DeviceAcquisition.h"

#include <mutex>

namespace zkdm {
namespace {
using ReadLock = std::shared_lock<std::shared_mutex>;
using WriteLock = std::unique_lock<std::shared_mutex>;
} // namespace

// Takes the write lock, so no reader sees the store half updated; once the store is gone (library
// not initialised), `update` is skipped without a report.
void Library::update(const std::function<void(ComponentStore&)>& update) {
    WriteLock lock(mutex_);
    if (store_) {
        update(*store_);
    }
}

// A shared lock: several readers may run at once, but each waits for any update in progress;
// without a store `read` is not called.
void Library::read(const std::function<void(const ComponentStore&)>& read) const {
    ReadLock lock(mutex_);
    if (store_) {
        read(*store_);
    }
}

// The shared pointer keeps the acquisition usable after the read lock is released, even if the
// device is closed meanwhile.
zkResult Library::acquisitionOf(Handle driver, std::shared_ptr<DeviceAcquisition>& engine) const {
    ReadLock lock(mutex_);
    Device* d = nullptr;
    if (zkResult r = driverOf(driver, d); r != ZK_OK) {
        return r;
    }
    engine = d->acquisition();
    // An open driver whose device holds no acquisition answers DEV_NOT_OPEN.
    return engine ? ZK_OK : DEV_NOT_OPEN;
}

zkResult Library::requestImage(Handle driver, std::int32_t requestControl) {
    std::shared_ptr<DeviceAcquisition> engine;
    {
        ReadLock lock(mutex_);
        Device* d = nullptr;
        if (zkResult r = driverOf(driver, d); r != ZK_OK) {
            return r;
        }
        // The request control is taken from the store under the lock; an answer of -1 is refused
        // before any request is made.
        if (d->requestControl(*store_, requestControl) == -1) {
            return DEV_INVALID_REQUEST_CONTROL;
        }
        engine = d->acquisition();
    }
    // The request itself runs without the lock.
    return engine ? engine->requestImage() : DEV_NOT_OPEN;
}

zkResult Library::waitForResult(Handle driver, std::int32_t timeout_ms, std::int32_t* requestNr) {
    if (requestNr == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    std::shared_ptr<DeviceAcquisition> engine;
    if (zkResult r = acquisitionOf(driver, engine); r != ZK_OK) {
        return r;
    }
    // No lock is held while waiting up to timeout_ms, so other calls and the acquisition's
    // publishing into the store go on meanwhile.
    return engine->waitForResult(timeout_ms, *requestNr);
}

zkResult Library::unlockRequest(Handle driver, std::int32_t requestNr) {
    std::shared_ptr<DeviceAcquisition> engine;
    if (zkResult r = acquisitionOf(driver, engine); r != ZK_OK) {
        return r;
    }
    return engine->unlockRequest(requestNr);
}

zkResult Library::resetRequestQueue(Handle driver) {
    std::shared_ptr<DeviceAcquisition> engine;
    if (zkResult r = acquisitionOf(driver, engine); r != ZK_OK) {
        return r;
    }
    return engine->resetRequestQueue();
}

zkResult Library::requestImageBuffer(Handle driver, std::int32_t requestNr, ImageBuffer** slot) {
    // Both the slot and the buffer it points to must exist, since fill works on `*slot`.
    if (slot == nullptr || *slot == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    std::shared_ptr<DeviceAcquisition> engine;
    if (zkResult r = acquisitionOf(driver, engine); r != ZK_OK) {
        return r;
    }
    return ImageBufferRegistry::instance().fill(
        *slot, [&](ImageBuffer& buffer, std::shared_ptr<const void>& memory) {
            // The registry's fill runs this with the caller's buffer; describeImage fills it for
            // request `requestNr` and may set the memory behind it.
            return engine->describeImage(requestNr, buffer, &memory);
        });
}

} // namespace zkdm
