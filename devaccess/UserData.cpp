/*
 * Binds a device's user-data properties through a locator whose search base moves from the device
 * to "UserData" and then to that list's "Entries".
 */
#include "devaccess/UserData.h"

namespace Tolvex::revavaz {

UserData::UserData(zkHandle device) : m_device(device), m_locator(device) {
    const zkHandle list = m_locator.findComponent("UserData");
    // A missing component, or one that is not a list, returns here with no property bound and
    // available() still false.
    if (list == ZK_INVALID_HANDLE || (Component(list).type() & ZK_CT_LIST) == 0) {
        return;
    }
    m_locator.bindSearchBase(m_locator.searchBase(), "UserData");
    m_locator.bindComponent(reconnectBehaviour, "ReconnectBehaviour");
    m_locator.bindComponent(memoryAvailable_bytes, "MemoryAvailable_bytes");
    m_locator.bindComponent(memoryConsumed_bytes, "MemoryConsumed_bytes");
    m_locator.bindSearchBase(m_locator.searchBase(), "Entries");
    m_available = true;
}

} // namespace Tolvex::revavaz
