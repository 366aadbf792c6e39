// Call counting and failure injection behind zkDeviceManagerTest.h.
#pragma once

#include "zkDeviceManagerTest.h"

#include <optional>

namespace zkdm::test {

// Counts a call of `op`; returns the code to fail it with when a failure is armed for it.
std::optional<zkResult> enter(zkOperation op);

} // namespace zkdm::test
