// Any component of a device: its type, flags, name, documentation and default state.
#pragma once

#include "devaccess/ComponentAccess.h"

namespace Tolvex::revavaz {

class Component : public ComponentAccess {
public:
    Component() = default;
    explicit Component(zkHandle handle) : ComponentAccess(handle) {}

    // Type word (zkComponentType) and flag word (zkComponentFlags).
    int type() const;
    int flags() const;
    bool isDefault() const;
    const Component& restoreDefault() const;
    std::string name() const { return compGetStringParam(ZK_SP_NAME); }
    std::string documentation() const { return compGetStringParam(ZK_SP_DOC); }
};

} // namespace Tolvex::revavaz
