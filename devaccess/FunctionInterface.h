// An open device's request machinery: one Request per request slot the device publishes,
// the request and image-request-control lists, and "RequestCount". Copies share one record;
// the last one deletes the Request objects.
#pragma once

#include "devaccess/ComponentList.h"
#include "devaccess/EnumPropertyI.h"
#include "devaccess/Request.h"
#include "devaccess/SharedRecord.h"

#include <memory>
#include <vector>

namespace Tolvex::revavaz {

class Device;

// Makes the Request objects of a FunctionInterface, for devices whose requests carry more.
class RequestFactory {
public:
    virtual ~RequestFactory() = default;
    virtual Request* create(Device* device, int requestNr) = 0;
};

class FunctionInterface {
public:
    // Opens the device, binds its lists and creates a Request per entry of its request list;
    // requests come from `factory` when one is given (it must outlive this object).
    explicit FunctionInterface(Device* device, RequestFactory* factory = nullptr);
    FunctionInterface(const FunctionInterface&) = default;
    FunctionInterface& operator=(const FunctionInterface&) = default;
    virtual ~FunctionInterface() = default;

    // Brings the Request objects in line with the request list: deletes those beyond its
    // size, or appends one per further entry.
    void updateRequests();
    unsigned int requestObjectCount() const {
        return static_cast<unsigned int>(m_data->requests.size());
    }
    // Throws std::out_of_range for an index at or beyond requestObjectCount().
    Request* getRequest(unsigned int index) const { return m_data->requests.at(index).get(); }

    Device* device() const { return m_data->device; }
    const ComponentList& requestList() const { return m_data->requestList; }
    const ComponentList& imageRequestControlList() const { return m_data->imageRequestControlList; }
    // The device's list of type 0 (ZK_DLT_SETTING).
    const ComponentList& settingList() const { return m_data->settingList; }
    const EnumPropertyI<int>& requestCount() const { return m_data->requestCount; }

private:
    struct FunctionInterfaceData {
        Device* device;
        RequestFactory* factory;
        ComponentList requestList{};
        ComponentList imageRequestControlList{};
        std::vector<std::unique_ptr<Request>> requests{};
        EnumPropertyI<int> requestCount{};
        ComponentList settingList{};
    };

    SharedRecord<FunctionInterfaceData> m_data;
};

} // namespace Tolvex::revavaz
