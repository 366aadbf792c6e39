// Settings storage: every writable property of an open device's setting lists, saved to and
// loaded from XML files, either at a path the caller names or in the directory of stored
// settings (a device's start-up setting by its serial, the default of its family).
#include "ErrorText.h"
#include "Library.h"
#include "core/settings/SettingsDocument.h"
#include "core/settings/SettingsStorage.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sstream>

namespace zkdm {
namespace {

using ReadLock = std::shared_lock<std::shared_mutex>;
using WriteLock = std::unique_lock<std::shared_mutex>;

constexpr std::int32_t kFileFlags = ZK_SF_PROPERTIES | ZK_SF_FILE;
constexpr std::int32_t kStoredFlags = ZK_SF_PROPERTIES | ZK_SF_STORED_SETTING;
// Values of the device's "LoadSettings".
constexpr std::int64_t kLoadDefault = 0;
constexpr std::int64_t kLoadDeviceSpecific = 1;
constexpr std::int64_t kNoLoad = 2;

// What the last settings operation of this thread had to say: why it refused a file, or what
// it left out; empty when there is nothing to say.
std::string& lastSettingsMessage() {
    thread_local std::string message;
    return message;
}

zkResult tell(zkResult result, std::string message) {
    lastSettingsMessage() = std::move(message);
    return result;
}

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

// Why a property refuses `values` (whose write answered `code`), in words and with the code:
// the first value it refuses and the limit, dictionary or count that value misses. Without
// limits when `withLimits` is false.
std::string refusal(const Component& c, const std::vector<std::string>& values, zkResult code,
                    bool withLimits = true) {
    if (code == PH_NO_WRITE_RIGHTS) {
        return std::string("the property is read-only on this device (") + codeName(code) + ")";
    }
    const PropertyData& p = *c.property;
    const bool fixedSize = (c.flags & ZK_CF_FIXED_SIZE) != 0;
    PropertyData trial = p;
    if (!withLimits) {
        for (std::int32_t which : {ZK_VAL_MIN, ZK_VAL_MAX, ZK_VAL_STEP}) {
            trial.setConstant(which, std::nullopt);
        }
    }
    std::size_t bad = values.size();
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (zkResult r = trial.write(values[i], static_cast<std::int32_t>(i), fixedSize)) {
            bad = i;
            code = r;
            break;
        }
    }
    const std::string what = bad == values.size() ? std::string()
                             : values.size() == 1 ? quoted(values[bad])
                                                  : "value " + std::to_string(bad + 1) + ", " +
                                                        quoted(values[bad]) + ",";
    auto constantText = [&](std::int32_t which) {
        std::string text;
        p.text(which, text);
        return text;
    };
    std::string reason;
    switch (code) {
    case PH_VALUE_TOO_LARGE:
        reason = what + " is above the maximum " + constantText(ZK_VAL_MAX);
        break;
    case PH_VALUE_TOO_SMALL:
        reason = what + " is below the minimum " + constantText(ZK_VAL_MIN);
        break;
    case PH_INVALID_VALUE:
        if (!p.dictionary().empty()) {
            constexpr std::size_t kListed = 16;
            reason = what + " is none of ";
            for (std::size_t i = 0; i < p.dictionary().size() && i < kListed; ++i) {
                reason += (i == 0 ? "" : ", ") + p.dictionary()[i].text;
            }
            reason += p.dictionary().size() > kListed ? ", ..." : "";
        } else if (withLimits && p.constant(ZK_VAL_STEP)) {
            reason = what + " is not a valid value: values go in steps of " +
                     constantText(ZK_VAL_STEP) + " from " +
                     (p.constant(ZK_VAL_MIN) ? constantText(ZK_VAL_MIN) : std::string("0"));
        } else {
            reason = what + (p.kind() == ValueKind::Double ? " is not a number"
                                                           : " is not an integer of the "
                                                             "property's range");
        }
        break;
    case PH_NO_MODIFY_SIZE_RIGHTS:
        reason = std::to_string(values.size()) + " values where the property holds exactly " +
                 std::to_string(p.count());
        break;
    default:
        reason = "the device refuses " + (what.empty() ? std::string("the values") : what);
        break;
    }
    return reason + " (" + codeName(code) + ")";
}

std::string textOf(const ComponentStore& store, Handle list, std::string_view name) {
    const Handle h = store.findChild(list, name);
    std::string text;
    if (h == -1 || !store.raw(h).property || store.raw(h).property->text(0, text) != ZK_OK) {
        return {};
    }
    return text;
}

// The setting lists of an open device as a settings file sees them: properties by their path
// below the driver list.
class StoreSettings final : public SettingsAccess {
public:
    using Writer = std::function<zkResult(Handle, const std::vector<std::string>&)>;

    StoreSettings(const ComponentStore& store, const Device& device, Writer writer = {})
        : store_(store), root_(device.driverHandle()), writer_(std::move(writer)) {
        for (Handle h = store.raw(root_).firstChild; h != -1; h = store.raw(h).next) {
            Handle found = -1;
            if (store.raw(h).isList() &&
                device.findDriverList(store, store.raw(h).name, ZK_DLT_SETTING, found) == ZK_OK &&
                found == h) {
                lists_.push_back(h);
            }
        }
    }

