// The GenICam pixel formats whose frames the library describes as they come from the camera,
// without converting them.
#pragma once

#include "Aravis.h"
#include "zkDeviceManager.h"

#include <optional>

namespace zkdm::genicam {

// The library's pixel format of frames of `format`; nothing for formats it cannot describe.
std::optional<int32_t> libraryPixelFormat(ArvPixelFormat format);

} // namespace zkdm::genicam
