/*
 * Binds a device's standard properties by name and tracks its open state through the driver handle
 * cached in the shared record. refreshDriverHandle is the one path that reads that cache: while it
 * holds -1 it asks the library, so a device opened by other means is picked up. open, isOpen,
 * close and driverHandle all go through it before acting.
 */
#include "devaccess/Device.h"

#include "devaccess/ComponentLocator.h"
#include "devaccess/TolvexRevavazException.h"

namespace Tolvex::revavaz {

Device::Device(zkHandle device) : m_data(std::in_place, device), userData(device) {
    // The boolean each bindComponent returns is not checked, so binding goes on past a property it
    // did not find.
    const ComponentLocator locator(device);
    locator.bindComponent(deviceClass, "DeviceClass");
    locator.bindComponent(family, "Family");
    locator.bindComponent(product, "Product");
    locator.bindComponent(capabilities, "Capabilities");
    locator.bindComponent(serial, "Serial");
    locator.bindComponent(state, "State");
    locator.bindComponent(deviceID, "DeviceID");
    locator.bindComponent(deviceVersion, "DeviceVersion");
    locator.bindComponent(firmwareVersion, "FirmwareVersion");
    locator.bindComponent(loadSettingsProperty, "LoadSettings");
    locator.bindComponent(autoLoadSettingOrder, "AutoLoadSettingOrder");
    locator.bindComponent(interfaceLayout, "InterfaceLayout");
    locator.bindComponent(customDataDirectory, "CustomDataDirectory");
    locator.bindComponent(defaultRequestCount, "DefaultRequestCount");
    locator.bindComponent(resultQueueCount, "ResultQueueCount");
    locator.bindComponent(allowUnrecommendedFeatures, "AllowUnrecommendedFeatures");
    locator.bindComponent(acquisitionStartStopBehaviour, "AcquisitionStartStopBehaviour");
    locator.bindComponent(HWUpdateResult, "HWUpdateResult");
    locator.bindComponent(desiredAccess, "DesiredAccess");
    locator.bindComponent(grantedAccess, "GrantedAccess");
}

zkHandle Device::refreshDriverHandle() const {
    std::atomic<zkHandle>& driver = m_data->driver;
    // Only an unset cache is refreshed; a stored handle is returned without asking the library
    // again.
    zkHandle handle = driver.load();
    if (handle == ZK_INVALID_HANDLE) {
        // A failed query leaves the handle at -1: the device counts as not open.
        zkHandle queried = ZK_INVALID_HANDLE;
        if (queryDriverHandle(m_data->device, &queried) == ZK_OK) {
            handle = queried;
            driver.store(handle);
        }
    }
    return handle;
}

void Device::open() {
    // A device already open, whether through this object, a copy or the library, needs nothing
    // more.
    if (refreshDriverHandle() != ZK_INVALID_HANDLE) {
        return;
    }
    zkHandle handle = ZK_INVALID_HANDLE;
    const zkResult result = openDevice(m_data->device, &handle);
    if (result != ZK_OK) {
        throwFromErrorCode("Tolvex::revavaz::Device::open", 5235, result, ZK_INVALID_HANDLE,
                           "Open device failed");
    }
    // The handle is cached right away, so isOpen and driverHandle see it without a further query.
    m_data->driver.store(handle);
}

bool Device::isOpen() const {
    return refreshDriverHandle() != ZK_INVALID_HANDLE;
}

void Device::close() {
    const zkHandle driver = refreshDriverHandle();
    if (driver == ZK_INVALID_HANDLE) {
        return;
    }
    // A device the library did not close stays open, and the caller learns why.
    if (const zkResult result = closeDevice(driver, m_data->device); result != ZK_OK) {
        throwFromErrorCode("Tolvex::revavaz::Device::close", __LINE__, result, ZK_INVALID_HANDLE,
                           "Close device failed");
    }
    // The cache is reset only after a successful close; on a throw it keeps the handle and the
    // device counts as open.
    m_data->driver.store(ZK_INVALID_HANDLE);
}

zkHandle Device::driverHandle() const {
    return refreshDriverHandle();
}

} // namespace Tolvex::revavaz
