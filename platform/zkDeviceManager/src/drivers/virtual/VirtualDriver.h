// The virtual camera driver: its devices are the built-in descriptions (unless
// ZKDM_BUILTIN_DEVICES=0) and the *.xml descriptions of the directory ZKDM_DEVICE_DIR.
#pragma once

#include "core/driver/Driver.h"

#include <memory>

namespace zkdm {

std::unique_ptr<Driver> makeVirtualDriver();

} // namespace zkdm
