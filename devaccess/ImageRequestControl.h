// A named image request control of an open device; requestImage names the control to use.
#pragma once

#include "devaccess/ComponentCollection.h"
#include "devaccess/EnumPropertyI.h"

#include <string>

namespace Tolvex::revavaz {

class ImageRequestControl : public ComponentCollection {
public:
    // Opens the device and binds to its request control list called `name`.
    explicit ImageRequestControl(Device* device, const std::string& name = "Base");

    // The identifier requestImage expects: the low 16 bits of the control's list handle.
    int requestControlId() const { return m_searchBase & 0xFFFF; }

    EnumPropertyI<TImageRequestControlMode> mode;
    EnumPropertyI<int> imageCount;
    EnumPropertyI<int> setting;
    EnumPropertyI<int> resultQueue;
    EnumPropertyI<int> requestToUse;
};

} // namespace Tolvex::revavaz
