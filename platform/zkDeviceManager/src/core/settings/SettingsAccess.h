#pragma once

#include "zkDeviceManager.h"

#include <string>
#include <vector>

namespace zkdm {

// What a settings file is read from and written to: the writable properties of a device's
// setting lists, each named by its path of component names below the device
// ("Base/Camera/Exposure_us"), with all of its values as text.
class SettingsAccess {
public:
    virtual ~SettingsAccess() = default;

    // Every writable property of the setting lists, in tree order.
    virtual std::vector<std::string> writableProperties() const = 0;
    // Whether the setting lists have a property at `path`, writable now or not: which
    // properties are writable may depend on the values of others.
    virtual bool hasProperty(const std::string& path) const = 0;
    // Whether the property could hold these values at all: their type, dictionary and count
    // (a file never changes how many values a property of one value or of a fixed count
    // holds), but not limits, which may depend on the values of others. When not, `why` says what
    // is wrong with them ("'loud' is not a number").
    virtual bool fits(const std::string& path, const std::vector<std::string>& values,
                      std::string& why) const = 0;
    virtual zkResult read(const std::string& path, std::vector<std::string>& values) const = 0;
    // Writes the values as a caller's write would; when the device refuses them, `why` says
    // what it refused ("100000 is above the maximum 256").
    virtual zkResult write(const std::string& path, const std::vector<std::string>& values,
                           std::string& why) = 0;
    // Keeps the device's whole state as it is before a load writes anything: every value,
    // limit and write right that the writes, and whatever they set off, may change.
    virtual void keepState() = 0;
    // Puts back what keepState kept as one step, whatever the write rights are meanwhile.
    virtual void restoreState() = 0;
};

// The device a settings file was saved from. Only the family must match when loading.
struct SettingsOrigin {
    std::string family;
    std::string product;
    std::string serial;
};

} // namespace zkdm
