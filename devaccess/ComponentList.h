// A list of components.
#pragma once

#include "devaccess/Component.h"

namespace Tolvex::revavaz {

class ComponentList : public Component {
public:
    ComponentList() = default;
    // Throws ENotAList when the component is no list.
    explicit ComponentList(zkHandle handle);

    unsigned int size() const;
    std::string contentText() const { return compGetStringParam(ZK_SP_LIST_CONTENT); }
};

} // namespace Tolvex::revavaz
