// A device's user-data area: its properties and a locator on the list of its entries.
#pragma once

#include "devaccess/ComponentLocator.h"
#include "devaccess/EnumPropertyI.h"

namespace Tolvex::revavaz {

class UserData {
public:
    // Binds to the device's "UserData" list; a device without one leaves available() false.
    explicit UserData(zkHandle device);

    bool available() const { return m_available; }
    zkHandle deviceHandle() const { return m_device; }
    // After binding, its search base is the list of user-data entries ("Entries").
    const ComponentLocator& locator() const { return m_locator; }

    EnumPropertyI<TUserDataReconnectBehaviour> reconnectBehaviour;
    EnumPropertyI<int> memoryAvailable_bytes;
    EnumPropertyI<int> memoryConsumed_bytes;

private:
    bool m_available = false;
    zkHandle m_device;
    ComponentLocator m_locator;
};

} // namespace Tolvex::revavaz
