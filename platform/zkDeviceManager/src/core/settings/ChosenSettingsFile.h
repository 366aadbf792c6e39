#pragma once

#include "zkDeviceManager.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace zkdm {

// Writes `content` as the settings file at a path a caller chose, where anything may be. A
// regular file is all it writes: a new one when nothing is at `file`; else the regular file
// of one name at `file`, or the one a symbolic link there leads to (the link stays), replaced
// in one step by one with its permission bits, owner and group. DEV_FILE_TARGET_REFUSED for
// anything else: a directory, device, pipe or socket, a link to one of them or to nothing, a
// file of more than one name (a hard link), a file whose owner this process cannot give the
// new one, and a file that changes meanwhile. PH_CANT_SERIALIZE_DATA for content larger than
// a load reads, DEV_FILE_ACCESS_FAILED for a failed write. Nothing changes at `file` on any
// failure, and `why` says what was wrong.
zkResult writeChosenSettingsFile(const std::filesystem::path& file, std::string_view content,
                                 std::string& why);

} // namespace zkdm
