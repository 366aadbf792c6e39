// The symbolic names of the library's error codes, for messages the library writes itself.
#pragma once

#include "zkDeviceManager.h"

namespace zkdm {

// The code's name as written in zkDeviceManager.h ("PH_VALUE_TOO_LARGE"); "UNKNOWN_ERROR" for
// a code the header does not name.
const char* codeName(zkResult code);

} // namespace zkdm
