// Base of the device-level objects that bind a group of components below one search base.
#pragma once

#include "devaccess/DeviceManagerLibrary.h"

namespace Tolvex::revavaz {

class Device;

class ComponentCollection {
public:
    // Opens the device if it is not open yet.
    explicit ComponentCollection(Device* device);
    virtual ~ComponentCollection() = default;

    // The list the members were bound below; -1 until bound.
    zkHandle searchBase() const { return m_searchBase; }

protected:
    zkHandle m_searchBase = ZK_INVALID_HANDLE;
};

} // namespace Tolvex::revavaz
