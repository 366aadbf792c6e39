// The devices the library lists: the drivers of the driver table, the devices they found,
// which device owns which segment of the store, the driver handle of each device's current
// opening, and the library's option list (with its methods to scan again and to unplug and
// replug a device).
//
// Each opening has a driver handle of its own (Handle.h), so that a caller still holding the
// driver handle of an earlier opening, or a request number it took under one, cannot act on a
// later opening: every use of such a handle is refused. Every member is called with the
// library's lock held, the write lock for what changes the list or the store.
#pragma once

#include "core/driver/DeviceAcquisition.h"
#include "core/driver/DriverDevice.h"
#include "core/driver/DriverTable.h"
#include "core/store/ComponentStore.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zkdm {

class DeviceRegistry {
public:
    // Makes one driver of every row of the driver table, the device list and the option list
    // in `store`, and lists the devices the drivers find. `openingCount` numbers the openings;
    // it outlives the registry, so that a driver handle of an earlier library session does not
    // name an opening of a later one.
    DeviceRegistry(ComponentStore& store, std::uint16_t& openingCount);
    DeviceRegistry(const DeviceRegistry&) = delete;
    DeviceRegistry& operator=(const DeviceRegistry&) = delete;

    Handle deviceList() const { return deviceList_; }
    std::uint32_t count() const { return static_cast<std::uint32_t>(devices_.size()); }
    // The device of the `index`th serial that matches `pattern`, in which `wildcard` stands
    // for any run of characters; -1 if there is none.
    Handle find(std::string_view pattern, char wildcard, std::uint32_t index) const;

    // The device of a device handle.
    zkResult deviceOf(Handle device, Device*& out) const;
    // The open device of the driver handle of its current opening.
    zkResult driverOf(Handle driver, Device*& out) const;
    // The device whose segment holds `h`; nullptr for the library's own components.
    Device* ownerOf(Handle h) const;

    // Gives the device of `segment`, just opened, the driver handle of a new opening.
    Handle beginOpening(std::uint32_t segment);
    // The device of `segment` closed: its driver handle names nothing from now on.
    void endOpening(std::uint32_t segment);
    // The driver handle of the current opening of the device in `segment`; -1 while closed.
    Handle openingOf(std::uint32_t segment) const;
    // The store's handle for a caller's: the driver handle of a device's current opening
    // stands for the root list of its driver tree, that of an earlier opening for none (-1).
    Handle storeHandle(Handle h) const;
    // The caller's handle for one of the store's: the root list of an open device's driver
    // tree is seen as the driver handle of its opening.
    Handle publicHandle(Handle h) const;

    // Lists the device a description text describes; the first driver that reads
    // descriptions takes it.
    zkResult addDescribed(const char* description, Handle* device);

    // Closes every device and answers their acquisitions, to be shut down once the lock is
    // released.
    std::vector<std::shared_ptr<DeviceAcquisition>> closeAll();

private:
    // Asks every driver for its devices and lists those whose serial is new; answers how
    // many were added.
    int discover(Driver::Scan scan);
    // Lists the devices found whose serial is new, in the order of their serials.
    int addFound(FoundDevices& found);
    zkResult addFoundDevice(FoundDevice& found, Handle* device);
    void buildOptions();
    void reportDescriptionError(const std::string& message, bool toStderr);
    // Unplugs (or plugs in again) the device with this serial; its acquisition follows once
    // the lock is released, through `afterUnlock`.
    zkResult setPresent(const std::string& serial, bool present,
                        std::vector<std::function<void()>>& afterUnlock);

    ComponentStore& store_;
    std::uint16_t& openingCount_;
    std::vector<NamedDriver> drivers_;
    std::vector<std::unique_ptr<Device>> devices_;
    std::vector<Device*> deviceBySegment_;
    // By segment, the driver handle of the device's current opening; -1 while it is closed.
    std::vector<Handle> openings_;
    Handle deviceList_ = -1;
    Handle descriptionErrors_ = -1;
};

} // namespace zkdm
