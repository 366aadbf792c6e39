/*
 * Tests SettingsStorage on three fronts. It checks how device serials become file names inside the
 * settings directory. It checks which environment variable chooses that directory. It checks that
 * writeSettingsFile and readSettingsFile change whole files or nothing. TemporaryDirectory and
 * ScopedEnvironment undo each test's changes to the file system and the environment, so cases do
 * not leak into one another.
 */
#include "SettingsStorage.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <string>

namespace zkdm {
namespace {

namespace fs = std::filesystem;

// A fresh directory below the test's temporary directory, removed afterwards.
class TemporaryDirectory {
public:
    TemporaryDirectory() {
        std::string pattern = (fs::temp_directory_path() / "zkdm-settings-test-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place, so it needs the string's own writable
        // buffer rather than a copy.
        path_ = ::mkdtemp(pattern.data());
    }
    // remove_all also deletes what the test created inside, such as the fifo and the large sparse
    // file.
    ~TemporaryDirectory() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Sets or clears an environment variable for the scope and restores it afterwards.
class ScopedEnvironment {
public:
    // The old value is captured before set() changes it. The destructor can then restore it, or
    // unset the variable if it was absent, in which case old_ stays empty.
    ScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        set(value);
    }
    ~ScopedEnvironment() { set(old_); }

private:
    void set(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_, value->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

// Reads the raw bytes directly, so the check after a refused write does not depend on
// readSettingsFile.
std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every serial, including traversal, separators, control characters, an embedded NUL and 240
// characters, must give a "device-*.xml" directly in the directory. The set catches two serials,
// or a device and a family file, that map to the same path.
TEST(SettingsStorage, NoSerialNamesAFileOutsideTheDirectory) {
    const SettingsStorage storage("/home/user/.config/zkQuorin");
    const std::string serials[] = {
        "VM0001",
        "..",
        ".",
        "../../etc/passwd",
        "/etc/passwd",
        "a/b",
        "a\\b",
        "~",
        "%2F",
        "/",
        "ü",
        "line\nbreak",
        "-rf",
        " ",
        std::string("a\0b", 3),
        std::string(240, 'x'),
    };
    std::set<fs::path> files;
    for (const std::string& serial : serials) {
        SCOPED_TRACE(serial);
        const auto file = storage.deviceSettingFile(serial);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->parent_path(), storage.directory());
        // Normalising also catches ".." components that would pass a purely textual parent check.
        EXPECT_EQ(file->lexically_normal().parent_path(), storage.directory());
        EXPECT_EQ(file->filename().string().rfind("device-", 0), 0u);
        EXPECT_EQ(file->extension(), ".xml");
        EXPECT_TRUE(files.insert(*file).second) << "two serials share " << *file;
        const auto family = storage.familyDefaultFile(serial);
        ASSERT_TRUE(family);
        EXPECT_EQ(family->parent_path(), storage.directory());
        EXPECT_TRUE(files.insert(*family).second) << "a family shares " << *family;
    }
    EXPECT_EQ(storage.deviceSettingFile("VM.0001-a_b")->filename(), "device-VM.0001-a_b.xml");
    // A '/' becomes "%2F" while ".", "-" and "_" stay as they are, so "a/../b" gives
    // "device-a%2F..%2Fb.xml".
    EXPECT_EQ(storage.deviceSettingFile("a/../b")->filename(), "device-a%2F..%2Fb.xml");
    EXPECT_FALSE(storage.deviceSettingFile(""));
    // 240 characters are accepted and 250 are not, so the length limit lies between them.
    EXPECT_FALSE(storage.deviceSettingFile(std::string(250, 'x'))) << "too long for a file name";
    // The 90 slashes grow to 270 characters once each becomes "%2F".
    EXPECT_FALSE(storage.deviceSettingFile(std::string(90, '/'))) << "too long once encoded";
}

// Priority order: a non-empty ZKDM_SETTINGS_DIR wins. An empty one is ignored. Otherwise an
// absolute XDG_CONFIG_HOME gets "zkQuorin" appended. A relative one falls back to
// HOME/.config/zkQuorin.
TEST(SettingsStorage, DirectoryComesFromTheEnvironment) {
    const struct {
        std::optional<std::string> overridden, xdg, home;
        fs::path expected;
    } cases[] = {
        {"/tmp/settings", "/xdg", "/home/u", "/tmp/settings"},
        {std::nullopt, "/xdg", "/home/u", "/xdg/zkQuorin"},
        {"", "/xdg", "/home/u", "/xdg/zkQuorin"},
        {std::nullopt, std::nullopt, "/home/u", "/home/u/.config/zkQuorin"},
        {std::nullopt, "relative/dir", "/home/u", "/home/u/.config/zkQuorin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // All three variables are set or cleared in every case, so the test runner's own
        // environment cannot decide the result.
        const ScopedEnvironment overridden("ZKDM_SETTINGS_DIR", c.overridden);
        const ScopedEnvironment xdg("XDG_CONFIG_HOME", c.xdg);
        const ScopedEnvironment home("HOME", c.home);
        EXPECT_EQ(SettingsStorage::fromEnvironment().directory(), c.expected);
    }
}

TEST(SettingsStorage, WritesReplaceWholeFilesAndFailuresLeaveThemAlone) {
    const TemporaryDirectory temporary;
    const fs::path file = temporary.path() / "new" / "dir" / "device-VM0001.xml";
    // Without the flag the missing "new/dir" parents make the write fail; with it at the next line
    // they are created.
    EXPECT_EQ(writeSettingsFile(file, "first", false), DEV_FILE_ACCESS_FAILED);
    ASSERT_EQ(writeSettingsFile(file, "first", true), ZK_OK);
    ASSERT_EQ(writeSettingsFile(file, "second", false), ZK_OK);
    std::string content;
    ASSERT_EQ(readSettingsFile(file, content), ZK_OK);
    // The shorter second write replaced the first completely instead of overwriting its start.
    EXPECT_EQ(content, "second");
    // A directory where the file should go: refused, and no temporary file is left behind.
    const fs::path blocked = temporary.path() / "blocked.xml";
    fs::create_directory(blocked);
    fs::create_directory(blocked / "inside");
    EXPECT_EQ(writeSettingsFile(blocked, "x", false), DEV_FILE_ACCESS_FAILED);
    // The parent still holds only the one settings file, so the refused write left no temporary
    // file there.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator{}),
              1);
    // Only "new" and "blocked.xml" exist at the top level.
    EXPECT_EQ(std::distance(fs::directory_iterator(temporary.path()), fs::directory_iterator{}), 2);
    EXPECT_EQ(contentOf(file), "second");

    EXPECT_EQ(readSettingsFile(temporary.path() / "missing.xml", content), DEV_FILE_ACCESS_FAILED);
    // A directory in place of the file is a content error, not an access error.
    EXPECT_EQ(readSettingsFile(blocked, content), PH_INVALID_FILE_CONTENT);
    // A pipe would block the read, and a huge file would be read into memory whole.
    const fs::path pipe = temporary.path() / "pipe.xml";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(readSettingsFile(pipe, content), PH_INVALID_FILE_CONTENT);
    const fs::path huge = temporary.path() / "huge.xml";
    std::ofstream(huge).put('<');
    // 1 << 30 bytes, i.e. 1 GiB, made sparse by resizing rather than by writing.
    fs::resize_file(huge, std::uintmax_t{1} << 30);
    EXPECT_EQ(readSettingsFile(huge, content), PH_INVALID_FILE_CONTENT);
    EXPECT_EQ(content, "second") << "a failed read leaves the output alone";
}

} // namespace
} // namespace zkdm
