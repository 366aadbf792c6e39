// A driver: a kind of device the library can list and open. The library asks every driver of
// the driver table (DriverTable.h) for its devices when it starts and when it scans again,
// and gives each device found a segment of the store of its own.
#pragma once

#include "DriverDevice.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zkdm {

class TreeBuilder;

// A device a driver found and the library has not listed yet.
class FoundDevice {
public:
    virtual ~FoundDevice() = default;

    virtual const std::string& serial() const = 0;
    // Where the device was found, for messages about it (a file, "built-in ...").
    virtual const std::string& source() const = 0;

    // Builds the device's entry under `deviceList` and its (still closed) driver tree in
    // `segment`. On failure answers nullptr and says why in `error`. The library's write lock
    // is held.
    virtual std::unique_ptr<Device> create(ComponentStore& store, std::uint32_t segment,
                                           Handle deviceList, DeviceError& error) = 0;
};

using FoundDevices = std::vector<std::unique_ptr<FoundDevice>>;
// Receives a message about a device that was left out.
using ProblemReport = std::function<void(const std::string& message)>;

class Driver {
public:
    enum class Scan {
        Start,  // the library starts: every device the driver can offer
        Rescan, // looks again where devices may have been added since the start
    };

    virtual ~Driver() = default;

    // Adds what the driver lets callers see of its configuration to the library's option
    // list. The library's write lock is held.
    virtual void addOptions(TreeBuilder& builder, Handle options) = 0;

    // Appends the devices the driver finds to `found`; every device left out is reported
    // through `problem`. The library's write lock is held.
    virtual void discover(Scan scan, FoundDevices& found, const ProblemReport& problem) = 0;

    // The device that `text` describes in the driver's description format; nullptr with
    // `error` set when the text is refused, nullptr with `error` empty when the driver reads
    // no descriptions.
    virtual std::unique_ptr<FoundDevice> describedDevice(std::string_view text,
                                                         std::string& error) = 0;
};

} // namespace zkdm
