#include "devaccess/DeviceManager.h"

#include "devaccess/TolvexRevavazException.h"

#include <algorithm>
#include <stdexcept>

namespace Tolvex::revavaz {

DeviceManager::DeviceManager() {
    const zkResult result = DMR_Init(&m_deviceList);
    if (result != ZK_OK) {
        throwFromErrorCode("Tolvex::revavaz::DeviceManager::DeviceManager", 5766, result,
                           ZK_INVALID_HANDLE, "DMR_Init failed");
    }
}

DeviceManager::~DeviceManager() {
    m_devices.clear();
    closeLibrary();
}

bool DeviceManager::updateDeviceList() {
    const int changeCount = Component(m_deviceList).changedCounter();
    if (m_lastChangeCount == changeCount) {
        return false;
    }
    uint32_t count = 0;
    if (getDeviceCount(&count) != ZK_OK) {
        return false; // not remembered as scanned, so the next call asks again
    }
    m_lastChangeCount = changeCount;
    if (count <= m_devices.size()) {
        return false;
    }
    for (uint32_t index = static_cast<uint32_t>(m_devices.size()); index < count; ++index) {
        zkHandle device = ZK_INVALID_HANDLE;
        // A failing lookup skips the index; so does a device that is listed already (after a
        // skipped index the positions no longer match the library's indexes).
        if (findDevice(&device, ZK_DEVICE_BY_SERIAL, "*", index, '*') != ZK_OK ||
            device == ZK_INVALID_HANDLE ||
            std::any_of(m_devices.begin(), m_devices.end(), [device](const auto& listed) {
                return listed->deviceHandle() == device;
            })) {
            continue;
        }
        m_devices.push_back(std::unique_ptr<Device>(new Device(device)));
    }
    return true;
}

unsigned int DeviceManager::deviceCount() {
    updateDeviceList();
    return static_cast<unsigned int>(m_devices.size());
}

Device* DeviceManager::getDevice(unsigned int index) {
    updateDeviceList();
    return m_devices.at(index).get();
}

Device* DeviceManager::getDeviceBySerial(const std::string& serial) {
    updateDeviceList();
    zkHandle device = ZK_INVALID_HANDLE;
    if (findDevice(&device, ZK_DEVICE_BY_SERIAL, serial.c_str(), 0, '*') != ZK_OK) {
        return nullptr;
    }
    const auto it = std::find_if(m_devices.begin(), m_devices.end(), [device](const auto& listed) {
        return listed->deviceHandle() == device;
    });
    return it != m_devices.end() ? it->get() : nullptr;
}

} // namespace Tolvex::revavaz
