/*
 * Binds an image request control. The locator selects the device's request control list named
 * `name` and keeps its handle for requestControlId. It then binds the five properties by name
 * within that list.
 */
#include "devaccess/ImageRequestControl.h"

#include "devaccess/DeviceComponentLocator.h"

namespace Tolvex::revavaz {

ImageRequestControl::ImageRequestControl(Device* device, const std::string& name)
    : ComponentCollection(device) {
    DeviceComponentLocator locator;
    m_searchBase = locator.bindSearchBaseList(device, ZK_DLT_REQUEST_CONTROL, name);
    locator.bindComponent(mode, "Mode");
    locator.bindComponent(imageCount, "ImageCount");
    locator.bindComponent(setting, "Setting");
    locator.bindComponent(resultQueue, "ResultQueue");
    locator.bindComponent(requestToUse, "RequestToUse");
}

} // namespace Tolvex::revavaz
