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
    const uint32_t first = m_firstSkippedIndex.value_or(static_cast<uint32_t>(m_devices.size()));
    m_firstSkippedIndex.reset();
    if (count <= first) {
        m_lastChangeCount = changeCount;
        return false;
    }
    for (uint32_t index = first; index < count; ++index) {
        zkHandle device = ZK_INVALID_HANDLE;
        // A failing lookup skips the index for this scan only: the scan is not remembered, so
        // the next call looks the index up again instead of leaving its device out for good.
        // A device listed already is recognised by its handle (after a skipped index the
        // positions no longer match the library's indexes).
        if (findDevice(&device, ZK_DEVICE_BY_SERIAL, "*", index, '*') != ZK_OK ||
            device == ZK_INVALID_HANDLE) {
            if (!m_firstSkippedIndex) {
                m_firstSkippedIndex = index;
            }
            continue;
        }
        if (std::none_of(m_devices.begin(), m_devices.end(), [device](const auto& listed) {
                return listed->deviceHandle() == device;
            })) {
            m_devices.push_back(std::unique_ptr<Device>(new Device(device)));
        }
    }
    if (!m_firstSkippedIndex) {
        m_lastChangeCount = changeCount;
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
    const zkResult found = findDevice(&device, ZK_DEVICE_BY_SERIAL, serial.c_str(), 0, '*');
    if (found == DEV_NOT_FOUND) {
        return nullptr;
    }
    // Any other failure is the library's, not an answer about the serial: taken for "no such
    // device", it would make the window act on nothing without a word.
    if (found != ZK_OK) {
        throwFromErrorCode("Tolvex::revavaz::DeviceManager::getDeviceBySerial", __LINE__, found,
                           ZK_INVALID_HANDLE, "Looking up device " + serial + " failed");
    }
    const auto it = std::find_if(m_devices.begin(), m_devices.end(), [device](const auto& listed) {
        return listed->deviceHandle() == device;
    });
    return it != m_devices.end() ? it->get() : nullptr;
}

} // namespace Tolvex::revavaz
