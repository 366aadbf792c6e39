/*
 * Finds where settings files live and reads and writes them. fromEnvironment picks the directory,
 * fileFor builds a prefixed, percent-encoded file name inside it for a serial or a family,
 * readSettingsFile reads a file of bounded size, and writeSettingsFile stages the new content in
 * the file's directory before putting it in place.
 */
#include "SettingsStorage.h"

#include "StagedSettingsFile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <system_error>

namespace zkdm {
namespace {

constexpr std::string_view kDeviceSettingPrefix = "device-";
constexpr std::string_view kFamilyDefaultPrefix = "family-";
constexpr std::string_view kExtension = ".xml";
constexpr std::size_t kMaxFileName = 255;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::filesystem::path homeDirectory() {
    if (std::string home = environment("HOME"); !home.empty()) {
        return home;
    }
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return {};
}

bool isKeptVerbatim(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

} // namespace

SettingsStorage::SettingsStorage(std::filesystem::path directory)
    : directory_(std::move(directory)) {
}

// ZKDM_SETTINGS_DIR is taken as given; XDG_CONFIG_HOME only when absolute, else the home's
// .config; with no home at all the directory is empty, and fileFor then yields no file.
SettingsStorage SettingsStorage::fromEnvironment() {
    if (std::string overridden = environment("ZKDM_SETTINGS_DIR"); !overridden.empty()) {
        return SettingsStorage(overridden);
    }
    std::filesystem::path config = environment("XDG_CONFIG_HOME");
    if (!config.is_absolute()) {
        const std::filesystem::path home = homeDirectory();
        config = home.empty() ? std::filesystem::path{} : home / ".config";
    }
    return SettingsStorage(config.empty() ? config : config / "zkQuorin");
}

// Every byte outside [A-Za-z0-9-_.] becomes %XX in upper-case hex, '%' included, so distinct names
// give distinct file names and none holds a '/': "AB 1/2" becomes "AB%201%2F2".
std::string SettingsStorage::encodeName(std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(name.size());
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (isKeptVerbatim(byte)) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0xF];
        }
    }
    return encoded;
}

std::optional<std::filesystem::path> SettingsStorage::fileFor(std::string_view prefix,
                                                              std::string_view name) const {
    if (name.empty() || directory_.empty()) {
        return std::nullopt;
    }
    std::string fileName(prefix);
    fileName += encodeName(name);
    fileName += kExtension;
    // Counted after encoding, with prefix and extension: besides "device-" and ".xml", 244
    // characters remain, room for 81 encoded bytes but not 82.
    if (fileName.size() > kMaxFileName) {
        return std::nullopt;
    }
    return directory_ / fileName;
}

std::optional<std::filesystem::path>
SettingsStorage::deviceSettingFile(std::string_view serial) const {
    return fileFor(kDeviceSettingPrefix, serial);
}

std::optional<std::filesystem::path>
SettingsStorage::familyDefaultFile(std::string_view family) const {
    return fileFor(kFamilyDefaultPrefix, family);
}

zkResult readSettingsFile(const std::filesystem::path& file, std::string& content) {
    // Checked on the open file, and opened without blocking: a path swapped for a pipe after
    // a check cannot block the read, nor a file that grows meanwhile flood it.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return DEV_FILE_ACCESS_FAILED;
    }
    // The deleter closes fd on every return below.
    const std::unique_ptr<const int, void (*)(const int*)> closer(
        &fd, [](const int* f) { ::close(*f); });
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return DEV_FILE_ACCESS_FAILED;
    }
    // Only a regular file of at most kMaxSettingsFileSize bytes is read; a directory or pipe gives
    // PH_INVALID_FILE_CONTENT rather than an access failure.
    if (!S_ISREG(status.st_mode) ||
        static_cast<std::uintmax_t>(status.st_size) > kMaxSettingsFileSize) {
        return PH_INVALID_FILE_CONTENT;
    }
    // One byte beyond st_size, so that end of file needs a read with room left: a 100-byte file
    // fills 100 of 101 bytes, and the next read returns 0.
    std::string text(static_cast<std::size_t>(status.st_size) + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
        // A full buffer means the file grew; it doubles up to kMaxSettingsFileSize + 1, and
        // filling that means more than the limit, so the read is refused.
        if (filled == text.size()) {
            if (text.size() > kMaxSettingsFileSize) {
                return PH_INVALID_FILE_CONTENT;
            }
            text.resize(std::min<std::size_t>(text.size() * 2, kMaxSettingsFileSize + 1));
        }
        const ssize_t got = ::read(fd, text.data() + filled, text.size() - filled);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return DEV_FILE_ACCESS_FAILED;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    text.resize(filled);
    content = std::move(text);
    return ZK_OK;
}

zkResult writeSettingsFile(const std::filesystem::path& file, std::string_view content,
                           bool createDirectories) {
    // A path ending in a separator has no file name and is refused before any directory is
    // created.
    if (file.empty() || !file.has_filename()) {
        return DEV_FILE_ACCESS_FAILED;
    }
    const std::filesystem::path parent = file.parent_path();
    if (createDirectories && !parent.empty()) {
        std::error_code error;
        std::filesystem::create_directories(parent, error);
        if (error) {
            return DEV_FILE_ACCESS_FAILED;
        }
    }
    StagedSettingsFile staged;
    // A new file gets 0644: read and write for the owner, read for everyone else.
    if (zkResult r = staged.write(parent, content, 0644); r != ZK_OK) {
        return r;
    }
    return staged.replace(file);
}

} // namespace zkdm
