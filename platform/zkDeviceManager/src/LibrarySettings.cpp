// Settings storage: every writable property of an open device's setting lists, saved to and
// loaded from XML files, either at a path the caller names or in the directory of stored
// settings (a device's start-up setting by its serial, the default of its family).
#include "Library.h"
#include "SettingsDocument.h"
#include "SettingsStorage.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <sstream>

namespace zkdm {
namespace {

using ReadLock = std::shared_lock<std::shared_mutex>;
using WriteLock = std::unique_lock<std::shared_mutex>;

// settingsFile compares the flags for equality with these two sets, so a call that adds any
// further flag bit to either combination is rejected with DEV_INVALID_PARAMETER.
constexpr std::int32_t kFileFlags = ZK_SF_PROPERTIES | ZK_SF_FILE;
constexpr std::int32_t kStoredFlags = ZK_SF_PROPERTIES | ZK_SF_STORED_SETTING;
// Values of the device's "LoadSettings".
constexpr std::int64_t kLoadDefault = 0;
// With 1 only the device's own stored setting is tried and with 2 nothing is loaded at start-up;
// any other value, 0 included, follows the "AutoLoadSettingOrder" text.
constexpr std::int64_t kLoadDeviceSpecific = 1;
constexpr std::int64_t kNoLoad = 2;

// Gives empty text when the entry has no child of that name, the child has no property data, or
// its first element cannot be read as text, so callers cannot tell a missing value from an empty
// one.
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

    // A child list counts only when the driver-list lookup by its own name lands on this very
    // handle, so a list that merely shares a setting list's name is left out. Saving builds the
    // object without a writer; applySettingsDocument passes one that routes each write through
    // writeValues.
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

    // Paths come out list by list, in the order the setting lists hang below the driver, and each
    // list is walked depth-first in child order by collect.
    std::vector<std::string> writableProperties() const override {
        std::vector<std::string> paths;
        for (Handle list : lists_) {
            collect(list, store_.raw(list).name, paths);
        }
        return paths;
    }

    bool hasProperty(const std::string& path) const override { return property(path) != -1; }

    // The check runs on a copy of the property data, so the device's value never changes here.
    bool fits(const std::string& path, const std::vector<std::string>& values) const override {
        const Handle h = property(path);
        if (h == -1) {
            return false;
        }
        const bool fixedSize = (store_.raw(h).flags & ZK_CF_FIXED_SIZE) != 0;
        PropertyData trial = *store_.raw(h).property;
        // With the minimum, maximum and step constants cleared on the copy, a value outside the
        // current limits still fits; what counts is that each text can be written at its index.
        for (std::int32_t which : {ZK_VAL_MIN, ZK_VAL_MAX, ZK_VAL_STEP}) {
            trial.setConstant(which, std::nullopt);
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (trial.write(values[i], static_cast<std::int32_t>(i), fixedSize) != ZK_OK) {
                return false;
            }
        }
        // For a fixed-size property the number of values must also equal the copy's element count,
        // so two values for a property that keeps three elements do not fit.
        return !fixedSize || values.size() == trial.count();
    }

    zkResult read(const std::string& path, std::vector<std::string>& values) const override {
        const Handle h = property(path);
        if (h == -1) {
            return PH_COMPONENT_NOT_FOUND;
        }
        const PropertyData& data = *store_.raw(h).property;
        // The vector takes the property's element count first; the first element that cannot be
        // read as text ends the call with that result.
        values.resize(data.count());
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (zkResult r = data.text(static_cast<std::int32_t>(i), values[i]); r != ZK_OK) {
                return r;
            }
        }
        return ZK_OK;
    }

    zkResult write(const std::string& path, const std::vector<std::string>& values) override {
        const Handle h = property(path);
        // A path outside the setting lists is reported as not found before the writer is called.
        return h == -1 ? PH_COMPONENT_NOT_FOUND : writer_(h, values);
    }

