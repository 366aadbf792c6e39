// Properties holding a pointer (such as a request's image data); bound and kept, not read.
#pragma once

#include "devaccess/Property.h"

namespace Tolvex::revavaz {

class PropertyPtr : public Property {
public:
    PropertyPtr() = default;
    explicit PropertyPtr(zkHandle handle) : Property(handle) {}
};

} // namespace Tolvex::revavaz
