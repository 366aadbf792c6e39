// Which Aravis interfaces the GenICam driver looks for devices on. ZKDM_GENICAM_INTERFACES is
// a comma-separated list of Aravis interface ids ("Fake", "GigEVision", "USB3Vision"); an
// empty list switches every interface off. Unset, the driver looks where real cameras are:
// GigE Vision and USB3 Vision.
#pragma once

#include <string>
#include <vector>

namespace zkdm::genicam {

inline constexpr const char* kDefaultInterfaces = "GigEVision,USB3Vision";

// The interface ids the environment asks for, in its order.
std::vector<std::string> requestedInterfaces();

// Enables the requested interfaces of Aravis and disables every other one; answers the ids
// enabled, comma-separated.
std::string applyInterfaceSelection();

} // namespace zkdm::genicam