    // Every writable property of the setting lists back to its default; the handles changed.
    std::vector<Handle> writableHandles() const {
        // Each path from writableProperties is resolved again through property, so the handles
        // come back in the same order as those paths.
        std::vector<Handle> handles;
        for (const std::string& path : writableProperties()) {
            handles.push_back(property(path));
        }
        return handles;
    }

private:
    // Builds each path by joining names with '/': a list A holding list B with writable property C
    // gives "A/B/C". Sub-lists are walked recursively, while entries without property data and
    // properties without ZK_CF_WRITE are skipped.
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
        // A leading or doubled '/' shows up as an empty part, so "/A/C", "A//C" and "A/../C" all
        // give -1 before the path is resolved.
        for (std::string part; std::getline(parts, part, '/');) {
            if (part.empty() || part == "." || part == "..") {
                return -1;
            }
        }
        const Handle h = store_.resolvePath(root_, path);
        if (h == -1 || !store_.raw(h).property) {
            return -1;
        }
        // Climbs to the ancestor sitting directly below the driver root, or the one with no
        // parent; for "A/B/C" that is A, and the property counts only when A is one of the setting
        // lists.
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

// Family and product come from the device entry's "Family" and "Product" texts and are empty where
// either cannot be read.
SettingsOrigin originOf(const ComponentStore& store, const Device& device) {
    return {textOf(store, device.handle(), "Family"), textOf(store, device.handle(), "Product"),
            device.serial()};
}

// Where loadSettings and saveSettings read or write: a path, or the stored setting of a
// serial. DEV_INVALID_PARAMETER for other flags and scopes, and for names that cannot name a
// stored setting.
zkResult settingsFile(const char* name, std::int32_t flags, std::int32_t scope,
                      std::filesystem::path& file, bool& stored) {
    // A null name gets its own error before the flags or the scope are looked at.
    if (name == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    // stored is set on every path past the null check, so callers can rely on it in the
    // explicit-file case as well.
    stored = flags == kStoredFlags && scope == ZK_SCOPE_USER;
    // An explicit file needs exactly the file flags, the file scope and a non-empty name; the name
    // is then used as the path as given.
    if (flags == kFileFlags && scope == ZK_SCOPE_FILE && *name != '\0') {
        file = name;
        return ZK_OK;
    }
    // A stored setting treats the name as a serial; when storage maps it to no file, the call
    // fails like an unknown combination of flags and scope.
    if (stored) {
        if (auto f = SettingsStorage::fromEnvironment().deviceSettingFile(name)) {
            file = *f;
            return ZK_OK;
        }
    }
    return DEV_INVALID_PARAMETER;
}

// The file's content, or DEV_SETTING_NOT_FOUND for a stored setting that does not exist.
zkResult readFile(const std::filesystem::path& file, bool stored, std::string& content) {
    std::error_code error;
    // Only a missing stored setting gets its own error, while an explicit path is left to
    // readSettingsFile. The error_code overload keeps a failed existence check from throwing and
    // treats that case as missing.
    if (stored && !std::filesystem::exists(file, error)) {
        return DEV_SETTING_NOT_FOUND;
    }
    return readSettingsFile(file, content);
}

} // namespace

zkResult Library::saveSettings(Handle driver, const char* name, std::int32_t flags,
                               std::int32_t scope) {
    // The target file is decided before any lock is taken, so bad flags or a bad name fail without
    // touching the device.
    std::filesystem::path file;
    bool stored = false;
    if (zkResult r = settingsFile(name, flags, scope, file, stored); r != ZK_OK) {
        return r;
    }
    std::string xml;
    {
        // The XML text is built under the shared lock and written to disk only after the lock is
        // released, so the lock is not held during file I/O.
        ReadLock lock(mutex_);
        Device* d = nullptr;
        if (zkResult r = driverOf(driver, d); r != ZK_OK) {
            return r;
        }
        if (zkResult r =
                writeSettingsDocument(StoreSettings(*store_, *d), originOf(*store_, *d), xml);
            r != ZK_OK) {
            return r;
        }
    }
    return writeSettingsFile(file, xml, stored);
}

zkResult Library::loadSettings(Handle driver, const char* name, std::int32_t flags,
                               std::int32_t scope) {
    std::filesystem::path file;
    bool stored = false;
    if (zkResult r = settingsFile(name, flags, scope, file, stored); r != ZK_OK) {
        return r;
    }
    {
        // This first lookup only rejects an unknown handle before the file is read; the lock is
        // dropped again for the read.
        ReadLock lock(mutex_);
        Device* d = nullptr;
        if (zkResult r = driverOf(driver, d); r != ZK_OK) {
            return r;
        }
    }
    std::string content;
    if (zkResult r = readFile(file, stored, content); r != ZK_OK) {
        return r;
    }
    // The device is looked up again under the exclusive lock because no lock was held while the
    // file was read, and applying the document writes values.
    WriteLock lock(mutex_);
    Device* d = nullptr;
    if (zkResult r = driverOf(driver, d); r != ZK_OK) {
        return r;
    }
    return applySettingsDocument(*d, content);
}

zkResult Library::saveFamilyDefault(Handle driver, std::int32_t scope) {
    // Family defaults exist only in the user scope.
    if (scope != ZK_SCOPE_USER) {
        return DEV_INVALID_PARAMETER;
    }
    const SettingsStorage storage = SettingsStorage::fromEnvironment();
    std::string xml;
    std::optional<std::filesystem::path> familyFile;
    std::optional<std::filesystem::path> deviceFile;
    {
        ReadLock lock(mutex_);
        Device* d = nullptr;
        if (zkResult r = driverOf(driver, d); r != ZK_OK) {
            return r;
        }
        const SettingsOrigin origin = originOf(*store_, *d);
        // Both paths come from the device's origin while the lock is held, but they are checked
        // only after it is released.
        familyFile = storage.familyDefaultFile(origin.family);
        deviceFile = storage.deviceSettingFile(origin.serial);
        if (zkResult r = writeSettingsDocument(StoreSettings(*store_, *d), origin, xml);
            r != ZK_OK) {
            return r;
        }
    }
    // When storage maps the family or the serial to no file, the call is rejected and nothing is
    // written.
    if (!familyFile || !deviceFile) {
        return DEV_INVALID_PARAMETER;
    }
    // The family default is also this device's start-up setting, so that a start-up setting
    // saved earlier for the device alone does not hide it.
    if (zkResult r = writeSettingsFile(*familyFile, xml, true); r != ZK_OK) {
        return r;
    }
    // Reached only after the family file was written, so a failure here still leaves the family
    // default saved.
    return writeSettingsFile(*deviceFile, xml, true);
}

zkResult Library::loadFamilyDefault(Handle driver, std::int32_t scope) {
    if (scope != ZK_SCOPE_USER) {
        return DEV_INVALID_PARAMETER;
    }
    std::optional<std::filesystem::path> file;
    {
        ReadLock lock(mutex_);
        Device* d = nullptr;
        if (zkResult r = driverOf(driver, d); r != ZK_OK) {
            return r;
        }
        file = SettingsStorage::fromEnvironment().familyDefaultFile(originOf(*store_, *d).family);
    }
    std::string content;
    std::error_code error;
    // A missing family file, or one whose existence cannot be checked, takes the restore-defaults
    // branch below. A file that exists but cannot be read ends the call before the device is
    // touched.
    const bool exists = file && std::filesystem::exists(*file, error);
    if (exists) {
        if (zkResult r = readSettingsFile(*file, content); r != ZK_OK) {
            return r;
        }
    }
    WriteLock lock(mutex_);
    Device* d = nullptr;
    if (zkResult r = driverOf(driver, d); r != ZK_OK) {
        return r;
    }
    if (!exists) {
        // No family default stored: the family's defaults are the description's values.
        for (Handle h : StoreSettings(*store_, *d).writableHandles()) {
            if (store_->raw(h).property->restoreDefault()) {
                valueChanged(h);
            }
        }
        return ZK_OK;
    }
    return applySettingsDocument(*d, content);
}

zkResult Library::applySettingsDocument(const Device& device, const std::string& content) {
    // Every write goes through writeValues, so a loaded value takes the same path as one set by a
    // caller.
    StoreSettings access(*store_, device, [this](Handle h, const std::vector<std::string>& values) {
        return writeValues(h, values);
    });
    std::vector<SettingsEntry> entries;
    // The whole document is first parsed into entries against the device's family and its setting
    // lists; applySettings then writes those entries through access.
    if (zkResult r =
            parseSettingsDocument(content, originOf(*store_, device).family, access, entries);
        r != ZK_OK) {
        return r;
    }
    return applySettings(access, entries);
}

void Library::loadStartupSetting(Device& device) {
    const Handle entry = device.handle();
    // Without a readable "LoadSettings" number the mode stays 0, which uses the order text.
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
    // Mode 1 narrows the order to "Specific". Otherwise an empty or unreadable
    // "AutoLoadSettingOrder" falls back to trying the device's own setting first and then the
    // family default.
    std::string order =
        mode == kLoadDeviceSpecific ? "Specific" : textOf(*store_, entry, "AutoLoadSettingOrder");
    if (order.empty()) {
        order = "Specific|Family";
    }
    const SettingsStorage storage = SettingsStorage::fromEnvironment();
    const SettingsOrigin origin = originOf(*store_, device);
    std::istringstream tokens(order);
    std::string token;
    // Tokens are separated by '|', so "Family|Specific" tries the family default first. An unknown
    // token maps to no file and is skipped, as are missing or unreadable files; no error is
    // reported, since the function returns nothing.
    while (std::getline(tokens, token, '|')) {
        std::optional<std::filesystem::path> file;
        if (token == "Specific") {
            file = storage.deviceSettingFile(origin.serial);
        } else if (token == "Family") {
            file = storage.familyDefaultFile(origin.family);
        }
        std::string content;
        std::error_code error;
        if (!file || !std::filesystem::exists(*file, error) ||
            readSettingsFile(*file, content) != ZK_OK) {
            continue;
        }
        // A stored setting that does not fit leaves the device as it is; the next one in the
        // order is tried.
        if (applySettingsDocument(device, content) == ZK_OK) {
            return;
        }
    }
}

} // namespace zkdm
