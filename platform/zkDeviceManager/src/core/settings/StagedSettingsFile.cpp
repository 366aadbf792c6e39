#include "StagedSettingsFile.h"

#include "SettingsStorage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace zkdm {
namespace {

// Writes all of `content` to `fd`, retrying short writes.
bool writeAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

StagedSettingsFile::~StagedSettingsFile() {
    if (!path_.empty()) {
        ::unlink(path_.c_str());
    }
}

zkResult StagedSettingsFile::write(const std::filesystem::path& directory, std::string_view content,
                                   mode_t mode, std::optional<FileOwner> owner) {
    if (content.size() > kMaxSettingsFileSize) {
        return PH_CANT_SERIALIZE_DATA;
    }
    // A short hidden name, so that a target name near the length limit still leaves room.
    const std::string pattern = (directory / ".zkdm-settings-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        return DEV_FILE_ACCESS_FAILED;
    }
    path_ = name.data();
    // The owner first: a change of owner clears set-id bits that the mode may give back.
    const bool owned = !owner || ::fchown(fd, owner->user, owner->group) == 0;
    const bool written =
        owned && ::fchmod(fd, mode) == 0 && writeAll(fd, content) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!owned) {
        return DEV_FILE_TARGET_REFUSED;
    }
    return written && closed ? ZK_OK : DEV_FILE_ACCESS_FAILED;
}

zkResult StagedSettingsFile::replace(const std::filesystem::path& target) {
    return placed(::rename(path_.c_str(), target.c_str()));
}

zkResult StagedSettingsFile::placeNew(const std::filesystem::path& target) {
    const int renamed =
        ::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    return renamed != 0 && errno == EEXIST ? DEV_FILE_TARGET_REFUSED : placed(renamed);
}

zkResult StagedSettingsFile::placed(int renamed) {
    if (renamed != 0) {
        return DEV_FILE_ACCESS_FAILED;
    }
    path_.clear();
    return ZK_OK;
}

} // namespace zkdm
