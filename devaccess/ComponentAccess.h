// Base of every component wrapper: holds one component handle of the library and nothing
// else. Copying copies the handle; destruction never calls the library.
#pragma once

#include "devaccess/DeviceManagerLibrary.h"

#include <string>

namespace Tolvex::revavaz {

class ComponentLocatorBase;

class ComponentAccess {
public:
    // An unbound wrapper: handle -1, no library call.
    ComponentAccess() = default;
    // Checks that the handle is well formed (it need not name an existing component).
    explicit ComponentAccess(zkHandle handle);
    ComponentAccess(const ComponentAccess&) = default;
    ComponentAccess& operator=(const ComponentAccess&) = default;
    virtual ~ComponentAccess() = default;

    // Whether the handle names an existing component; never throws.
    bool isValid() const;
    zkHandle handle() const { return m_handle; }

    // String parameter `kind` of the component (name, documentation, value, ...).
    std::string compGetStringParam(int kind, int argument = 0, int index = 0) const;
    // Counters the library bumps on every change of the value and of the attributes.
    int changedCounter() const;
    int changedCounterAttr() const;

protected:
    zkHandle m_handle = ZK_INVALID_HANDLE;

    // Locators bind wrappers by setting their handle to what a search found.
    friend class ComponentLocatorBase;
};

} // namespace Tolvex::revavaz
