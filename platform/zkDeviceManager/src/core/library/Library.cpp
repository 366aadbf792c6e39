/*
 * Implements the library's entry points on one process-wide object: a ComponentStore of lists,
 * properties and methods, the drivers' devices, and a map from store segment to device, all
 * guarded by one shared_mutex. Readers take the shared lock, and changes take the exclusive one.
 * init and close are counted. A value write is tried on a copy, offered to the owning device,
 * swapped into the store, and put back if valueChanged refuses. Caller copy functions, acquisition
 * shutdowns and method follow-up work run only after the lock is released.
 */
#include "Library.h"

#include "core/driver/DeviceAcquisition.h"

#include "core/store/TreeBuilder.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace zkdm {
namespace {

constexpr const char* kLibraryVersion = "0.1.0";

using ReadLock = std::shared_lock<std::shared_mutex>;
using WriteLock = std::unique_lock<std::shared_mutex>;

// Matches `text` against `pattern`, in which `wildcard` stands for any run of characters.
bool matches(std::string_view text, std::string_view pattern, char wildcard) {
    // For "*7" and "17", the wildcard is recorded at t=0 and '7' fails against '1'. The retry
    // starts at t=1, where '7' matches, and p reaches 2, the pattern length. A '\0' wildcard makes
    // every character literal.
    std::size_t t = 0;
    std::size_t p = 0;
    std::size_t starP = std::string_view::npos;
    std::size_t starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && wildcard != '\0' && pattern[p] == wildcard) {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && wildcard != '\0' && pattern[p] == wildcard) {
        ++p;
    }
    return p == pattern.size();
}

zkResult copyOut(const std::string& text, char* buffer, std::size_t* size) {
    // needed counts the terminating NUL, so "abc" needs 4. A null buffer or a smaller *size gets
    // *size set to the need and nothing copied, which lets callers ask for the size first. On
    // success *size is left as passed.
    std::size_t needed = text.size() + 1;
    if (buffer == nullptr || *size < needed) {
        *size = needed;
        return PH_INPUT_BUFFER_TOO_SMALL;
    }
    std::memcpy(buffer, text.c_str(), needed);
    return ZK_OK;
}

// Splits method arguments at any of the delimiter characters; empty pieces are skipped.
std::vector<std::string> splitArguments(std::string_view text, std::string_view delimiters) {
    // Runs of delimiters count as one: "1,,2" split at "," gives "1" and "2", and an empty text
    // gives no arguments.
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = text.find_first_of(delimiters, i);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (end > i) {
            out.emplace_back(text.substr(i, end - i));
        }
        i = end + 1;
    }
    return out;
}

// Only 'i', 'f' and 'p' are checked, and 'i' must also lie in the 32-bit range. Any other type
// letter, such as 's', accepts any text.
bool argumentFits(char type, const std::string& argument) {
    std::int64_t i = 0;
    double d = 0;
    switch (type) {
    case 'i':
        return parseInteger(argument, i) && i >= INT32_MIN && i <= INT32_MAX;
    case 'f':
        return parseDouble(argument, d);
    case 'p':
        return parseInteger(argument, i);
    default:
        return true;
    }
}

} // namespace

Library& Library::instance() {
    // Never destroyed: threads of other libraries may still call in during process exit.
    static Library* library = new Library();
    return *library;
}

// ---- library and devices ----------------------------------------------------------------

