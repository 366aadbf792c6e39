// A settings file made beside the file it is to become: written whole under a temporary name
// in the same directory and flushed to disk, then moved to its place in one step, so that
// readers see the old file or the new one, never a part. Removed again unless placed.
#pragma once

#include "zkDeviceManager.h"

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zkdm {

struct FileOwner {
    uid_t user;
    gid_t group;
};

class StagedSettingsFile {
public:
    StagedSettingsFile() = default;
    StagedSettingsFile(const StagedSettingsFile&) = delete;
    StagedSettingsFile& operator=(const StagedSettingsFile&) = delete;
    ~StagedSettingsFile();

    // Writes `content` to a new file in `directory` with the permission bits `mode`, and with
    // `owner` when given. PH_CANT_SERIALIZE_DATA for content larger than a load reads
    // (kMaxSettingsFileSize), DEV_FILE_TARGET_REFUSED when the owner cannot be given,
    // DEV_FILE_ACCESS_FAILED when the file cannot be written.
    zkResult write(const std::filesystem::path& directory, std::string_view content, mode_t mode,
                   std::optional<FileOwner> owner = std::nullopt);
    // Moves the file over `target`, whatever is there. DEV_FILE_ACCESS_FAILED when it cannot.
    zkResult replace(const std::filesystem::path& target);
    // Moves the file to `target` while nothing is there: DEV_FILE_TARGET_REFUSED when something
    // is, DEV_FILE_ACCESS_FAILED when it cannot.
    zkResult placeNew(const std::filesystem::path& target);

private:
    zkResult placed(int renamed);

    std::string path_; // empty while there is no file of ours
};

} // namespace zkdm
