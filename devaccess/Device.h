// One device of the library: opens it on demand and offers its standard properties.
// Copies share the open state (the driver handle) through a reference-counted record.
#pragma once

#include "devaccess/EnumPropertyI.h"
#include "devaccess/PropertyS.h"
#include "devaccess/SharedRecord.h"
#include "devaccess/UserData.h"

#include <atomic>

namespace Tolvex::revavaz {

class DeviceManager;

class Device {
private:
    // The open state, shared by all copies. The acquisition worker refreshes the driver
    // handle while the user-interface thread uses the device, hence the atomic.
    struct DeviceData {
        zkHandle device;
        std::atomic<zkHandle> driver{ZK_INVALID_HANDLE};
    };
    // First member, so that it exists before the user data below binds.
    SharedRecord<DeviceData> m_data;

public:
    // Opens the device unless the library already has it open; idempotent.
    void open();
    bool isOpen() const;
    // Closes the device if it is open; throws, and the device stays open, when the library
    // fails to close it.
    void close();
    zkHandle deviceHandle() const { return m_data->device; }
    // The driver handle of the open device, -1 while it is closed.
    zkHandle driverHandle() const;

    UserData userData;
    // Standard properties; one the device does not publish keeps the handle -1.
    EnumPropertyI<TDeviceClass> deviceClass;
    PropertyS family;
    PropertyS product;
    EnumPropertyI<TDeviceCapability> capabilities;
    PropertyS serial;
    EnumPropertyI<TDeviceState> state;
    EnumPropertyI<int> deviceID;
    PropertyS deviceVersion;
    EnumPropertyI<int> firmwareVersion;
    EnumPropertyI<TDeviceLoadSettings> loadSettingsProperty;
    PropertyS autoLoadSettingOrder;
    EnumPropertyI<TDeviceInterfaceLayout> interfaceLayout;
    PropertyS customDataDirectory;
    EnumPropertyI<int> defaultRequestCount;
    EnumPropertyI<int> resultQueueCount;
    EnumPropertyI<TBoolean> allowUnrecommendedFeatures;
    EnumPropertyI<TAcquisitionStartStopBehaviour> acquisitionStartStopBehaviour;
    EnumPropertyI<THWUpdateResult> HWUpdateResult;
    EnumPropertyI<TDeviceAccessMode> desiredAccess;
    EnumPropertyI<TDeviceAccessMode> grantedAccess;

private:
    friend class DeviceManager;
    // Binds the device's properties; any library error on the way is thrown.
    explicit Device(zkHandle device);

    // Fills the cached driver handle from the library while it is -1.
    zkHandle refreshDriverHandle() const;
};

} // namespace Tolvex::revavaz
