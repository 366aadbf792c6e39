// A locator bound to one of an open device's driver lists, found by list type.
#pragma once

#include "devaccess/ComponentLocatorBase.h"

namespace Tolvex::revavaz {

class Device;

class DeviceComponentLocator : public ComponentLocatorBase {
public:
    DeviceComponentLocator() = default;

    // Opens the device if needed and makes its list of `listType` (zkDriverListType) called
    // `name` ("" for the type's default list) the search base, which it returns.
    zkHandle bindSearchBaseList(Device* device, int listType, const std::string& name = {});
};

} // namespace Tolvex::revavaz
