// The acquisition of one open device as the library uses it: the request queue a caller fills
// and empties, whatever the driver does to fill requests. Every member may be called from
// several threads at once, and without the library's lock: a driver publishes its results
// into the store, which needs the lock.
#pragma once

#include "zkDeviceManager.h"

#include <cstdint>
#include <memory>

namespace zkdm {

class DeviceAcquisition {
public:
    virtual ~DeviceAcquisition() = default;

    // Stops the driver and waits for it to end; callers still waiting for a result get
    // DEV_NOT_OPEN, and so does every later call.
    virtual void shutdown() = 0;

    // The request number queued, or DEV_NO_FREE_REQUEST.
    virtual std::int32_t requestImage() = 0;
    virtual zkResult waitForResult(std::int32_t timeout_ms, std::int32_t& requestNr) = 0;
    virtual zkResult unlockRequest(std::int32_t requestNr) = 0;
    // Queued requests come back aborted.
    virtual zkResult resetRequestQueue() = 0;
    // Describes the image of a finished request in `buffer`; `owner` keeps its memory after
    // shutdown too.
    virtual zkResult describeImage(std::int32_t requestNr, ImageBuffer& buffer,
                                   std::shared_ptr<const void>* owner = nullptr) const = 0;
    virtual std::int32_t requestCount() const = 0;

    // The device was pulled out (or plugged in again): requests fail (or are filled again).
    virtual void unplug() = 0;
    virtual void replug() = 0;
};

} // namespace zkdm
