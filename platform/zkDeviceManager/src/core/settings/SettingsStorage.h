#pragma once

#include "zkDeviceManager.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zkdm {

// The directory of stored settings and the files in it: one per device serial (the device's
// start-up setting) and one per family (the family default). Any serial or family names a
// file directly inside the directory: every character other than letters, digits, '-', '_'
// and '.' is written as %XX, and a fixed prefix keeps names like "." or ".." out.
class SettingsStorage {
public:
    explicit SettingsStorage(std::filesystem::path directory);

    // $ZKDM_SETTINGS_DIR when set; else $XDG_CONFIG_HOME/zkQuorin when that is an absolute
    // path; else ~/.config/zkQuorin.
    static SettingsStorage fromEnvironment();

    const std::filesystem::path& directory() const { return directory_; }

    // Nothing for an empty name or one too long for a file name.
    std::optional<std::filesystem::path> deviceSettingFile(std::string_view serial) const;
    std::optional<std::filesystem::path> familyDefaultFile(std::string_view family) const;

    // The name with every character outside [A-Za-z0-9._-] written as %XX.
    static std::string encodeName(std::string_view name);

private:
    std::optional<std::filesystem::path> fileFor(std::string_view prefix,
                                                 std::string_view name) const;
    std::filesystem::path directory_;
};

// The largest settings file: far beyond any device's settings, it keeps a huge foreign file
// from being read into memory. The writers refuse to write a larger one, so that every file
// they write loads again.
constexpr std::uintmax_t kMaxSettingsFileSize = 64u << 20;

// Reads a whole settings file. DEV_FILE_ACCESS_FAILED when it cannot be opened or read,
// PH_INVALID_FILE_CONTENT when it is not a regular file or too large to be a settings file.
zkResult readSettingsFile(const std::filesystem::path& file, std::string& content);

// Replaces `file` by `content` so that readers see the old file or the new one, never a part:
// written to a temporary file beside it, flushed to disk, then renamed over it. Creates the
// parent directories when `createDirectories`. For the directory of stored settings, which the
// library keeps: whatever is at `file` is replaced. PH_CANT_SERIALIZE_DATA for content larger
// than kMaxSettingsFileSize, DEV_FILE_ACCESS_FAILED on any other failure; `file` is then left
// as it was.
zkResult writeSettingsFile(const std::filesystem::path& file, std::string_view content,
                           bool createDirectories);

} // namespace zkdm
