/*
 * Keeps the library's device list in a shared ComponentStore. It builds the drivers, the device
 * list and the option list, adds the devices that discovery or a description text yields, and maps
 * each store segment to the Device that owns it. A driver handle is issued for each opening from a
 * counter held outside the registry. The openings_ table lets storeHandle and publicHandle
 * translate between a caller's driver handle and the store's root list of the driver tree. Devices
 * are only ever appended. closeAll closes them but leaves them listed, and hands their
 * acquisitions back to be shut down after the lock.
 */
#include "DeviceRegistry.h"

#include "core/store/TreeBuilder.h"

#include <algorithm>
#include <cstdio>

namespace zkdm {
namespace {

constexpr const char* kLibraryVersion = "0.1.0";

// Matches `text` against `pattern`, in which `wildcard` stands for any run of characters.
bool matches(std::string_view text, std::string_view pattern, char wildcard) {
    // A greedy match with one backtrack point: starP and starT record the last wildcard and the
    // text position it was tried at, so on a mismatch the wildcard swallows one more character.
    // For "AB12" and "A*2", 'A' matches and '*' is recorded at t=1. '2' then fails against 'B' and
    // '1', and each failure retries from the next text position. It finally matches the '2', and p
    // ends at 3, the pattern length. A wildcard of '\0' makes every character literal.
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
    // Trailing wildcards match the empty rest, so "A*" matches "A"; an empty pattern matches only
    // an empty text.
    while (p < pattern.size() && wildcard != '\0' && pattern[p] == wildcard) {
        ++p;
    }
    return p == pattern.size();
}

} // namespace

DeviceRegistry::DeviceRegistry(ComponentStore& store, std::uint16_t& openingCount)
    : store_(store), openingCount_(openingCount), drivers_(makeDrivers()),
      deviceBySegment_(1, nullptr) {
    // Segment 0 holds the library's own components, which is why deviceBySegment_ starts with one
    // null entry.
    deviceList_ = store_.createList(0, 0, "Devices");
    store_.raw(deviceList_).documentation = "Every device the library knows.";
    // buildOptions must come before discover, because a skipped description is written into the
    // DescriptionErrors property that buildOptions creates.
    buildOptions();
    discover(Driver::Scan::Start);
}

Handle DeviceRegistry::find(std::string_view pattern, char wildcard, std::uint32_t index) const {
    // index counts only matches, in the order devices were listed, so index 1 answers the second
    // device whose serial matches.
    std::uint32_t seen = 0;
    for (const auto& d : devices_) {
        if (matches(d->serial(), pattern, wildcard) && seen++ == index) {
            return d->handle();
        }
    }
    return -1;
}

zkResult DeviceRegistry::deviceOf(Handle device, Device*& out) const {
    out = nullptr;
    // A handle counts only if it equals the handle of the device owning its segment, so any other
    // component of that segment is refused.
    if (device >= 0 && segmentOf(device) < deviceBySegment_.size()) {
        Device* d = deviceBySegment_[segmentOf(device)];
        out = d != nullptr && d->handle() == device ? d : nullptr;
    }
    return out == nullptr ? DEV_HANDLE_INVALID : ZK_OK;
}

zkResult DeviceRegistry::driverOf(Handle driver, Device*& out) const {
    // Three checks: the segment must have a device, the device must be open, and the handle must
    // be the current opening's. A handle from an earlier opening passes the first two and fails
    // with DEV_HANDLE_INVALID.
    const std::uint32_t segment = deviceSegmentOf(driver);
    out = driver < 0 || segment >= deviceBySegment_.size() ? nullptr : deviceBySegment_[segment];
    if (out == nullptr) {
        return DEV_HANDLE_INVALID;
    }
    if (out->driverHandle() == -1) {
        return DEV_NOT_OPEN;
    }
    return openingOf(segment) == driver ? ZK_OK : DEV_HANDLE_INVALID;
}

Device* DeviceRegistry::ownerOf(Handle h) const {
    const std::uint32_t segment = segmentOf(h);
    return h >= 0 && segment < deviceBySegment_.size() ? deviceBySegment_[segment] : nullptr;
}

Handle DeviceRegistry::beginOpening(std::uint32_t segment) {
    openings_.resize(std::max<std::size_t>(openings_.size(), segment + 1), -1);
    // openings_ grows on demand with new slots set to -1, and the shared counter is bumped before
    // the handle is built, so each opening gets a fresh count.
    openings_[segment] = makeDriverHandle(segment, ++openingCount_);
    return openings_[segment];
}

void DeviceRegistry::endOpening(std::uint32_t segment) {
    if (segment < openings_.size()) {
        openings_[segment] = -1;
    }
}

Handle DeviceRegistry::openingOf(std::uint32_t segment) const {
    return segment < openings_.size() ? openings_[segment] : -1;
}

Handle DeviceRegistry::storeHandle(Handle h) const {
    // Non-driver handles pass through unchanged. A current driver handle becomes the device's own
    // driverHandle, the root list in the store.
    if (!isDriverHandle(h)) {
        return h;
    }
    const std::uint32_t segment = deviceSegmentOf(h);
    return openingOf(segment) == h ? deviceBySegment_[segment]->driverHandle() : -1;
}

Handle DeviceRegistry::publicHandle(Handle h) const {
    const Device* d = ownerOf(h);
    // Only the root list of an open device is shown as its opening's driver handle; every other
    // handle is returned as is.
    return d != nullptr && d->driverHandle() == h ? openingOf(segmentOf(h)) : h;
}

zkResult DeviceRegistry::addDescribed(const char* description, Handle* device) {
    // Drivers are asked in table order. One that answers with neither a device nor an error is
    // passed over. The first error ends the search and goes to DescriptionErrors without a stderr
    // line.
    for (NamedDriver& row : drivers_) {
        std::string error;
        auto found = row.driver->describedDevice(description, error);
        if (found) {
            return addFoundDevice(*found, device);
        }
        if (!error.empty()) {
            reportDescriptionError(error, false);
            return DEV_DESCRIPTION_INVALID;
        }
    }
    return DEV_DESCRIPTION_INVALID;
}

std::vector<std::shared_ptr<DeviceAcquisition>> DeviceRegistry::closeAll() {
    std::vector<std::shared_ptr<DeviceAcquisition>> acquisitions;
    // Each acquisition is taken before close is called. The devices stay in devices_ and keep
    // their segments.
    for (auto& device : devices_) {
        if (auto acquisition = device->acquisition()) {
            acquisitions.push_back(std::move(acquisition));
        }
        device->close(store_);
    }
    return acquisitions;
}

int DeviceRegistry::discover(Driver::Scan scan) {
    FoundDevices found;
    auto problem = [this](const std::string& message) { reportDescriptionError(message, true); };
    for (NamedDriver& row : drivers_) {
        row.driver->discover(scan, found, problem);
    }
    return addFound(found);
}

int DeviceRegistry::addFound(FoundDevices& found) {
    // Sorting by serial fixes the listing order. Because the sort is stable, of two found devices
    // with one serial the earlier driver's is listed, and the later one is skipped as known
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

zkResult DeviceRegistry::addFoundDevice(FoundDevice& found, Handle* device) {
    // A serial already listed is refused and reported, so serials stay unique in devices_.
    for (const auto& existing : devices_) {
        if (existing->serial() == found.serial()) {
            reportDescriptionError(
                found.source() + ": the serial " + found.serial() + " is taken already", true);
            return DEV_DESCRIPTION_INVALID;
        }
    }
    if (store_.segmentCount() >= kMaxSegments) {
        reportDescriptionError(found.source() + ": too many devices", true);
        return DEV_OUT_OF_MEMORY;
    }
    std::uint32_t segment = store_.addSegment();
    DeviceError error;
    auto created = found.create(store_, segment, deviceList_, error);
    // The map grows even when creation fails, which leaves the new segment mapped to nullptr, so
    // ownerOf answers nullptr for it.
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

void DeviceRegistry::reportDescriptionError(const std::string& message, bool toStderr) {
    if (toStderr) {
        std::fprintf(stderr, "zkDeviceManager: device description skipped: %s\n", message.c_str());
    }
    // The list starts with one empty value (readers show a property's value 0), which the
    // first message takes over.
    PropertyData& errors = *store_.raw(descriptionErrors_).property;
    std::string first;
    // For example, the fresh list [""] has count 1 and an empty value 0, so the first message
    // overwrites it. The second message finds a non-empty value 0 and goes to index 1.
    bool empty = errors.text(0, first) == ZK_OK && first.empty() && errors.count() == 1;
    errors.storeText(empty ? 0 : errors.count(), message);
    store_.touch(descriptionErrors_);
}

void DeviceRegistry::buildOptions() {
    TreeBuilder b(store_, 0);
    Handle options = b.list(0, "voZeviri", "Options of the device-manager library.");
    b.text(options, "LibraryVersion", kLibraryVersion, 0, "The version of this library.");
    // Each driver adds its own options under this list, in table order.
    for (NamedDriver& row : drivers_) {
        row.driver->addOptions(b, options);
    }
    auto errors = std::make_unique<PropertyData>(ValueKind::String);
    errors->setTexts({""});
    descriptionErrors_ =
        store_.createProperty(0, options, "DescriptionErrors", std::move(errors), 0);
    store_.raw(descriptionErrors_).documentation = "Why device descriptions were skipped.";
    // The actions capture this and call back into the registry. RescanDescriptions returns
    // discover's count of newly listed serials as the method result.
    b.method(options, "RescanDescriptions@i",
             "Loads the device directory again and lists the devices whose serials are new; "
             "returns how many were added.",
             [this](MethodCall& call) -> zkResult {
                 call.result = discover(Driver::Scan::Rescan);
                 return ZK_OK;
             });
    b.method(options, "UnplugDevice@is",
             "Pulls the device with this serial out as if its cable were unplugged: its State "
             "becomes Absent, and its queued requests fail with the result DeviceRemoved.",
             [this](MethodCall& call) -> zkResult {
                 // The serial is the method's single argument.
                 return setPresent(call.arguments[0], false, call.afterUnlock);
             });
    b.method(options, "ReplugDevice@is",
             "Plugs the device with this serial in again: its State becomes Present, and an "
             "open device delivers images again.",
             [this](MethodCall& call) -> zkResult {
                 return setPresent(call.arguments[0], true, call.afterUnlock);
             });
}

zkResult DeviceRegistry::setPresent(const std::string& serial, bool present,
                                    std::vector<std::function<void()>>& afterUnlock) {
    // Only the store state changes under the lock. The engine's unplug or replug is queued in
    // afterUnlock, which holds the shared_ptr alive until the queued work runs. An unknown serial
    // gives DEV_NOT_FOUND and queues nothing.
    for (const auto& device : devices_) {
        if (device->serial() != serial) {
            continue;
        }
        device->setPresent(store_, present);
        if (auto engine = device->acquisition()) {
            afterUnlock.emplace_back([engine = std::move(engine), present] {
                if (present) {
                    engine->replug();
                } else {
                    engine->unplug();
                }
            });
        }
        return ZK_OK;
    }
    return DEV_NOT_FOUND;
}

} // namespace zkdm
