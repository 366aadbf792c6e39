/*
 * Writes settings to a caller-chosen path only after lstat shows what is there: nothing leads to
 * createNew, a regular file to replace, and a symbolic link to replace on the file its canonical
 * path names. Content is first staged in a StagedSettingsFile in the target's directory and only
 * then placed, and every refusal fills `why` through refuse.
 */
#include "ChosenSettingsFile.h"

#include "StagedSettingsFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace zkdm {
namespace {

// A new file's permission bits.
constexpr mode_t kNewFileMode = 0644;

// Names the file type for a refusal message; types not listed here read as "something".
std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISFIFO(mode)) {
        return "a named pipe";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "something";
}

zkResult refuse(std::string& why, std::string text) {
    why = std::move(text);
    return DEV_FILE_TARGET_REFUSED;
}

// Why the file `status` describes is not one to replace; ZK_OK when it is.
zkResult replaceable(const struct stat& status, std::string& why) {
    if (!S_ISREG(status.st_mode)) {
        return refuse(why, kindOf(status.st_mode) + ", not a regular file");
    }
    // st_nlink counts the names of one inode; a count of 3, for example, reads "a file of 3
    // names".
    if (status.st_nlink > 1) {
        return refuse(why, "a file of " + std::to_string(status.st_nlink) +
                               " names (hard links): replacing it would part it from the "
                               "others, writing into it would change them all");
    }
    return ZK_OK;
}

// Device and inode identify the file; mode and link count are compared too, so a chmod or a new
// hard link made during staging also counts as a change.
bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mode == b.st_mode &&
           a.st_nlink == b.st_nlink;
}

zkResult createNew(const std::filesystem::path& file, std::string_view content, std::string& why) {
    StagedSettingsFile staged;
    if (zkResult r = staged.write(file.parent_path(), content, kNewFileMode); r != ZK_OK) {
        return r;
    }
    // A DEV_FILE_TARGET_REFUSED from placeNew is reported as a file having appeared since lstat
    // found nothing there.
    const zkResult r = staged.placeNew(file);
    return r == DEV_FILE_TARGET_REFUSED ? refuse(why, "appeared while the settings were written")
                                        : r;
}

// Replaces the regular file `target`, which `status` describes.
zkResult replace(const std::filesystem::path& target, const struct stat& status,
                 std::string_view content, std::string& why) {
    if (zkResult r = replaceable(status, why); r != ZK_OK) {
        return r;
    }
    StagedSettingsFile staged;
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the type bits:
    // 0100640 becomes 0640.
    const zkResult r = staged.write(target.parent_path(), content, status.st_mode & 07777,
                                    FileOwner{status.st_uid, status.st_gid});
    if (r == DEV_FILE_TARGET_REFUSED) {
        return refuse(why, "owned by user " + std::to_string(status.st_uid) + " and group " +
                               std::to_string(status.st_gid) +
                               ", which this process cannot give the new file");
    }
    if (r != ZK_OK) {
        return r;
    }
    // The check and the move are two steps: what was put there meanwhile stays.
    struct stat now {};
    if (::lstat(target.c_str(), &now) != 0 || !sameFile(now, status)) {
        return refuse(why, "changed while the settings were written");
    }
    return staged.replace(target);
}

} // namespace

zkResult writeChosenSettingsFile(const std::filesystem::path& file, std::string_view content,
                                 std::string& why) {
    struct stat status {};
    if (file.empty() || !file.has_filename()) {
        return refuse(why, "names no file");
    }
    // Only ENOENT means the name is free; any other lstat failure is DEV_FILE_ACCESS_FAILED.
    if (::lstat(file.c_str(), &status) != 0) {
        return errno == ENOENT ? createNew(file, content, why) : DEV_FILE_ACCESS_FAILED;
    }
    if (!S_ISLNK(status.st_mode)) {
        return replace(file, status, content, why);
    }
    std::error_code error;
    // canonical follows every link in the chain; the replacement lands on that path, so the link
    // itself stays.
    const std::filesystem::path target = std::filesystem::canonical(file, error);
    if (error || ::lstat(target.c_str(), &status) != 0) {
        return refuse(why, "a symbolic link that leads to no file");
    }
    const zkResult r = replace(target, status, content, why);
    if (r == DEV_FILE_TARGET_REFUSED) {
        why = "a symbolic link to " + target.string() + ", " + why;
    }
    return r;
}

} // namespace zkdm
