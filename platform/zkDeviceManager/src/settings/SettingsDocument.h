#pragma once

#include "SettingsAccess.h"

#include <string>
#include <string_view>
#include <vector>

namespace zkdm {

// One property of a settings file.
struct SettingsEntry {
    std::string path;
    std::vector<std::string> values;
};

// Writes every writable property of `device` as a settings document (XML).
zkResult writeSettingsDocument(const SettingsAccess& device, const SettingsOrigin& origin,
                               std::string& xml);

// Reads a whole settings document and checks it against `device` before anything is applied:
// well-formed, complete, of this library's format, saved from a device of `family`, and
// naming only properties of `device`'s setting lists, each once, with values that fit them.
// PH_INVALID_FILE_CONTENT otherwise.
zkResult parseSettingsDocument(std::string_view xml, const std::string& family,
                               const SettingsAccess& device, std::vector<SettingsEntry>& entries);

// Writes the entries all or nothing. A value the device refuses is tried again once the
// others are in (one setting may widen the limits of another); if it is still refused, every
// writable property gets its value from before the call back and the answer is
// PH_INVALID_FILE_CONTENT.
zkResult applySettings(SettingsAccess& device, const std::vector<SettingsEntry>& entries);

} // namespace zkdm
