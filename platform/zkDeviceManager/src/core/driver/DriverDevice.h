// One device as a driver publishes it to the library. A driver (the virtual camera is the
// first) creates Device objects; the library keeps them in its device list and calls them
// with its lock held: for writing in open, close and valueChanged, for reading otherwise.
#pragma once

#include "core/store/ComponentStore.h"

#include <memory>
#include <string>
#include <string_view>

namespace zkdm {

class DeviceAcquisition;
class StoreAccess;

// Why a device could not be created: DEV_DESCRIPTION_INVALID for a device that cannot work
// as described, DEV_OUT_OF_MEMORY for one that does not fit its segment.
struct DeviceError {
    zkResult code = ZK_OK;
    std::string message;
};

class Device {
public:
    virtual ~Device() = default;

    virtual const std::string& serial() const = 0;
    // The device handle: the device's entry list in the device list.
    virtual Handle handle() const = 0;
    // The root list of the open device's driver tree; -1 while closed. Callers name it by the
    // driver handle the library gives each opening (Handle.h).
    virtual Handle driverHandle() const = 0;
    virtual bool isPresent(const ComponentStore& store) const = 0;

    // Publishes the driver tree under the root list. The device's own threads reach the
    // store through `access` from now on until it closes.
    virtual zkResult open(ComponentStore& store, StoreAccess& access) = 0;
    virtual void close(ComponentStore& store) = 0;

    // findDriverList of an open device; "" names the type's default list.
    virtual zkResult findDriverList(const ComponentStore& store, std::string_view name,
                                    std::int32_t type, Handle& list) const = 0;
    // The image request control list for an id of requestImage (0 = "Base"); -1 if none.
    virtual Handle requestControl(const ComponentStore& store, std::int32_t id) const = 0;

    // A property of this device's segment changed value through the library (a write,
    // a restore or a method); its counters have already moved. An error code means the
    // device cannot follow the change (the rules it sets off do not settle): the device has
    // taken back what it changed in turn, and the caller puts the property back.
    virtual zkResult valueChanged(ComponentStore& store, Handle property) = 0;

    // Asked before a write through the library stores `proposed` as the property's new
    // data: an error code refuses the write and nothing changes.
    virtual zkResult acceptWrite(ComponentStore& store, Handle property,
                                 const PropertyData& proposed) = 0;

    // The acquisition of the open device; nothing while it is closed. Its calls publish into
    // the store and so must be made without the library's lock.
    virtual std::shared_ptr<DeviceAcquisition> acquisition() const = 0;

    // Makes the device present or absent, as plugging it in and pulling it out would.
    virtual void setPresent(ComponentStore& store, bool present) = 0;
};

} // namespace zkdm
