/*
 * Builds a virtual device's entry and driver tree in the component store from its description, and
 * keeps them in step while the device opens, closes and is written to. create builds the entry and
 * then the driver tree, collects their rules, runs them once, and only then attaches the entry
 * below the device list. open restores the description's defaults, attaches the driver tree, sizes
 * the request list and runs the rules; only then does it create the sink and engine, which close
 * discards again. acceptWrite checks every proposed value against the device's value and text
 * budgets, and checks RequestCount against segment room and the engine's requests in use.
 */
#include "VirtualDevice.h"

#include "DescriptionTree.h"
#include "RequestEntry.h"
#include "StandardLists.h"
#include "VirtualAcquisitionSink.h"

#include <algorithm>

namespace zkdm {
namespace {

// Access flags for built properties: read-only has no flag, read-write carries the write flag.
constexpr std::int32_t RO = 0;
constexpr std::int32_t RW = ZK_CF_WRITE;

bool omitted(const DeviceDescription& d, std::string_view name) {
    // A linear search of the description's list of left-out entry members.
    return std::find(d.omittedEntryMembers.begin(), d.omittedEntryMembers.end(), name) !=
           d.omittedEntryMembers.end();
}

} // namespace

std::unique_ptr<VirtualDevice>
VirtualDevice::create(std::shared_ptr<const DeviceDescription> description, ComponentStore& store,
                      std::uint32_t segment, Handle deviceList, DeviceError& error) {
    std::unique_ptr<VirtualDevice> device(new VirtualDevice(std::move(description), segment));
    const DeviceDescription& d = *device->description_;
    // A failure in either build is reported as exceeding the component limit.
    if (!device->buildEntry(store) || !device->buildDriverTree(store)) {
        error = {DEV_OUT_OF_MEMORY, d.source + ": the device has more than " +
                                        std::to_string(kMaxComponentsPerSegment) + " components"};
        return nullptr;
    }
    // The description's "System" members sit in the generated "System" list, which the walk
    // finds by name like any other list.
    device->firstDriverRule_ = device->rules_.size();
    device->collectRules(store, device->driverRoot_, d.driver);
    // The driver tree's rules run once here as well, while it is closed: a description
    // whose rules do not settle is refused now, with its line, rather than at every open.
    if (device->runRulesFrom(store, 0) != ZK_OK) {
        error = {DEV_DESCRIPTION_INVALID,
                 d.source + ":" + std::to_string(device->refusedLine_) +
                     ": the rules set each other off without end (one change may cost at most " +
                     std::to_string(kChangeBudget) + " rule steps and terms)"};
        return nullptr;
    }
    // The entry becomes visible only after every check has passed.
    store.attach(deviceList, device->entry_);
    return device;
}

bool VirtualDevice::buildEntry(ComponentStore& store) {
    const DeviceDescription& d = *description_;
    TreeBuilder b(store, segment_);
    // The entry is created unattached and published in one step once it is complete.
    entry_ = b.list(-1, d.serial, d.product + " " + d.serial);
    if (entry_ == -1) {
        return false;
    }
    store.raw(entry_).content = d.product;
    // Members the description leaves out are not built. The handles of those with a role are kept
    // for later reads and writes.
    for (const standard::EntryMember& member : standard::entryMembers()) {
        if (omitted(d, member.name)) {
            continue;
        }
        const Handle h = member.build(b, entry_, d);
        switch (member.role) {
        case standard::EntryRole::State:
            state_ = h;
            break;
        case standard::EntryRole::DefaultRequestCount:
            defaultRequestCount_ = h;
            break;
        case standard::EntryRole::DesiredAccess:
            desiredAccess_ = h;
            break;
        case standard::EntryRole::GrantedAccess:
            grantedAccess_ = h;
            break;
        case standard::EntryRole::None:
            break;
        }
    }
    auto noAction = [this](const ComponentDescription& m, Handle h) { return actionFor(m, h); };
    for (const ComponentDescription& extra : d.entryExtras.children) {
        // Each extra member is built with actionFor as its action. If any extra fails, the whole
        // build fails.
        if (buildDescribed(store, segment_, entry_, extra, noAction) == -1) {
            return false;
        }
    }
    // Rules are collected after the extras exist, so their targets can be found.
    collectRules(store, entry_, d.entryExtras);
    return true;
}

bool VirtualDevice::buildDriverTree(ComponentStore& store) {
    const DeviceDescription& d = *description_;
    TreeBuilder b(store, segment_);
    driverRoot_ = b.list(-1, "Driver " + d.serial, "The open device " + d.serial + ".");
    if (driverRoot_ == -1) {
        return false;
    }
    store.raw(driverRoot_).content = d.product;
    auto action = [this](const ComponentDescription& m, Handle h) { return actionFor(m, h); };
    const ComponentDescription* systemMembers = nullptr;
    for (const ComponentDescription& top : d.driver.children) {
        // The description's "System" list is not built here; its members go into the generated
        // System list, after RequestCount.
        if (top.name == standard::kSystem) {
            systemMembers = &top;
            continue;
        }
        if (buildDescribed(store, segment_, driverRoot_, top, action) == -1) {
            return false;
        }
    }
    // The list starts empty; applyRequestCount attaches the entries at open.
    requests_ = b.list(driverRoot_, std::string(standard::kRequests),
                       "The request slots images are captured into.");

    requestControls_ = b.list(driverRoot_, std::string(standard::kImageRequestControls),
                              "How images are requested.");
    Handle control = b.list(requestControls_, "Base", "The default image request control.");
    b.integer(control, "Mode", 0, RW, "How a request is used.",
              withChoices(intChoices({{"Snap", 0}})));
    b.integer(control, "ImageCount", 0, RO, "Images requested through this control.");
    // "Setting" chooses among the setting lists; its values are their handles.
    std::vector<Choice> settings;
    // The choices are the driver root's direct children named "Base" that are lists, with the
    // handle as each value. The default is the first of them, or 0 when there is none.
    for (Handle h = store.raw(driverRoot_).firstChild; h != -1; h = store.raw(h).next) {
        if (store.raw(h).name == "Base" && store.raw(h).isList()) {
            settings.push_back(Choice{"Base", Number{h, 0}});
        }
    }
    b.integer(control, "Setting", settings.empty() ? 0 : settings.front().value.i, RW,
              "The setting the images are taken with.", withChoices(settings));
    // The range 0..0 allows result queue 0 only.
    b.integer(control, "ResultQueue", 0, RW, "The result queue finished requests go to.",
              withRange(Number{0, 0}, Number{0, 0}));
    // The maximum starts at requestCount - 1, and applyRequestCount moves it whenever the entry
    // count changes.
    requestToUse_ = b.integer(control, "RequestToUse", 0, RW, "The request to capture into.",
                              withRange(Number{0, 0}, Number{d.requestCount - 1, 0}));

    statistics_ = b.list(driverRoot_, std::string(standard::kStatistics),
                         "Acquisition counters since the last reset.");
    b.method(statistics_, "ResetStatistics@i", "Sets every counter back to 0.",
             [this](MethodCall& call) -> zkResult {
                 call.store.forEachBelow(statistics_, [&](Handle h, Component& c) {
                     // Only counters whose restore reports a change are recorded as changed.
                     if (c.property && c.property->restoreDefault()) {
                         changedHere(call.store, h);
                     }
                 });
                 // The acquisition counts from 0 again (and publishes, hence without the lock).
                 if (engine_) {
                     // The lambda holds its own copy of engine_, so the reset can run even if the
                     // device closes before the lock is released.
                     call.afterUnlock.emplace_back(
                         [engine = engine_] { engine->resetStatistics(); });
                 }
                 return ZK_OK;
             });
    standard::buildStatisticsMembers(b, statistics_);

    system_ = b.list(driverRoot_, std::string(standard::kSystem), "Settings of the driver itself.");
    // The range is 1..maxRequestCount; the description's count is the starting value.
    requestCount_ = b.integer(system_, "RequestCount", d.requestCount, RW,
                              "The number of requests (and image buffers) the driver keeps.",
                              withRange(Number{1, 0}, Number{d.maxRequestCount, 0}));
    if (systemMembers != nullptr) {
        for (const ComponentDescription& member : systemMembers->children) {
            if (buildDescribed(store, segment_, system_, member, action) == -1) {
                return false;
            }
        }
    }
    return true;
}

std::int64_t VirtualDevice::intValue(const ComponentStore& store, Handle property) const {
    Number n;
    // -1, or a value that cannot be read, counts as 0.
    const Component* c = property == -1 ? nullptr : &store.raw(property);
    return c != nullptr && c->property->number(0, n) == ZK_OK ? n.i : 0;
}

void VirtualDevice::setInt(ComponentStore& store, Handle property, std::int64_t value) {
    // Equal values are left alone, so nothing is remembered or reported as changed.
    if (property == -1 || intValue(store, property) == value) {
        return;
    }
    remember(store, property);
    store.raw(property).property->store(0, Number{value, 0});
    changedHere(store, property);
}

bool VirtualDevice::isPresent(const ComponentStore& store) const {
    // Without a State member, presence needs both the description's state of 1 and present_;
    // otherwise it is the stored State being 1.
    return state_ == -1 ? description_->state == 1 && present_ : intValue(store, state_) == 1;
}

void VirtualDevice::setPresent(ComponentStore& store, bool present) {
    present_ = present;
    setInt(store, state_, present ? 1 : 0);
}

zkResult VirtualDevice::open(ComponentStore& store, StoreAccess& access) {
    // Opening an open device does nothing.
    if (open_) {
        return ZK_OK;
    }
    // Every open starts from the description's values.
    store.forEachBelow(
        driverRoot_,
        [&](Handle h, Component& c) {
            if (c.property && c.property->restoreDefault()) {
                store.touch(h);
            }
        },
        true);
    // The count comes from DefaultRequestCount when that member exists, otherwise from the
    // description, clamped to 1..maxRequestCount (0 becomes 1). It is stored directly, so it is
    // not reported as a change.
    std::int64_t wanted = defaultRequestCount_ != -1 ? intValue(store, defaultRequestCount_)
                                                     : description_->requestCount;
    store.raw(requestCount_)
        .property->store(
            0, Number{std::clamp<std::int64_t>(wanted, 1, description_->maxRequestCount), 0});
    store.attach(0, driverRoot_);
    open_ = true;
    // The request list is sized first, so the rules see the real entries.
    zkResult r = applyRequestCount(store);
    if (r == ZK_OK) {
        r = runRulesFrom(store, 0);
    }
    if (r != ZK_OK) {
        // The device stays closed as it was, and opens once it asks for less.
        store.detach(driverRoot_);
        open_ = false;
        return r;
    }
    // Without a DesiredAccess member, the granted access is 2.
    setInt(store, grantedAccess_, desiredAccess_ != -1 ? intValue(store, desiredAccess_) : 2);
    Handle setting = -1;
    // The default setting list "Base" is used. When it is not found, the sink reads no settings.
    findDriverList(store, "", ZK_DLT_SETTING, setting);
    sink_ =
        std::make_shared<VirtualAcquisitionSink>(store, access, setting, requests_, statistics_);
    // The engine starts with as many requests as entries were just attached.
    engine_ = std::make_shared<AcquisitionEngine>(
        sink_, static_cast<std::int32_t>(store.raw(requests_).childCount));
    return ZK_OK;
}

void VirtualDevice::close(ComponentStore& store) {
    if (!open_) {
        return;
    }
    // The library holds its own reference to the acquisition and shuts it down once the
    // lock is released (its driver may be waiting for the lock).
    sink_->detach();
    sink_.reset();
    engine_.reset();
    store.detach(driverRoot_);
    open_ = false;
    setInt(store, grantedAccess_, 0);
}

zkResult VirtualDevice::acceptWrite(ComponentStore& store, Handle property,
                                    const PropertyData& proposed) {
    // The size budget is checked for every property; the rest applies only to RequestCount on an
    // open device.
    if (zkResult r = acceptSize(store, property, proposed); r != ZK_OK) {
        return r;
    }
    Number count;
    if (property != requestCount_ || !open_ || proposed.number(0, count) != ZK_OK) {
        return ZK_OK;
    }
    // The proposed count is clamped as open clamps it: 50 with a maximum of 16 is checked as 16.
    const auto wanted = std::clamp<std::int64_t>(count.i, 1, description_->maxRequestCount);
    if (!roomForRequests(store, static_cast<std::size_t>(wanted))) {
        return DEV_OUT_OF_MEMORY;
    }
    // Requests that are queued, being filled or in the caller's hands cannot go away.
    return engine_ ? engine_->setRequestCount(static_cast<std::int32_t>(wanted)) : ZK_OK;
}

zkResult VirtualDevice::acceptSize(ComponentStore& store, Handle property,
                                   const PropertyData& proposed) {
    const PropertyData& current = *store.raw(property).property;
    const std::size_t values = proposed.count();
    const std::size_t bytes = proposed.textBytes();
    // A write that grows neither the value count nor the text bytes passes without a scan.
    if (values <= current.count() && bytes <= current.textBytes()) {
        return ZK_OK;
    }
    // The totals start from the proposed value and add every other property below the entry and
    // the driver tree, leaving out this property's current size.
    std::size_t allValues = values;
    std::size_t allBytes = bytes;
    for (Handle top : {entry_, driverRoot_}) {
        store.forEachBelow(top, [&](Handle h, Component& c) {
            if (c.property && h != property) {
                allValues += c.property->count();
                allBytes += c.property->textBytes();
            }
        });
    }
    return allValues <= kMaxDeviceValues && allBytes <= kMaxDeviceTextBytes ? ZK_OK
                                                                            : DEV_OUT_OF_MEMORY;
}

bool VirtualDevice::roomForRequests(const ComponentStore& store, std::size_t count) const {
    // Counts up to the number of already built entries need no room. Beyond that, each extra entry
    // must fit: 4 built and 10 wanted needs 6 × requestEntrySize() within the segment's room.
    return count <= requestEntries_.size() ||
           count - requestEntries_.size() <= store.room(segment_) / requestEntrySize();
}

zkResult VirtualDevice::applyRequestCount(ComponentStore& store) {
    auto wanted = static_cast<std::size_t>(
        std::clamp<std::int64_t>(intValue(store, requestCount_), 1, description_->maxRequestCount));
    if (!roomForRequests(store, wanted)) {
        return DEV_OUT_OF_MEMORY;
    }
    // When the engine refuses, for example because requests are still in use, its current count is
    // kept and written back to RequestCount.
    if (engine_ && engine_->setRequestCount(static_cast<std::int32_t>(wanted)) != ZK_OK) {
        // A restore that would take away requests in use: the count stays.
        wanted = static_cast<std::size_t>(engine_->requestCount());
        setInt(store, requestCount_, static_cast<std::int64_t>(wanted));
    }
    std::size_t current = store.raw(requests_).childCount;
    // Surplus entries are detached from the end but stay in requestEntries_, to be reused later.
    while (current > wanted) {
        store.detach(requestEntries_[--current]);
    }
    for (; current < wanted; ++current) {
        // A new entry is built only past the entries already kept, and its index becomes the
        // number in its name.
        if (current == requestEntries_.size()) {
            TreeBuilder b(store, segment_);
            requestEntries_.push_back(buildRequestEntry(b, static_cast<int>(current)));
        }
        Handle entry = requestEntries_[current];
        // A reused entry is reset to its defaults before it is attached again, so it does not show
        // an earlier frame.
        store.forEachBelow(
            entry,
            [](Handle, Component& c) {
                if (c.property) {
                    c.property->restoreDefault();
                }
            },
            true);
        store.attach(requests_, entry);
    }
    PropertyData& toUse = *store.raw(requestToUse_).property;
    // The maximum is one less than the entry count: 4 entries give a maximum of 3. If RequestToUse
    // is now above it, the clamp lowers the value and records the change.
    Number max{static_cast<std::int64_t>(current) - 1, 0};
    if (toUse.constant(ZK_VAL_MAX) != max) {
        toUse.setConstant(ZK_VAL_MAX, max);
        store.touchAttributes(requestToUse_);
        if (toUse.clampToLimits()) {
            changedHere(store, requestToUse_);
        }
    }
    return ZK_OK;
}

Handle VirtualDevice::requestControl(const ComponentStore& store, std::int32_t id) const {
    if (!open_) {
        return -1;
    }
    // Id 0 means "Base". Any other id is an index in this device's segment, accepted only when it
    // names a list directly under the request controls.
    if (id == 0) {
        return store.findChild(requestControls_, "Base");
    }
    if (id < 0 || static_cast<std::uint32_t>(id) >= kEndIndex) {
        return -1;
    }
    Handle h = makeHandle(segment_, static_cast<std::uint32_t>(id));
    const Component* c = store.find(h);
    return c != nullptr && c->parent == requestControls_ && c->isList() ? h : -1;
}

zkResult VirtualDevice::findDriverList(const ComponentStore& store, std::string_view name,
                                       std::int32_t type, Handle& list) const {
    list = -1;
    // A library-made list is returned for an empty name or its own exact name; any other name
    // finds nothing.
    auto own = [&](Handle h, std::string_view fixedName) {
        return name.empty() || name == fixedName ? h : Handle{-1};
    };
    switch (type) {
    case ZK_DLT_SETTING:
    case ZK_DLT_INFO: {
        std::string_view wanted = !name.empty() ? name : (type == ZK_DLT_SETTING ? "Base" : "Info");
        // Setting and info lookups never return the generated lists or System, even when they are
        // asked for by name.
        const bool generated = wanted == standard::kSystem ||
                               std::find(standard::kGeneratedDriverLists.begin(),
                                         standard::kGeneratedDriverLists.end(),
                                         wanted) != standard::kGeneratedDriverLists.end();
        Handle h = generated ? -1 : store.findChild(driverRoot_, wanted);
        list = h != -1 && store.raw(h).isList() ? h : -1;
        break;
    }
    case ZK_DLT_REQUEST:
        list = own(requests_, standard::kRequests);
        break;
    case ZK_DLT_REQUEST_CONTROL:
        // Request controls are looked up by name, with "Base" when no name is given.
        list = store.findChild(requestControls_, name.empty() ? "Base" : name);
        break;
    case ZK_DLT_STATISTICS:
        list = own(statistics_, standard::kStatistics);
        break;
    case ZK_DLT_SYSTEM_SETTINGS:
        list = own(system_, standard::kSystem);
        break;
    default:
        return DEV_INVALID_PARAMETER;
    }
    // An unknown type is refused before this point; any other lookup that finds nothing reports a
    // list not found.
    return list == -1 ? DEV_LIST_NOT_FOUND : ZK_OK;
}

} // namespace zkdm
