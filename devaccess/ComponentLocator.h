// A locator whose search base is a given list.
#pragma once

#include "devaccess/ComponentLocatorBase.h"

namespace Tolvex::revavaz {

class ComponentLocator : public ComponentLocatorBase {
public:
    explicit ComponentLocator(zkHandle list) : ComponentLocatorBase(list) {}
};

} // namespace Tolvex::revavaz