zkResult Library::init(Handle* deviceList) {
    if (deviceList == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    WriteLock lock(mutex_);
    // A repeated init only counts up and hands out the existing device list; each init needs a
    // matching close.
    if (initCount_ > 0) {
        ++initCount_;
        *deviceList = deviceList_;
        return ZK_OK;
    }
    // The order matters. Segment 0 maps to no device. The drivers must exist before buildOptions
    // so they can add their options. DescriptionErrors must exist before discovery can report a
    // skipped description.
    store_ = std::make_unique<ComponentStore>();
    devices_.clear();
    deviceBySegment_.assign(1, nullptr);
    drivers_ = makeDrivers();
    deviceList_ = store_->createList(0, 0, "Devices");
    store_->raw(deviceList_).documentation = "Every device the library knows.";
    buildOptions();

    discoverDevices(Driver::Scan::Start);
    initCount_ = 1;
    *deviceList = deviceList_;
    return ZK_OK;
}

int Library::discoverDevices(Driver::Scan scan) {
    FoundDevices found;
    // Problems met during discovery go to stderr as well as to DescriptionErrors.
    auto problem = [this](const std::string& message) { reportDescriptionError(message, true); };
    for (NamedDriver& row : drivers_) {
        row.driver->discover(scan, found, problem);
    }
    return addFoundDevices(found);
}

int Library::addFoundDevices(FoundDevices& found) {
    // Sorting by serial fixes the listing order. Because the sort is stable, of two found devices
    // sharing a serial the earlier driver's is listed, and the later one is skipped as known
    // without a report.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a->serial() < b->serial(); });
    int added = 0;
    for (auto& d : found) {
        bool known = std::any_of(devices_.begin(), devices_.end(), [&](const auto& device) {
            return device->serial() == d->serial();
        });
        if (known) {
            continue;
        }
        Handle ignored = -1;
        if (addFoundDevice(*d, &ignored) == ZK_OK) {
            ++added;
        }
    }
    return added;
}

void Library::reportDescriptionError(const std::string& message, bool toStderr) {
    if (toStderr) {
        std::fprintf(stderr, "zkDeviceManager: device description skipped: %s\n", message.c_str());
    }
    // The list starts with one empty value (readers show a property's value 0), which the
    // first message takes over.
    PropertyData& errors = *store_->raw(descriptionErrors_).property;
    std::string first;
    // For example, the fresh list [""] has count 1 and an empty value 0, so the first message
    // overwrites it. The next message sees a non-empty value 0 and goes to index 1.
    bool empty = errors.text(0, first) == ZK_OK && first.empty() && errors.count() == 1;
    errors.storeText(empty ? 0 : errors.count(), message);
    store_->touch(descriptionErrors_);
}

zkResult Library::addFoundDevice(FoundDevice& found, Handle* device) {
    // Listed serials stay unique: a taken serial is refused with a report.
    for (const auto& existing : devices_) {
        if (existing->serial() == found.serial()) {
            reportDescriptionError(
                found.source() + ": the serial " + found.serial() + " is taken already", true);
            return DEV_DESCRIPTION_INVALID;
        }
    }
    if (store_->segmentCount() >= kMaxSegments) {
        reportDescriptionError(found.source() + ": too many devices", true);
        return DEV_OUT_OF_MEMORY;
    }
    // The segment is taken before create is called, and deviceBySegment_ grows even when create
    // fails. That leaves the segment mapped to nullptr, which the rest of this file treats as
    // having no device.
    std::uint32_t segment = store_->addSegment();
    DeviceError error;
    auto created = found.create(*store_, segment, deviceList_, error);
    deviceBySegment_.resize(segment + 1, nullptr);
    if (!created) {
        reportDescriptionError(error.message, true);
        return error.code;
    }
    deviceBySegment_[segment] = created.get();
    *device = created->handle();
    devices_.push_back(std::move(created));
    return ZK_OK;
}

void Library::buildOptions() {
    TreeBuilder b(*store_, 0);
    Handle options = b.list(0, "voZeviri", "Options of the device-manager library.");
    b.text(options, "LibraryVersion", kLibraryVersion, 0, "The version of this library.");
    // Each driver adds its own options under the list, in table order.
    for (NamedDriver& row : drivers_) {
        row.driver->addOptions(b, options);
    }
    auto errors = std::make_unique<PropertyData>(ValueKind::String);
    errors->setTexts({""});
    descriptionErrors_ =
        store_->createProperty(0, options, "DescriptionErrors", std::move(errors), 0);
    store_->raw(descriptionErrors_).documentation = "Why device descriptions were skipped.";
    // The actions capture this and run under the write lock that callMethod holds.
    // RescanDescriptions returns how many new serials discovery listed.
    b.method(options, "RescanDescriptions@i",
             "Loads the device directory again and lists the devices whose serials are new; "
             "returns how many were added.",
             [this](MethodCall& call) -> zkResult {
                 call.result = discoverDevices(Driver::Scan::Rescan);
                 return ZK_OK;
             });
    b.method(options, "UnplugDevice@is",
             "Pulls the device with this serial out as if its cable were unplugged: its State "
             "becomes Absent, and its queued requests fail with the result DeviceRemoved.",
             [this](MethodCall& call) -> zkResult {
                 // The serial is the method's single argument. The device state changes now, while
                 // the acquisition's unplug waits in call.afterUnlock until callMethod has
                 // released the lock.
                 return setPresent(call.arguments[0], false, call.afterUnlock);
             });
    b.method(options, "ReplugDevice@is",
             "Plugs the device with this serial in again: its State becomes Present, and an "
             "open device delivers images again.",
             [this](MethodCall& call) -> zkResult {
                 return setPresent(call.arguments[0], true, call.afterUnlock);
             });
}

zkResult Library::close() {
    std::vector<std::shared_ptr<DeviceAcquisition>> acquisitions;
    {
        WriteLock lock(mutex_);
        if (initCount_ == 0) {
            return DEV_LIBRARY_NOT_INITIALISED;
        }
        // Only the close matching the first init tears down; earlier closes just count down. After
        // teardown store_ is null, which every entry point reports as DEV_LIBRARY_NOT_INITIALISED.
        if (--initCount_ > 0) {
            return ZK_OK;
        }
        for (auto& device : devices_) {
            // Each acquisition is taken before its device closes and is shut down only after the
            // lock is released, for the reason given in closeDevice.
            if (auto acquisition = device->acquisition()) {
                acquisitions.push_back(std::move(acquisition));
            }
            device->close(*store_);
        }
        devices_.clear();
        deviceBySegment_.clear();
        drivers_.clear();
        store_.reset();
        deviceList_ = -1;
        descriptionErrors_ = -1;
    }
    for (auto& acquisition : acquisitions) {
        acquisition->shutdown();
    }
    return ZK_OK;
}

zkResult Library::addDevice(const char* descriptionXml, Handle* device) {
    if (descriptionXml == nullptr || device == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    *device = -1;
    WriteLock lock(mutex_);
    if (!store_) {
        return DEV_LIBRARY_NOT_INITIALISED;
    }
    // The first driver that reads descriptions takes the text.
    for (NamedDriver& row : drivers_) {
        std::string error;
        auto found = row.driver->describedDevice(descriptionXml, error);
        if (found) {
            return addFoundDevice(*found, device);
        }
        // A driver that recognises the text but finds it wrong ends the search. Its error goes to
        // DescriptionErrors without a stderr line.
        if (!error.empty()) {
            reportDescriptionError(error, false);
            return DEV_DESCRIPTION_INVALID;
        }
    }
    return DEV_DESCRIPTION_INVALID;
}

zkResult Library::deviceCount(std::uint32_t* count) const {
    if (count == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    ReadLock lock(mutex_);
    if (!store_) {
        return DEV_LIBRARY_NOT_INITIALISED;
    }
    *count = static_cast<std::uint32_t>(devices_.size());
    return ZK_OK;
}

zkResult Library::findDevice(Handle* device, std::int32_t mode, const char* pattern,
                             std::uint32_t index, char wildcard) const {
    if (device == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    *device = -1;
    // Only a search by serial is offered.
    if (mode != ZK_DEVICE_BY_SERIAL || pattern == nullptr) {
        return DEV_INVALID_PARAMETER;
    }
    ReadLock lock(mutex_);
    if (!store_) {
        return DEV_LIBRARY_NOT_INITIALISED;
    }
    // index counts matches in listing order, so index 1 answers the second device whose serial
    // matches.
    std::uint32_t seen = 0;
    for (const auto& d : devices_) {
        if (matches(d->serial(), pattern, wildcard) && seen++ == index) {
            *device = d->handle();
            return ZK_OK;
        }
    }
    return DEV_NOT_FOUND;
}

zkResult Library::deviceOf(Handle device, Device*& out) const {
    // Takes no lock itself; callers hold one. A handle counts only if it is exactly the handle of
    // the device owning its segment, so any other component of that segment is refused.
    if (!store_) {
        return DEV_LIBRARY_NOT_INITIALISED;
    }
    out = nullptr;
    if (device >= 0 && segmentOf(device) < deviceBySegment_.size()) {
        Device* d = deviceBySegment_[segmentOf(device)];
        out = d != nullptr && d->handle() == device ? d : nullptr;
    }
    return out == nullptr ? DEV_HANDLE_INVALID : ZK_OK;
}

zkResult Library::driverOf(Handle driver, Device*& device) const {
    if (!store_) {
        return DEV_LIBRARY_NOT_INITIALISED;
    }
    device = driver < 0 || segmentOf(driver) >= deviceBySegment_.size()
                 ? nullptr
                 : deviceBySegment_[segmentOf(driver)];
    if (device == nullptr) {
        return DEV_HANDLE_INVALID;
    }
    // A closed device gives DEV_NOT_OPEN, and an open one accepts only its current driverHandle.
    if (device->driverHandle() == -1) {
        return DEV_NOT_OPEN;
    }
    return device->driverHandle() == driver ? ZK_OK : DEV_HANDLE_INVALID;
}

zkResult Library::openDevice(Handle device, Handle* driver) {
    if (driver == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    *driver = -1;
    WriteLock lock(mutex_);
    Device* d = nullptr;
    if (zkResult r = deviceOf(device, d); r != ZK_OK) {
        return r;
    }
    // An open device is not opened again; the call hands out its current driver handle. Only a
    // fresh opening checks presence and runs loadStartupSetting.
    if (d->driverHandle() == -1) {
        if (!d->isPresent(*store_)) {
            return DEV_NOT_PRESENT;
        }
        if (zkResult r = d->open(*store_); r != ZK_OK) {
            return r;
        }
        loadStartupSetting(*d);
    }
    *driver = d->driverHandle();
    return ZK_OK;
}

zkResult Library::queryDriverHandle(Handle device, Handle* driver) const {
    if (driver == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    *driver = -1;
    ReadLock lock(mutex_);
    Device* d = nullptr;
    if (zkResult r = deviceOf(device, d); r != ZK_OK) {
        return r;
    }
    *driver = d->driverHandle();
    return ZK_OK;
}

zkResult Library::closeDevice(Handle driver, Handle device) {
    // The acquisition stops after the lock is released: its driver thread may be waiting
    // for the lock to publish a frame.
    std::shared_ptr<DeviceAcquisition> acquisition;
    {
        WriteLock lock(mutex_);
        Device* d = nullptr;
        if (zkResult r = deviceOf(device, d); r != ZK_OK) {
            return r;
        }
        if (d->driverHandle() == -1) {
            return DEV_NOT_OPEN;
        }
        // Both handles must name the same open device, so a driver handle of another device is
        // refused.
        if (d->driverHandle() != driver) {
            return DEV_HANDLE_INVALID;
        }
        acquisition = d->acquisition();
        d->close(*store_);
    }
    if (acquisition) {
        acquisition->shutdown();
    }
    return ZK_OK;
}

zkResult Library::findDriverList(Handle driver, const char* name, std::int32_t type,
                                 Handle* list) const {
    if (list == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    *list = -1;
    ReadLock lock(mutex_);
    Device* d = nullptr;
    if (zkResult r = driverOf(driver, d); r != ZK_OK) {
        return r;
    }
    // A null name is searched as the empty name.
    return d->findDriverList(*store_, name == nullptr ? "" : name, type, *list);
}

// ---- components -------------------------------------------------------------------------

const Component* Library::component(Handle h, zkResult& error) const {
    if (!store_) {
        error = DEV_LIBRARY_NOT_INITIALISED;
        return nullptr;
    }
    // error is set on every path, and is ZK_OK when the handle names a component.
    const Component* c = store_->find(h);
    error = c == nullptr ? PH_COMPONENT_ID_INVALID : ZK_OK;
    return c;
}

const PropertyData* Library::property(Handle h, zkResult& error) const {
    const Component* c = component(h, error);
    // A component that exists but holds no value gives PH_NOT_A_PROPERTY.
    if (c != nullptr && !c->property) {
        error = PH_NOT_A_PROPERTY;
        return nullptr;
    }
    return c == nullptr ? nullptr : c->property.get();
}

zkResult Library::valueChanged(Handle h) {
    // Needs the write lock. The store is touched first, and then the device owning the segment may
    // react or refuse. Components of a segment without a device always accept.
    store_->touch(h);
    Device* d = deviceBySegment_[segmentOf(h)];
    return d != nullptr ? d->valueChanged(*store_, h) : ZK_OK;
}

zkResult Library::storeValue(Handle h, PropertyData value) {
    // After the swap the store holds the new value and value holds the old one, which putBack
    // restores if the device refuses.
    std::swap(*store_->raw(h).property, value);
    zkResult r = valueChanged(h);
    if (r != ZK_OK) {
        putBack(h, std::move(value));
    }
    return r;
}

void Library::putBack(Handle h, PropertyData before) {
    *store_->raw(h).property = std::move(before);
    store_->touch(h);
}

template <typename Out, typename Read>
zkResult Library::readComponent(Handle h, Out* out, Read read) const {
    // The null check comes before the lock, and read runs with the shared lock held; its result is
    // the call's result.
    if (out == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    ReadLock lock(mutex_);
    zkResult r;
    const Component* c = component(h, r);
    return c == nullptr ? r : read(*c, *out);
}

template <typename Out, typename Read>
zkResult Library::readProperty(Handle h, Out* out, Read read) const {
    if (out == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    ReadLock lock(mutex_);
    zkResult r;
    const PropertyData* p = property(h, r);
    return p == nullptr ? r : read(*p, *out);
}

zkResult Library::checkHandle(Handle h, std::int32_t mode) const {
    if (mode != ZK_CHECK_CONSTRUCTION && mode != ZK_CHECK_EXISTENCE) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    ReadLock lock(mutex_);
    if (!store_) {
        return DEV_LIBRARY_NOT_INITIALISED;
    }
    // Construction mode asks the store whether the handle is well formed; existence mode asks
    // whether it names a live component.
    bool ok = mode == ZK_CHECK_CONSTRUCTION ? store_->isWellFormed(h) : store_->find(h) != nullptr;
    return ok ? ZK_OK : PH_COMPONENT_ID_INVALID;
}

zkResult Library::type(Handle h, std::int32_t* out) const {
    return readComponent(h, out, [](const Component& c, std::int32_t& value) -> zkResult {
        value = c.type;
        return ZK_OK;
    });
}

zkResult Library::flags(Handle h, std::int32_t* out) const {
    return readComponent(h, out, [](const Component& c, std::int32_t& value) -> zkResult {
        value = c.flags;
        return ZK_OK;
    });
}

zkResult Library::changedCounter(Handle h, std::int32_t* out) const {
    return readComponent(h, out, [](const Component& c, std::int32_t& value) -> zkResult {
        value = static_cast<std::int32_t>(c.changed);
        return ZK_OK;
    });
}

zkResult Library::attributesChangedCounter(Handle h, std::int32_t* out) const {
    return readComponent(h, out, [](const Component& c, std::int32_t& value) -> zkResult {
        value = static_cast<std::int32_t>(c.attributesChanged);
        return ZK_OK;
    });
}

zkResult Library::stringParameter(Handle h, std::int32_t kind, char** text, zkStringCopyFn copy,
                                  std::int32_t argument, std::int32_t index) const {
    if (text == nullptr || copy == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    *text = nullptr;
    // Only argument 0 is supported.
    if (argument != 0) {
        return PH_UNSUPPORTED_PARAMETER;
    }
    std::string value;
    {
        ReadLock lock(mutex_);
        zkResult r;
        const Component* c = component(h, r);
        if (c == nullptr) {
            return r;
        }
        switch (kind) {
        case ZK_SP_NAME:
            value = c->name;
            break;
        case ZK_SP_DOC:
            value = c->documentation;
            break;
        case ZK_SP_LIST_CONTENT:
            if (!c->isList()) {
                return PH_NOT_A_LIST;
            }
            value = c->content;
            break;
        case ZK_SP_VALUE:
            if (!c->property) {
                return PH_NOT_A_PROPERTY;
            }
            // index picks one value of a property; an index the property rejects fails with the
            // property's own error.
            if (zkResult e = c->property->text(index, value); e != ZK_OK) {
                return e;
            }
            break;
        case ZK_SP_FORMAT:
            if (!c->property) {
                return PH_NOT_A_PROPERTY;
            }
            value = c->property->displayFormat();
            break;
        case ZK_SP_METHOD_SIGNATURE:
            if (!c->method) {
                return PH_NOT_A_METHOD;
            }
            value = c->method->signature;
            break;
        default:
            return PH_UNSUPPORTED_PARAMETER;
        }
    }
    // The caller's copy function runs without the lock: it may call the library again.
    *text = copy(value.c_str(), value.size() + 1);
    return *text == nullptr ? DEV_OUT_OF_MEMORY : ZK_OK;
}

zkResult Library::findComponent(Handle base, const char* name, Handle* found, std::int32_t mode,
                                std::int32_t maxDepth) const {
    if (found == nullptr || name == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    *found = -1;
    ReadLock lock(mutex_);
    zkResult r;
    const Component* b = component(base, r);
    if (b == nullptr) {
        return r;
    }
    if (!b->isList()) {
        return PH_NOT_A_LIST;
    }
    // ZK_SEARCH_BELOW searches below base up to maxDepth and answers ZK_OK whatever findBelow
    // returns. ZK_SEARCH_BIND_LIST follows a path instead.
    if (mode == ZK_SEARCH_BELOW) {
        *found = store_->findBelow(base, name, maxDepth);
        return ZK_OK;
    }
    if (mode != ZK_SEARCH_BIND_LIST) {
        return PH_UNSUPPORTED_PARAMETER;
    }
    // A path of sub-list names, each an entry of the one before.
    std::string_view path = name;
    Handle current = base;
    // For example, "a/b" looks up a among base's entries and then b among a's entries. Each step
    // must find a list, and a trailing slash adds no step.
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        current = store_->findChild(current, part);
        if (current == -1) {
            return PH_COMPONENT_NOT_FOUND;
        }
        if (!store_->raw(current).isList()) {
            return PH_NOT_A_LIST;
        }
    }
    *found = current;
    return ZK_OK;
}

zkResult Library::firstChild(Handle list, Handle* child) const {
    return readComponent(list, child, [list](const Component& c, Handle& first) -> zkResult {
        if (!c.isList()) {
            return PH_NOT_A_LIST;
        }
        // An empty list answers its segment's end-of-list marker rather than -1, so iteration ends
        // on that marker.
        first = c.firstChild != -1 ? c.firstChild : endOfList(segmentOf(list));
        return ZK_OK;
    });
}

zkResult Library::nextSibling(Handle h, Handle* next) const {
    return readComponent(h, next, [h](const Component& c, Handle& sibling) -> zkResult {
        // The last entry likewise answers the end-of-list marker of its own segment.
        sibling = c.next != -1 ? c.next : endOfList(segmentOf(h));
        return ZK_OK;
    });
}

zkResult Library::listSize(Handle list, std::uint32_t* size) const {
    return readComponent(list, size, [](const Component& c, std::uint32_t& count) -> zkResult {
        if (!c.isList()) {
            return PH_NOT_A_LIST;
        }
        count = c.childCount;
        return ZK_OK;
    });
}

zkResult Library::isDefault(Handle h, std::int32_t* out) const {
    return readComponent(h, out, [this, h](const Component&, std::int32_t& value) -> zkResult {
        // value is 1 only if every property forEachBelow visits is at its default. Components
        // without a value do not count against it.
        bool all = true;
        store_->forEachBelow(h, [&](Handle, Component& c) {
            all = all && (!c.property || c.property->isDefault());
        });
        value = all ? 1 : 0;
        return ZK_OK;
    });
}

zkResult Library::restoreDefault(Handle h) {
    WriteLock lock(mutex_);
    zkResult r;
    const Component* target = component(h, r);
    if (target == nullptr) {
        return r;
    }
    // A single read-only property is refused outright. A list is accepted, and its read-only
    // properties are skipped.
    if (target->property && (target->flags & ZK_CF_WRITE) == 0) {
        return PH_NO_WRITE_RIGHTS;
    }
    // A list restores what may be written below it; read-only values belong to the device.
    // A value whose device cannot follow keeps what it had, and the call says so.
    std::vector<std::pair<Handle, PropertyData>> changed;
    // The work runs in two passes. First, every writable property below that is off its default is
    // copied and restored. Then each device is told; a refused restore is put back, and the last
    // refusal is returned while the accepted ones stay restored.
    store_->forEachBelow(h, [&](Handle handle, Component& c) {
        if (c.property && (c.flags & ZK_CF_WRITE) != 0 && !c.property->isDefault()) {
            changed.emplace_back(handle, *c.property);
            c.property->restoreDefault();
        }
    });
    zkResult result = ZK_OK;
    for (auto& [handle, before] : changed) {
        if (zkResult refused = valueChanged(handle); refused != ZK_OK) {
            putBack(handle, std::move(before));
            result = refused;
        }
    }
    return result;
}

// ---- property values --------------------------------------------------------------------

zkResult Library::valueCount(Handle h, std::int32_t* count) const {
    return readProperty(h, count, [](const PropertyData& p, std::int32_t& value) -> zkResult {
        value = static_cast<std::int32_t>(p.count());
        return ZK_OK;
    });
}

zkResult Library::dictionarySize(Handle h, std::int32_t* count) const {
    return readProperty(h, count, [](const PropertyData& p, std::int32_t& value) -> zkResult {
        value = static_cast<std::int32_t>(p.dictionary().size());
        return ZK_OK;
    });
}

zkResult Library::isConstantDefined(Handle h, std::int32_t which, std::int32_t* defined) const {
    if (defined == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    if (which < ZK_VAL_STEP || which > ZK_VAL_MAX) {
        return PH_VALUE_INDEX_OUT_OF_BOUNDS;
    }
    return readProperty(h, defined,
                        [which](const PropertyData& p, std::int32_t& value) -> zkResult {
                            value = p.constant(which).has_value() ? 1 : 0;
                            return ZK_OK;
                        });
}

zkResult Library::readInt(Handle h, std::int32_t* value, std::int32_t index) const {
    return readProperty(h, value, [index](const PropertyData& p, std::int32_t& out) {
        return p.readInt(index, out);
    });
}

zkResult Library::readDouble(Handle h, double* value, std::int32_t index) const {
    return readProperty(
        h, value, [index](const PropertyData& p, double& out) { return p.readDouble(index, out); });
}

zkResult Library::readString(Handle h, char* buffer, std::size_t* size, const char* format,
                             std::int32_t index) const {
    // size serves as readProperty's out value, so a null size is refused before the lock. A given
    // format is checked against the property's kind before any text is made.
    return readProperty(h, size, [&](const PropertyData& p, std::size_t& needed) -> zkResult {
        std::string text;
        zkResult r;
        if (format != nullptr && *format != '\0') {
            UserFormat checked;
            if (zkResult e = UserFormat::parse(format, p.kind(), checked); e != ZK_OK) {
                return e;
            }
            r = p.formattedText(index, checked, text);
        } else {
            r = p.text(index, text);
        }
        return r != ZK_OK ? r : copyOut(text, buffer, &needed);
    });
}

zkResult Library::readStringArray(Handle h, char* buffer, std::size_t* size, const char* format,
                                  const char* delimiter, std::int32_t first, std::int32_t last,
                                  std::int32_t mode) const {
    if (size == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    if (mode != 0) {
        return PH_UNSUPPORTED_PARAMETER;
    }
    ReadLock lock(mutex_);
    zkResult r;
    const PropertyData* p = property(h, r);
    if (p == nullptr) {
        return r;
    }
    auto count = static_cast<std::int64_t>(p->count());
    // first must be a valid index, except that 0 is allowed on an empty property, and last may run
    // past the end. With 5 values, first 3 and last 10 join values 3 and 4, and first 5 fails.
    // first 0 on an empty property copies an empty string.
    if (first < 0 || last < first || (first >= count && first != 0)) {
        return PH_VALUE_INDEX_OUT_OF_BOUNDS;
    }
    UserFormat checked;
    bool formatted = format != nullptr && *format != '\0';
    if (formatted) {
        if (zkResult e = UserFormat::parse(format, p->kind(), checked); e != ZK_OK) {
            return e;
        }
    }
    // A missing or empty delimiter joins the values with a single space.
    std::string_view separator = delimiter != nullptr && *delimiter != '\0' ? delimiter : " ";
    std::string all;
    std::string one;
    std::int64_t end = std::min<std::int64_t>(last, count - 1);
    for (std::int64_t i = first; i <= end; ++i) {
        auto index = static_cast<std::int32_t>(i);
        zkResult e = formatted ? p->formattedText(index, checked, one) : p->text(index, one);
        if (e != ZK_OK) {
            return e;
        }
        if (i > first) {
            all += separator;
        }
        all += one;
    }
    return copyOut(all, buffer, size);
}

zkResult Library::writeString(Handle h, const char* text, std::int32_t index) {
    if (text == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    WriteLock lock(mutex_);
    zkResult r;
    const Component* c = component(h, r);
    if (c == nullptr) {
        return r;
    }
    if (!c->property) {
        return PH_NOT_A_PROPERTY;
    }
    if ((c->flags & ZK_CF_WRITE) == 0) {
        return PH_NO_WRITE_RIGHTS;
    }
    // The write is tried on a copy, so a parse error or a device refusal leaves the stored value
    // untouched. write is told whether ZK_CF_FIXED_SIZE is set.
    PropertyData proposed = *c->property;
    r = proposed.write(text, index, (c->flags & ZK_CF_FIXED_SIZE) != 0);
    if (r != ZK_OK) {
        return r;
    }
    // Components of a segment without a device skip acceptWrite.
    if (Device* d = deviceBySegment_[segmentOf(h)]; d != nullptr) {
        if (r = d->acceptWrite(*store_, h, proposed); r != ZK_OK) {
            return r;
        }
    }
    return storeValue(h, std::move(proposed));
}

zkResult Library::writeValues(Handle h, const std::vector<std::string>& values) {
    // Takes no lock; the caller must hold the write lock on an initialised library.
    const Component* c = store_->find(h);
    if (c == nullptr || !c->property) {
        return PH_COMPONENT_NOT_FOUND;
    }
    if ((c->flags & ZK_CF_WRITE) == 0) {
        return PH_NO_WRITE_RIGHTS;
    }
    const bool fixedSize = (c->flags & ZK_CF_FIXED_SIZE) != 0;
    PropertyData proposed = *c->property;
    // One value at a time: a dictionary text may hold blanks.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (zkResult r = proposed.write(values[i], static_cast<std::int32_t>(i), fixedSize)) {
            return r;
        }
    }
    // Fewer values than stored shrink the property, so 5 stored and 3 given leaves 3. If the size
    // is fixed, the whole write is refused instead.
    if (values.size() < proposed.count()) {
        if (fixedSize) {
            return PH_NO_MODIFY_SIZE_RIGHTS;
        }
        proposed.truncate(values.size());
    }
    if (Device* d = deviceBySegment_[segmentOf(h)]; d != nullptr) {
        if (zkResult r = d->acceptWrite(*store_, h, proposed); r != ZK_OK) {
            return r;
        }
    }
    return storeValue(h, std::move(proposed));
}

template <typename T>
zkResult Library::dictionary(Handle h, char** texts, std::size_t bufferSize, T* values,
                             std::int32_t count) const {
    // count may be 0 with null arrays, but the later size check still requires count to equal the
    // dictionary size.
    if (count < 0 || (count > 0 && (texts == nullptr || values == nullptr))) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    ReadLock lock(mutex_);
    zkResult r;
    const PropertyData* p = property(h, r);
    if (p == nullptr) {
        return r;
    }
    // int32 and int64 outputs accept integer properties of either width, and double outputs accept
    // only double properties.
    bool typeFits = std::is_same_v<T, double>
                        ? p->kind() == ValueKind::Double
                        : p->kind() == ValueKind::Int32 || p->kind() == ValueKind::Int64;
    if (!typeFits) {
        return PH_INVALID_VALUE_TYPE;
    }
    const std::vector<Choice>& choices = p->dictionary();
    if (choices.empty()) {
        return PH_TRANSLATION_TABLE_NOT_DEFINED;
    }
    if (static_cast<std::size_t>(count) != choices.size()) {
        return PH_SIZE_MISMATCH;
    }
    // Every entry is checked before anything is copied, so a failure writes nothing to the
    // caller's arrays. bufferSize must hold each text with its NUL, and int32 output refuses
    // values outside 32 bits.
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (texts[i] == nullptr) {
            return PH_INVALID_INPUT_PARAMETER;
        }
        if (choices[i].text.size() + 1 > bufferSize) {
            return PH_INPUT_BUFFER_TOO_SMALL;
        }
        if constexpr (std::is_same_v<T, std::int32_t>) {
            if (choices[i].value.i < INT32_MIN || choices[i].value.i > INT32_MAX) {
                return PH_INVALID_VALUE_TYPE;
            }
        }
    }
    for (std::size_t i = 0; i < choices.size(); ++i) {
        std::memcpy(texts[i], choices[i].text.c_str(), choices[i].text.size() + 1);
        if constexpr (std::is_same_v<T, double>) {
            values[i] = choices[i].value.d;
        } else {
            values[i] = static_cast<T>(choices[i].value.i);
        }
    }
    return ZK_OK;
}

// Instantiated here for the three output types, since the template body is defined only in this
// file.
template zkResult Library::dictionary<std::int32_t>(Handle, char**, std::size_t, std::int32_t*,
                                                    std::int32_t) const;
template zkResult Library::dictionary<std::int64_t>(Handle, char**, std::size_t, std::int64_t*,
                                                    std::int32_t) const;
template zkResult Library::dictionary<double>(Handle, char**, std::size_t, double*,
                                              std::int32_t) const;

zkResult Library::callMethod(Handle h, const char* parameters, const char* delimiters,
                             std::int32_t* result) {
    if (result == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    WriteLock lock(mutex_);
    zkResult r;
    const Component* c = component(h, r);
    if (c == nullptr) {
        return r;
    }
    if (!c->method) {
        return PH_NOT_A_METHOD;
    }
    if (!c->method->action) {
        return PH_METHOD_PTR_INVALID;
    }
    std::string_view separators = delimiters != nullptr && *delimiters != '\0' ? delimiters : " ";
    std::vector<std::string> arguments =
        splitArguments(parameters == nullptr ? "" : parameters, separators);
    const std::string& signature = c->method->signature;
    // The signature's first character is the return type and each further one is an argument's
    // type: "is" takes exactly one argument, and "i" takes none.
    if (arguments.size() + 1 != signature.size()) {
        return PH_WRONG_PARAM_COUNT;
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (!argumentFits(signature[i + 1], arguments[i])) {
            return PH_INVALID_PARAMETER_LIST;
        }
    }
    // The action may change values, so it runs under the write lock; the action is copied
    // because it may add components (and so move the component this refers to).
    MethodAction action = c->method->action;
    // A 'v' return type leaves *result at 0 on success.
    bool returnsValue = signature[0] != 'v';
    // The call starts with result 0 and no follow-up work.
    MethodCall call{*store_, arguments, 0, {}};
    r = action(call);
    if (r == ZK_OK) {
        *result = returnsValue ? call.result : 0;
    }
    // Follow-up work, such as an acquisition's unplug or replug, runs without the lock, like the
    // acquisition shutdowns in close and closeDevice. The action's result is returned only after
    // that work has run.
    lock.unlock();
    for (const auto& work : call.afterUnlock) {
        work();
    }
    return r;
}

} // namespace zkdm