    std::vector<std::string> writableProperties() const override {
        std::vector<std::string> paths;
        for (Handle list : lists_) {
            collect(list, store_.raw(list).name, paths);
        }
        return paths;
    }

    bool hasProperty(const std::string& path) const override { return property(path) != -1; }

    bool fits(const std::string& path, const std::vector<std::string>& values,
              std::string& why) const override {
        const Handle h = property(path);
        if (h == -1) {
            why = "the device has no such property";
            return false;
        }
        const Component& c = store_.raw(h);
        const bool fixedSize = (c.flags & ZK_CF_FIXED_SIZE) != 0;
        PropertyData trial = *c.property;
        for (std::int32_t which : {ZK_VAL_MIN, ZK_VAL_MAX, ZK_VAL_STEP}) {
            trial.setConstant(which, std::nullopt);
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (zkResult r = trial.write(values[i], static_cast<std::int32_t>(i), fixedSize)) {
                why = refusal(c, values, r, false);
                return false;
            }
        }
        if (fixedSize && values.size() != trial.count()) {
            why = refusal(c, values, PH_NO_MODIFY_SIZE_RIGHTS, false);
            return false;
        }
        return true;
    }

    zkResult read(const std::string& path, std::vector<std::string>& values) const override {
        const Handle h = property(path);
        if (h == -1) {
            return PH_COMPONENT_NOT_FOUND;
        }
        const PropertyData& data = *store_.raw(h).property;
        values.resize(data.count());
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (zkResult r = data.text(static_cast<std::int32_t>(i), values[i]); r != ZK_OK) {
                return r;
            }
        }
        return ZK_OK;
    }

    zkResult write(const std::string& path, const std::vector<std::string>& values,
                   std::string& why) override {
        const Handle h = property(path);
        if (h == -1) {
            why = "the device has no such property";
            return PH_COMPONENT_NOT_FOUND;
        }
        const zkResult result = writer_(h, values);
        if (result != ZK_OK) {
            why = refusal(store_.raw(h), values, result);
        }
        return result;
    }

    // Every writable property of the setting lists back to its default; the handles changed.
    std::vector<Handle> writableHandles() const {
        std::vector<Handle> handles;
        for (const std::string& path : writableProperties()) {
            handles.push_back(property(path));
        }
        return handles;
    }

private:
    void collect(Handle list, const std::string& prefix, std::vector<std::string>& paths) const {
        for (Handle h = store_.raw(list).firstChild; h != -1; h = store_.raw(h).next) {
            const Component& c = store_.raw(h);
            const std::string path = prefix + "/" + c.name;
            if (c.isList()) {
                collect(h, path, paths);
            } else if (c.property && (c.flags & ZK_CF_WRITE) != 0) {
                paths.push_back(path);
            }
        }
    }

    // A property below one of the setting lists; -1 for anything else.
    Handle property(const std::string& path) const {
        // Names only: no step up or in place may lead out of the setting lists.
        std::istringstream parts(path);
        for (std::string part; std::getline(parts, part, '/');) {
            if (part.empty() || part == "." || part == "..") {
                return -1;
            }
        }
        const Handle h = store_.resolvePath(root_, path);
        if (h == -1 || !store_.raw(h).property) {
            return -1;
        }
        Handle top = h;
        while (store_.raw(top).parent != root_ && store_.raw(top).parent != -1) {
            top = store_.raw(top).parent;
        }
        return std::find(lists_.begin(), lists_.end(), top) != lists_.end() ? h : -1;
    }

    const ComponentStore& store_;
    Handle root_;
    Writer writer_;
    std::vector<Handle> lists_;
};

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
    if (flags == kFileFlags && scope == ZK_SCOPE_FILE && *name != '\0') {
        file = name;
        return ZK_OK;
    }
    if (stored) {
        if (auto f = SettingsStorage::fromEnvironment().deviceSettingFile(name)) {
            file = *f;
            return ZK_OK;
        }
        return tell(DEV_INVALID_PARAMETER,
                    quoted(name) + " cannot name a stored setting (empty, too long, or no "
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

zkResult written(const std::filesystem::path& file, zkResult result) {
    return result == ZK_OK
               ? result
               : tell(result, file.string() + ": cannot be written (" + codeName(result) + ")");
}

// A driver handle that names no open device.
zkResult noDevice(zkResult result) {
    return tell(result,
                std::string("the driver handle names no open device (") + codeName(result) + ")");
}

} // namespace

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
    return written(file, writeSettingsFile(file, xml, stored));
}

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
    return tell(r, report.empty() ? report : file.string() + ": " + report);
}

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

void Library::loadStartupSetting(Device& device) {
    lastSettingsMessage().clear();
    const Handle entry = device.handle();
    std::int64_t mode = kLoadDefault;
    if (Handle h = store_->findChild(entry, "LoadSettings"); h != -1) {
        Number n;
        if (store_->raw(h).property && store_->raw(h).property->number(0, n) == ZK_OK) {
            mode = n.i;
        }
    }
    if (mode == kNoLoad) {
        return;
    }
    std::string order =
        mode == kLoadDeviceSpecific ? "Specific" : textOf(*store_, entry, "AutoLoadSettingOrder");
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
    lastSettingsMessage() = std::move(notes);
}

} // namespace zkdm
