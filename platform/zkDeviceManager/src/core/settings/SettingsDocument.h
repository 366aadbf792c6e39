#pragma once

#include "SettingsAccess.h"

#include <string>
#include <string_view>
#include <vector>

namespace zkdm {

// One property of a settings file, and the line of the file it stands on (0 when unknown).
struct SettingsEntry {
    std::string path;
    std::vector<std::string> values;
    int line = 0;
};

// What a load does with properties of the file that the device does not have: a file saved
// from the device itself names none, so one that does is refused; a family default is shared
// by devices of the family that differ, so each takes what it has.
enum class MissingProperties { Refuse, Skip };

// Writes every writable property of `device` as a settings document (XML).
zkResult writeSettingsDocument(const SettingsAccess& device, const SettingsOrigin& origin,
                               std::string& xml);

// Reads a whole settings document and checks it against `device` before anything is applied:
// well-formed, complete, of this library's format, saved from a device of `family`, and
// naming only properties of `device`'s setting lists (others are left out with
// MissingProperties::Skip), each once, with values that fit them. PH_INVALID_FILE_CONTENT
// otherwise. `report` says why a document was refused ("line 12: Base/Camera/Gain_dB: 'loud'
// is not a number"), or which properties were left out; it is empty when there is nothing
// to say.
zkResult parseSettingsDocument(std::string_view xml, const std::string& family,
                               const SettingsAccess& device, MissingProperties missing,
                               std::vector<SettingsEntry>& entries, std::string& report);

// Writes the entries all or nothing. A value the device refuses is tried again once the
// others are in (one setting may widen the limits of another); if it is still refused, the
// device's state from before the call comes back as one step (SettingsAccess::restoreState),
// the answer is PH_INVALID_FILE_CONTENT and `report` says which property was refused and why.
zkResult applySettings(SettingsAccess& device, const std::vector<SettingsEntry>& entries,
                       std::string& report);

} // namespace zkdm
