// The device-manager library's operations as the device-access wrappers use them.
#pragma once

#include <zkDeviceManager.h>

#include <cstddef>
#include <cstdint>
#include <limits>

namespace Tolvex::revavaz {

// 64-bit integer values of the library, under the name the wrappers' interfaces use.
using __int64 = std::int64_t;

// Search depth that reaches every level below a search base.
inline constexpr std::int32_t kUnlimitedSearchDepth = std::numeric_limits<std::int32_t>::max();

// First size of a text buffer; the library answers PH_INPUT_BUFFER_TOO_SMALL when it needs more.
inline constexpr std::size_t kInitialTextBufferSize = 8192;

// Dictionary text buffers grow by this factor on every PH_INPUT_BUFFER_TOO_SMALL.
inline constexpr std::size_t kDictionaryBufferGrowth = 6;

} // namespace Tolvex::revavaz
