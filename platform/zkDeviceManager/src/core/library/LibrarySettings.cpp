// Settings storage: every writable property of an open device's setting lists, saved to and
// loaded from XML files, either at a path the caller names or in the directory of stored
// settings (a device's start-up setting by its serial, the default of its family).
#include "ErrorText.h"
#include "Library.h"
#include "core/settings/ChosenSettingsFile.h"
#include "core/settings/SettingsDocument.h"
#include "core/settings/SettingsStorage.h"
#include "core/settings/StoreSettings.h"

#include <cstring>
#include <filesystem>
#include <mutex>
#include <sstream>

namespace zkdm {
namespace {

using ReadLock = std::shared_lock<std::shared_mutex>;
using WriteLock = std::unique_lock<std::shared_mutex>;

// settingsFile compares flags for equality, so a combination with any extra bit matches neither
// constant.
constexpr std::int32_t kFileFlags = ZK_SF_PROPERTIES | ZK_SF_FILE;
constexpr std::int32_t kStoredFlags = ZK_SF_PROPERTIES | ZK_SF_STORED_SETTING;
// Values of the device's "LoadSettings".
constexpr std::int64_t kLoadDefault = 0;
// The only values handled specially are 1 and 2. Any other value, like 0, follows
// AutoLoadSettingOrder.
constexpr std::int64_t kLoadDeviceSpecific = 1;
constexpr std::int64_t kNoLoad = 2;

// What the last settings operation of this thread had to say: why it refused a file, or what
// it left out; empty when there is nothing to say.
std::string& lastSettingsMessage() {
    // The message is thread_local, so lastSettingsError reports only operations run on the calling
    // thread.
    thread_local std::string message;
    return message;
}

// The result is returned unchanged, so callers can write return tell(...). An empty message clears
// the previous one.
zkResult tell(zkResult result, std::string message) {
    lastSettingsMessage() = std::move(message);
    return result;
}

// Answers an empty string when the child is missing, has no property, or its first value cannot be
// read as text. Those cases cannot be told apart from an empty value.
std::string textOf(const ComponentStore& store, Handle list, std::string_view name) {
    const Handle h = store.findChild(list, name);
    std::string text;
    if (h == -1 || !store.raw(h).property || store.raw(h).property->text(0, text) != ZK_OK) {
        return {};
    }
    return text;
}

SettingsOrigin originOf(const ComponentStore& store, const Device& device) {
    return {textOf(store, device.handle(), "Family"), textOf(store, device.handle(), "Product"),
            device.serial()};
}

// Where loadSettings and saveSettings read or write: a path, or the stored setting of a
// serial. DEV_INVALID_PARAMETER for other flags and scopes, and for names that cannot name a
// stored setting.
zkResult settingsFile(const char* name, std::int32_t flags, std::int32_t scope,
                      std::filesystem::path& file, bool& stored) {
    if (name == nullptr) {
        return tell(PH_INVALID_INPUT_PARAMETER, "no file or serial given");
    }
    stored = flags == kStoredFlags && scope == ZK_SCOPE_USER;
    // The file form needs exact flags, the file scope and a non-empty name. An empty name with
    // these flags falls through to DEV_INVALID_PARAMETER, because stored is false for them.
    if (flags == kFileFlags && scope == ZK_SCOPE_FILE && *name != '\0') {
        file = name;
        return ZK_OK;
    }
    if (stored) {
        // deviceSettingFile answers no path when the name cannot name a stored setting.
        if (auto f = SettingsStorage::fromEnvironment().deviceSettingFile(name)) {
            file = *f;
            return ZK_OK;
        }
        return tell(DEV_INVALID_PARAMETER,
                    "'" + std::string(name) +
                        "' cannot name a stored setting (empty, too long, or no "
                        "settings directory)");
    }
    return tell(DEV_INVALID_PARAMETER, "flags " + std::to_string(flags) + " with scope " +
                                           std::to_string(scope) +
                                           " name neither a file nor a stored setting");
}

// The file's content, or why it cannot be had: DEV_SETTING_NOT_FOUND for a stored setting
// that does not exist.
zkResult readFile(const std::filesystem::path& file, bool stored, std::string& content) {
    std::error_code error;
    // Only stored settings are checked for existence; for a named path, readSettingsFile's code
    // speaks. Through the error_code overload, a failing check counts as "no such stored setting"
    // instead of throwing.
    if (stored && !std::filesystem::exists(file, error)) {
        return tell(DEV_SETTING_NOT_FOUND, file.string() + ": no such stored setting");
    }
    switch (const zkResult r = readSettingsFile(file, content)) {
    case ZK_OK:
        return r;
    case PH_INVALID_FILE_CONTENT:
        return tell(r, file.string() + ": not a regular file, or too large for a settings file");
    default:
        return tell(r, file.string() + ": cannot be opened or read (" + codeName(r) + ")");
    }
}

// What a failed write of `file` answers; `why` says what was wrong with a refused target.
zkResult written(const std::filesystem::path& file, zkResult result, const std::string& why = {}) {
    // The code name is appended to each failure message. kMaxSettingsFileSize >> 20 gives the
    // limit in whole MiB, rounded down.
    const std::string code = std::string(" (") + codeName(result) + ")";
    switch (result) {
    case ZK_OK:
        return result;
    case PH_CANT_SERIALIZE_DATA:
        return tell(result, file.string() +
                                ": not written: the settings make a document larger "
                                "than the " +
                                std::to_string(kMaxSettingsFileSize >> 20) + " MiB a load reads" +
                                code);
    case DEV_FILE_TARGET_REFUSED:
        return tell(result, file.string() + ": " + why + "; nothing was written" + code);
    default:
        return tell(result, file.string() + ": cannot be written" + code);
    }
}

// A driver handle that names no open device.
zkResult noDevice(zkResult result) {
    return tell(result,
                std::string("the driver handle names no open device (") + codeName(result) + ")");
}

} // namespace

// Same two-call protocol as copyOut, applied to this thread's last settings message. An empty
// message needs 1 byte.
zkResult Library::lastSettingsError(char* buffer, std::size_t* size) const {
    if (size == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    const std::string& message = lastSettingsMessage();
    const std::size_t needed = message.size() + 1;
    if (buffer == nullptr || *size < needed) {
        *size = needed;
        return PH_INPUT_BUFFER_TOO_SMALL;
    }
    std::memcpy(buffer, message.c_str(), needed);
    return ZK_OK;
}

// The message is cleared first, so a call that succeeds leaves it empty. The document is built
// under the read lock, and the file is written after the lock is released. Stored settings go
// through writeSettingsFile. A caller-named path goes through writeChosenSettingsFile, which may
// refuse the target and say why.
zkResult Library::saveSettings(Handle driver, const char* name, std::int32_t flags,
                               std::int32_t scope) {
    lastSettingsMessage().clear();
    std::filesystem::path file;
    bool stored = false;
    if (zkResult r = settingsFile(name, flags, scope, file, stored); r != ZK_OK) {
        return r;
    }
    std::string xml;
    {
        ReadLock lock(mutex_);
        Device* d = nullptr;
        if (zkResult r = driverOf(driver, d); r != ZK_OK) {
            return noDevice(r);
        }
        if (zkResult r =
                writeSettingsDocument(StoreSettings(*store_, *d), originOf(*store_, *d), xml);
            r != ZK_OK) {
            return tell(r, std::string("the settings cannot be read (") + codeName(r) + ")");
        }
    }
    if (stored) {
        return written(file, writeSettingsFile(file, xml, true));
    }
    std::string why;
    const zkResult r = writeChosenSettingsFile(file, xml, why);
    return written(file, r, why);
}

// The device is checked under a read lock first, so a bad handle fails before any file is read.
// The file is read with no lock held. Under the write lock the device is looked up again, since it
// may have been closed in between. Properties missing from the device are refused, unlike a family
// default.
zkResult Library::loadSettings(Handle driver, const char* name, std::int32_t flags,
                               std::int32_t scope) {
    lastSettingsMessage().clear();
    std::filesystem::path file;
    bool stored = false;
    if (zkResult r = settingsFile(name, flags, scope, file, stored); r != ZK_OK) {
        return r;
    }
    {
        ReadLock lock(mutex_);
        Device* d = nullptr;
        if (zkResult r = driverOf(driver, d); r != ZK_OK) {
            return noDevice(r);
        }
    }
    std::string content;
    if (zkResult r = readFile(file, stored, content); r != ZK_OK) {
        return r;
    }
    WriteLock lock(mutex_);
    Device* d = nullptr;
    if (zkResult r = driverOf(driver, d); r != ZK_OK) {
        return noDevice(r);
    }
    std::string report;
    const zkResult r = applySettingsDocument(*d, content, MissingProperties::Refuse, report);
    // The file path is prefixed only to a non-empty report. An empty report leaves the message
    // empty, even when r is an error.
    return tell(r, report.empty() ? report : file.string() + ": " + report);
}

// Only the user scope is accepted. The same document is written first to the family file, then to
// the device's start-up file. When the family write fails, the device file is not touched.
zkResult Library::saveFamilyDefault(Handle driver, std::int32_t scope) {
    lastSettingsMessage().clear();
    if (scope != ZK_SCOPE_USER) {
        return tell(DEV_INVALID_PARAMETER, "family defaults are stored for the user (scope 1) "
                                           "only, not for scope " +
                                               std::to_string(scope));
    }
    const SettingsStorage storage = SettingsStorage::fromEnvironment();
    std::string xml;
    std::optional<std::filesystem::path> familyFile;
    std::optional<std::filesystem::path> deviceFile;
    {
        ReadLock lock(mutex_);
        Device* d = nullptr;
        if (zkResult r = driverOf(driver, d); r != ZK_OK) {
            return noDevice(r);
        }
        const SettingsOrigin origin = originOf(*store_, *d);
        familyFile = storage.familyDefaultFile(origin.family);
        deviceFile = storage.deviceSettingFile(origin.serial);
        if (zkResult r = writeSettingsDocument(StoreSettings(*store_, *d), origin, xml);
            r != ZK_OK) {
            return tell(r, std::string("the settings cannot be read (") + codeName(r) + ")");
        }
    }
    // Both paths are checked before either write, so a missing one leaves both files unwritten.
    if (!familyFile || !deviceFile) {
        return tell(DEV_INVALID_PARAMETER,
                    "the device's family or serial cannot name a stored setting (empty, too "
                    "long, or no settings directory)");
    }
    // The family default is also this device's start-up setting, so that a start-up setting
    // saved earlier for the device alone does not hide it.
    if (zkResult r = written(*familyFile, writeSettingsFile(*familyFile, xml, true)); r != ZK_OK) {
        return r;
    }
    return written(*deviceFile, writeSettingsFile(*deviceFile, xml, true));
}

// Properties the device lacks are skipped here, where loadSettings refuses them.
zkResult Library::loadFamilyDefault(Handle driver, std::int32_t scope) {
    lastSettingsMessage().clear();
    if (scope != ZK_SCOPE_USER) {
        return tell(DEV_INVALID_PARAMETER, "family defaults are stored for the user (scope 1) "
                                           "only, not for scope " +
                                               std::to_string(scope));
    }
    std::optional<std::filesystem::path> file;
    {
        ReadLock lock(mutex_);
        Device* d = nullptr;
        if (zkResult r = driverOf(driver, d); r != ZK_OK) {
            return noDevice(r);
        }
        file = SettingsStorage::fromEnvironment().familyDefaultFile(originOf(*store_, *d).family);
    }
    std::string content;
    std::error_code error;
    // Existence is decided once, before the write lock. A file that appears later does not change
    // the choice to restore defaults.
    const bool exists = file && std::filesystem::exists(*file, error);
    if (exists) {
        if (zkResult r = readFile(*file, false, content); r != ZK_OK) {
            return r;
        }
    }
    WriteLock lock(mutex_);
    Device* d = nullptr;
    if (zkResult r = driverOf(driver, d); r != ZK_OK) {
        return noDevice(r);
    }
    if (!exists) {
        // No family default stored: the family's defaults are the description's values.
        return writer().restoreDefaults(StoreSettings(*store_, *d).writableHandles());
    }
    std::string report;
    const zkResult r = applySettingsDocument(*d, content, MissingProperties::Skip, report);
    return tell(r, report.empty() ? report : file->string() + ": " + report);
}

// Callers here hold the write lock for this call. Writes go through writer().writeValues via the
// StoreSettings callback. Parsing runs first, and a parse error keeps the parser's report. An
// apply error replaces the report with what applySettings refused. On success the parser's report
// is kept, and callers may pass it on as a message.
zkResult Library::applySettingsDocument(const Device& device, const std::string& content,
                                        MissingProperties missing, std::string& report) {
    StoreSettings access(*store_, device, [this](Handle h, const std::vector<std::string>& values) {
        return writer().writeValues(h, values);
    });
    std::vector<SettingsEntry> entries;
    if (zkResult r = parseSettingsDocument(content, originOf(*store_, device).family, access,
                                           missing, entries, report);
        r != ZK_OK) {
        return r;
    }
    std::string refused;
    if (zkResult r = applySettings(access, entries, refused); r != ZK_OK) {
        report = std::move(refused);
        return r;
    }
    return ZK_OK;
}

// The order is a '|'-separated list tried from left to right. "Specific" is the serial's setting,
// with missing properties refused. "Family" is the family default, with missing properties
// skipped. Unknown tokens and absent files are passed over silently, and unreadable files are
// noted. The first setting that applies ends the search. For example, with "Specific|Family" and
// no device file, the family default is applied.
void Library::loadStartupSetting(Device& device) {
    lastSettingsMessage().clear();
    const Handle entry = device.handle();
    std::int64_t mode = kLoadDefault;
    if (Handle h = store_->findChild(entry, "LoadSettings"); h != -1) {
        Number n;
        // A LoadSettings value that cannot be read as a number keeps kLoadDefault.
        if (store_->raw(h).property && store_->raw(h).property->number(0, n) == ZK_OK) {
            mode = n.i;
        }
    }
    if (mode == kNoLoad) {
        return;
    }
    std::string order =
        mode == kLoadDeviceSpecific ? "Specific" : textOf(*store_, entry, "AutoLoadSettingOrder");
    // An order that is empty, including one that cannot be read, falls back to the device setting
    // first, then the family default.
    if (order.empty()) {
        order = "Specific|Family";
    }
    const SettingsStorage storage = SettingsStorage::fromEnvironment();
    const SettingsOrigin origin = originOf(*store_, device);
    // What the files tried on the way had to say, one line each.
    std::string notes;
    auto note = [&](const std::filesystem::path& file, const std::string& text) {
        if (!notes.empty()) {
            notes += '\n';
        }
        notes += file.string();
        notes += ": ";
        notes += text;
    };
    std::istringstream tokens(order);
    std::string token;
    while (std::getline(tokens, token, '|')) {
        std::optional<std::filesystem::path> file;
        MissingProperties missing = MissingProperties::Refuse;
        if (token == "Specific") {
            file = storage.deviceSettingFile(origin.serial);
        } else if (token == "Family") {
            file = storage.familyDefaultFile(origin.family);
            missing = MissingProperties::Skip;
        }
        std::string content;
        std::error_code error;
        if (!file || !std::filesystem::exists(*file, error)) {
            continue;
        }
        if (zkResult r = readSettingsFile(*file, content); r != ZK_OK) {
            note(*file, std::string("cannot be read (") + codeName(r) + ")");
            continue;
        }
        // A stored setting that does not fit leaves the device as it is; the next one in the
        // order is tried.
        std::string report;
        const zkResult r = applySettingsDocument(device, content, missing, report);
        if (!report.empty()) {
            note(*file, report);
        }
        if (r == ZK_OK) {
            break;
        }
    }
    // All notes, one line per file, become this thread's message, even when a later file applied.
    lastSettingsMessage() = std::move(notes);
}

} // namespace zkdm
