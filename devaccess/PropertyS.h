// Properties of texts.
#pragma once

#include "devaccess/Property.h"

namespace Tolvex::revavaz {

class PropertyS : public Property {
public:
    PropertyS() = default;
    explicit PropertyS(zkHandle handle) : Property(handle) {}

    // Reads the value at `index` as the component's ZK_SP_VALUE string parameter, not through
    // Property::readS, so no format text is passed.
    std::string read(int index = 0) const { return compGetStringParam(ZK_SP_VALUE, 0, index); }
};

} // namespace Tolvex::revavaz
