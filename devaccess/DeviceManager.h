// The program's entry to the library: initialises it on construction, closes it on
// destruction, and keeps one Device per device the library has reported, in index order.
#pragma once

#include "devaccess/Device.h"

#include <memory>
#include <optional>
#include <vector>

namespace Tolvex::revavaz {

class DeviceManager {
public:
    // Initialises the library; throws (message "DMR_Init failed" for device errors) when it
    // cannot.
    DeviceManager();
    DeviceManager(const DeviceManager&) = delete;
    DeviceManager& operator=(const DeviceManager&) = delete;
    virtual ~DeviceManager();

    // Appends a Device for every device the library reports beyond those already listed;
    // true when it scanned at least one new index. An index whose lookup fails is skipped and
    // looked up again by the next call.
    bool updateDeviceList();
    unsigned int deviceCount();
    // Throws std::out_of_range for an index at or beyond deviceCount().
    Device* getDevice(unsigned int index);
    // The listed device with this serial, or nullptr when the library knows no such device;
    // throws when the library fails to look it up.
    Device* getDeviceBySerial(const std::string& serial);
    // The library's list of devices; its change counter moves when devices come and go.
    zkHandle deviceListHandle() const { return m_deviceList; }

private:
    zkHandle m_deviceList = ZK_INVALID_HANDLE;
    std::vector<std::unique_ptr<Device>> m_devices;
    // Change counter of the device list at the last scan; none before the first scan.
    std::optional<int> m_lastChangeCount;
    // The first index the last scan had to skip; the next scan starts there.
    std::optional<uint32_t> m_firstSkippedIndex;
};

} // namespace Tolvex::revavaz
