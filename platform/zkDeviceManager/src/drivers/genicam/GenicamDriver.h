// The GenICam driver: the cameras Aravis finds on the interfaces ZKDM_GENICAM_INTERFACES
// chooses (see InterfaceSelection.h).
#pragma once

#include "core/driver/Driver.h"

namespace zkdm {

std::unique_ptr<Driver> makeGenicamDriver();

} // namespace zkdm
