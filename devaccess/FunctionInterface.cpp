/*
 * Builds a device's request machinery: the constructor binds four driver lists in turn with one
 * locator and then creates the Request objects. updateRequests keeps those objects in step with
 * the request list's size.
 */
#include "devaccess/FunctionInterface.h"

#include "devaccess/ComponentIterator.h"
#include "devaccess/Device.h"
#include "devaccess/DeviceComponentLocator.h"

namespace Tolvex::revavaz {

FunctionInterface::FunctionInterface(Device* device, RequestFactory* factory)
    : m_data(std::in_place, device, factory) {
    device->open();
    DeviceComponentLocator locator;
    m_data->settingList = ComponentList(locator.bindSearchBaseList(device, ZK_DLT_SETTING));
    m_data->requestList = ComponentList(locator.bindSearchBaseList(device, ZK_DLT_REQUEST));
    m_data->imageRequestControlList =
        ComponentList(locator.bindSearchBaseList(device, ZK_DLT_REQUEST_CONTROL));
    // The system-settings list is bound only as the search base for RequestCount; it is not kept.
    locator.bindSearchBaseList(device, ZK_DLT_SYSTEM_SETTINGS);
    locator.bindComponent(m_data->requestCount, "RequestCount");
    updateRequests();
}

void FunctionInterface::updateRequests() {
    FunctionInterfaceData& data = *m_data;
    const std::size_t listSize = data.requestList.size();
    // A shrunk list only drops the trailing Request objects, without walking any entries.
    if (data.requests.size() > listSize) {
        data.requests.resize(listSize);
        return;
    }
    if (data.requests.size() == listSize) {
        return;
    }
    ComponentIterator entry = ComponentIterator(data.requestList.handle()).firstChild();
    // Skips the entries that already have objects; with 8 objects and 10 entries the walk starts
    // at the ninth.
    for (std::size_t skipped = 0; skipped < data.requests.size() && entry.isValid(); ++skipped) {
        ++entry;
    }
    for (; entry.isValid(); ++entry) {
        // Each number is the new object's position, so numbers run 0, 1, 2 in list order.
        const int requestNr = static_cast<int>(data.requests.size());
        std::unique_ptr<Request> request(data.factory != nullptr
                                             ? data.factory->create(data.device, requestNr)
                                             : new Request(data.device, requestNr));
        data.requests.push_back(std::move(request));
    }
}

} // namespace Tolvex::revavaz
