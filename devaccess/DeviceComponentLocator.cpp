/*
 * Finds a driver list of a device by type and name and makes that list the locator's search base.
 */
#include "devaccess/DeviceComponentLocator.h"

#include "devaccess/Device.h"
#include "devaccess/TolvexRevavazException.h"

namespace Tolvex::revavaz {

zkHandle DeviceComponentLocator::bindSearchBaseList(Device* device, int listType,
                                                    const std::string& name) {
    // Opening comes first because the driver handle is -1 while the device is closed, and the list
    // lookup needs it.
    device->open();
    zkHandle list = ZK_INVALID_HANDLE;
    const zkResult result =
        findDriverList(device->driverHandle(), name.c_str(), listType, 0, &list);
    if (result != ZK_OK) {
        throwFromErrorCode("Tolvex::revavaz::DeviceComponentLocator::bindSearchBaseList", 6324,
                           result, ZK_INVALID_HANDLE,
                           "Couldn't find list '" + name + "'(type: " + std::to_string(listType) +
                               ")");
    }
    // With no path given, the list itself becomes the search base.
    return bindSearchBase(list);
}

} // namespace Tolvex::revavaz
