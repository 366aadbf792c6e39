#include "VirtualDevice.h"

#include "DescriptionTree.h"
#include "StandardLists.h"
#include "VirtualAcquisitionSink.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zkdm {
namespace {

constexpr std::int32_t RO = 0;
constexpr std::int32_t RW = ZK_CF_WRITE;

Number asNumber(ValueKind kind, double value) {
    if (kind == ValueKind::Double) {
        return Number{0, value};
    }
    double limit = kind == ValueKind::Int32 ? 2147483647.0 : 9.2233720368547748e18;
    double clamped = std::clamp(std::trunc(value), -limit - 1, limit);
    return Number{static_cast<std::int64_t>(clamped), 0};
}

bool omitted(const DeviceDescription& d, std::string_view name) {
    return std::find(d.omittedEntryMembers.begin(), d.omittedEntryMembers.end(), name) !=
           d.omittedEntryMembers.end();
}

} // namespace

std::unique_ptr<VirtualDevice>
VirtualDevice::create(std::shared_ptr<const DeviceDescription> description, ComponentStore& store,
                      std::uint32_t segment, Handle deviceList, std::string& error) {
    std::unique_ptr<VirtualDevice> device(new VirtualDevice(std::move(description), segment));
    if (!device->buildEntry(store, deviceList) || !device->buildDriverTree(store)) {
        error = device->description_->source + ": the device has more than " +
                std::to_string(kMaxComponentsPerSegment) + " components";
        return nullptr;
    }
    return device;
}

bool VirtualDevice::buildEntry(ComponentStore& store, Handle deviceList) {
    const DeviceDescription& d = *description_;
    TreeBuilder b(store, segment_);
    // The entry is created unattached and published in one step once it is complete.
    entry_ = b.list(-1, d.serial, d.product + " " + d.serial);
    if (entry_ == -1) {
        return false;
    }
    store.raw(entry_).content = d.product;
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
        if (buildDescribed(store, segment_, entry_, extra, noAction) == -1) {
            return false;
        }
    }
    store.attach(deviceList, entry_);
    collectRules(store, entry_, d.entryExtras);
    for (const Rule& rule : rules_) {
        runRule(store, rule);
    }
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
        if (top.name == standard::kSystem) {
            systemMembers = &top;
            continue;
        }
        if (buildDescribed(store, segment_, driverRoot_, top, action) == -1) {
            return false;
        }
    }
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
    for (Handle h = store.raw(driverRoot_).firstChild; h != -1; h = store.raw(h).next) {
        if (store.raw(h).name == "Base" && store.raw(h).isList()) {
            settings.push_back(Choice{"Base", Number{h, 0}});
        }
    }
    b.integer(control, "Setting", settings.empty() ? 0 : settings.front().value.i, RW,
              "The setting the images are taken with.", withChoices(settings));
    b.integer(control, "ResultQueue", 0, RW, "The result queue finished requests go to.",
              withRange(Number{0, 0}, Number{0, 0}));
    requestToUse_ = b.integer(control, "RequestToUse", 0, RW, "The request to capture into.",
                              withRange(Number{0, 0}, Number{d.requestCount - 1, 0}));

    statistics_ = b.list(driverRoot_, std::string(standard::kStatistics),
                         "Acquisition counters since the last reset.");
    b.method(statistics_, "ResetStatistics@i", "Sets every counter back to 0.",
             [this](MethodCall& call) -> zkResult {
                 call.store.forEachBelow(statistics_, [&](Handle h, Component& c) {
                     if (c.property && c.property->restoreDefault()) {
                         changedHere(call.store, h);
                     }
                 });
                 // The acquisition counts from 0 again (and publishes, hence without the lock).
                 if (engine_) {
                     call.afterUnlock.emplace_back(
                         [engine = engine_] { engine->resetStatistics(); });
                 }
                 return ZK_OK;
             });
    standard::buildStatisticsMembers(b, statistics_);

    system_ = b.list(driverRoot_, std::string(standard::kSystem), "Settings of the driver itself.");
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

bool VirtualDevice::buildRequestEntry(ComponentStore& store, int index) {
    const Handle entry = standard::buildRequestEntry(store, segment_, requests_, index);
    if (entry == -1) {
        return false;
    }
    requestEntries_.push_back(entry);
    return true;
}

MethodAction VirtualDevice::actionFor(const ComponentDescription& method, Handle handle) {
    if (method.action == "sum") {
        return [](MethodCall& call) -> zkResult {
            double sum = 0;
            for (const std::string& argument : call.arguments) {
                double value = 0;
                if (parseDouble(argument, value)) {
                    sum += value;
                }
            }
            call.result = asNumber(ValueKind::Int32, sum).i;
            return ZK_OK;
        };
    }
    if (method.action == "fail") {
        return [code = method.code](MethodCall&) -> zkResult { return code; };
    }
    if (method.action == "none") {
        return [result = method.code](MethodCall& call) -> zkResult {
            call.result = result;
            return ZK_OK;
        };
    }
    std::vector<std::string> targets = method.targets;
    if (method.action == "restore") {
        return [this, handle, targets](MethodCall& call) -> zkResult {
            Handle target = call.store.resolvePath(call.store.raw(handle).parent, targets.front());
            if (target == -1) {
                return PH_COMPONENT_NOT_FOUND;
            }
            call.store.forEachBelow(target, [&](Handle h, Component& c) {
                if (c.property && c.property->restoreDefault()) {
                    changedHere(call.store, h);
                }
            });
            return ZK_OK;
        };
    }
    // assign: the arguments are written one by one, in the order of the targets, each as
    // writeString would write it (write rights, limits, the device's consent), and the rules
    // reading a target run before the next one is written: a target may need the limits an
    // earlier one sets. The call is all or nothing: a refused target takes back every change
    // the call made, rules included.
    return [this, handle, targets](MethodCall& call) -> zkResult {
        std::vector<SavedProperty> journal;
        journal_ = &journal;
        zkResult r = ZK_OK;
        for (std::size_t i = 0; i < targets.size() && r == ZK_OK; ++i) {
            Handle target = call.store.resolvePath(call.store.raw(handle).parent, targets[i]);
            r = assignOne(call, target, call.arguments[i]);
        }
        journal_ = nullptr;
        if (r != ZK_OK) {
            rollBack(call.store, journal);
        }
        return r;
    };
}

zkResult VirtualDevice::assignOne(MethodCall& call, Handle target, const std::string& argument) {
    if (target == -1) {
        return PH_COMPONENT_NOT_FOUND;
    }
    remember(call.store, target);
    return call.writeValue(target, argument);
}

void VirtualDevice::remember(const ComponentStore& store, Handle property) {
    if (journal_ == nullptr ||
        std::any_of(journal_->begin(), journal_->end(),
                    [property](const SavedProperty& s) { return s.handle == property; })) {
        return;
    }
    const Component& c = store.raw(property);
    journal_->push_back({property, *c.property, c.flags});
}

void VirtualDevice::rollBack(ComponentStore& store, std::vector<SavedProperty>& journal) {
    for (auto saved = journal.rbegin(); saved != journal.rend(); ++saved) {
        Component& c = store.raw(saved->handle);
        bool attributes = c.flags != saved->flags;
        for (std::int32_t which : {ZK_VAL_MAX, ZK_VAL_MIN, ZK_VAL_STEP}) {
            attributes = attributes || c.property->constant(which) != saved->data.constant(which);
        }
        *c.property = std::move(saved->data);
        c.flags = saved->flags;
        if (attributes) {
            store.touchAttributes(saved->handle);
        }
        store.touch(saved->handle);
    }
}

void VirtualDevice::collectRules(ComponentStore& store, Handle list,
                                 const ComponentDescription& description) {
    for (const RuleDescription& r : description.rules) {
        Rule rule{store.resolvePath(list, r.target), {}};
        for (const auto& [attribute, text] : r.expressions) {
            Expression e;
            std::string error;
            // The description was checked when it was read, so every path resolves.
            Expression::parse(
                text, [&](std::string_view path) { return store.resolvePath(list, path); }, e,
                error);
            rule.expressions.emplace_back(attribute, std::move(e));
        }
        std::size_t index = rules_.size();
        for (const auto& [attribute, e] : rule.expressions) {
            for (Handle read : e.references()) {
                rulesReading_.emplace(read, index);
            }
        }
        rules_.push_back(std::move(rule));
    }
    for (const ComponentDescription& child : description.children) {
        if (child.kind == ComponentDescription::Kind::List) {
            Handle h = store.findChild(list, child.name);
            if (h != -1) {
                collectRules(store, h, child);
            }
        }
    }
}

std::int64_t VirtualDevice::intValue(const ComponentStore& store, Handle property) const {
    Number n;
    const Component* c = property == -1 ? nullptr : &store.raw(property);
    return c != nullptr && c->property->number(0, n) == ZK_OK ? n.i : 0;
}

void VirtualDevice::setInt(ComponentStore& store, Handle property, std::int64_t value) {
    if (property == -1 || intValue(store, property) == value) {
        return;
    }
    remember(store, property);
    store.raw(property).property->store(0, Number{value, 0});
    changedHere(store, property);
}

void VirtualDevice::changedHere(ComponentStore& store, Handle property) {
    store.touch(property);
    valueChanged(store, property);
}

bool VirtualDevice::isPresent(const ComponentStore& store) const {
    return state_ == -1 ? description_->state == 1 && present_ : intValue(store, state_) == 1;
}

void VirtualDevice::setPresent(ComponentStore& store, bool present) {
    present_ = present;
    setInt(store, state_, present ? 1 : 0);
}

zkResult VirtualDevice::open(ComponentStore& store, StoreAccess& access) {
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
    std::int64_t wanted = defaultRequestCount_ != -1 ? intValue(store, defaultRequestCount_)
                                                     : description_->requestCount;
    store.raw(requestCount_)
        .property->store(
            0, Number{std::clamp<std::int64_t>(wanted, 1, description_->maxRequestCount), 0});
    store.attach(0, driverRoot_);
    open_ = true;
    applyRequestCount(store);
    if (!driverRulesCollected_) {
        driverRulesCollected_ = true;
        // The description's "System" members sit in the generated "System" list, which
        // the walk finds by name like any other list.
        collectRules(store, driverRoot_, description_->driver);
    }
    for (const Rule& rule : rules_) {
        runRule(store, rule);
    }
    setInt(store, grantedAccess_, desiredAccess_ != -1 ? intValue(store, desiredAccess_) : 2);
    Handle setting = -1;
    findDriverList(store, "", ZK_DLT_SETTING, setting);
    sink_ =
        std::make_shared<VirtualAcquisitionSink>(store, access, setting, requests_, statistics_);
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

zkResult VirtualDevice::acceptWrite(ComponentStore&, Handle property,
                                    const PropertyData& proposed) {
    Number count;
    if (property != requestCount_ || !engine_ || proposed.number(0, count) != ZK_OK) {
        return ZK_OK;
    }
    // Requests that are queued, being filled or in the caller's hands cannot go away.
    return engine_->setRequestCount(static_cast<std::int32_t>(
        std::clamp<std::int64_t>(count.i, 1, description_->maxRequestCount)));
}

void VirtualDevice::applyRequestCount(ComponentStore& store) {
    auto wanted = static_cast<std::size_t>(
        std::clamp<std::int64_t>(intValue(store, requestCount_), 1, description_->maxRequestCount));
    if (engine_ && engine_->setRequestCount(static_cast<std::int32_t>(wanted)) != ZK_OK) {
        // A restore that would take away requests in use: the count stays.
        wanted = static_cast<std::size_t>(engine_->requestCount());
        setInt(store, requestCount_, static_cast<std::int64_t>(wanted));
    }
    std::size_t current = store.raw(requests_).childCount;
    while (current > wanted) {
        store.detach(requestEntries_[--current]);
    }
    while (current < wanted) {
        if (current < requestEntries_.size()) {
            Handle entry = requestEntries_[current];
            store.forEachBelow(
                entry,
                [](Handle, Component& c) {
                    if (c.property) {
                        c.property->restoreDefault();
                    }
                },
                true);
            store.attach(requests_, entry);
        } else if (!buildRequestEntry(store, static_cast<int>(current))) {
            break;
        } else {
            store.touch(requests_);
        }
        ++current;
    }
    if (current != wanted) {
        // The segment is full: the count the device could make is what it has.
        setInt(store, requestCount_, static_cast<std::int64_t>(current));
    }
    PropertyData& toUse = *store.raw(requestToUse_).property;
    Number max{static_cast<std::int64_t>(current) - 1, 0};
    if (toUse.constant(ZK_VAL_MAX) != max) {
        toUse.setConstant(ZK_VAL_MAX, max);
        store.touchAttributes(requestToUse_);
        if (toUse.clampToLimits()) {
            changedHere(store, requestToUse_);
        }
    }
}

void VirtualDevice::runRule(ComponentStore& store, const Rule& rule) {
    Component* target = rule.target == -1 ? nullptr : store.find(rule.target);
    if (target == nullptr || !target->property) {
        return;
    }
    remember(store, rule.target);
    PropertyData& p = *target->property;
    auto valueOf = [&](Handle h) -> double {
        const Component* c = store.find(h);
        Number n;
        if (c == nullptr || !c->property || c->property->number(0, n) != ZK_OK) {
            return 0;
        }
        return c->property->kind() == ValueKind::Double ? n.d : static_cast<double>(n.i);
    };
    bool attributes = false;
    bool value = false;
    for (const auto& [attribute, expression] : rule.expressions) {
        double result = expression.evaluate(valueOf);
        auto setConstant = [&](std::int32_t which) {
            Number n = asNumber(p.kind(), result);
            if (p.constant(which) != n) {
                p.setConstant(which, n);
                attributes = true;
            }
        };
        auto setFlag = [&](std::int32_t flag, bool on) {
            std::int32_t flags = on ? (target->flags | flag) : (target->flags & ~flag);
            attributes = attributes || flags != target->flags;
            target->flags = flags;
        };
        switch (attribute) {
        case RuleAttribute::Min:
            setConstant(ZK_VAL_MIN);
            break;
        case RuleAttribute::Max:
            setConstant(ZK_VAL_MAX);
            break;
        case RuleAttribute::Step:
            setConstant(ZK_VAL_STEP);
            break;
        case RuleAttribute::Writable:
            setFlag(ZK_CF_WRITE, result != 0);
            break;
        case RuleAttribute::Visible:
            setFlag(ZK_CF_HIDDEN, result == 0);
            break;
        case RuleAttribute::Value: {
            Number n = asNumber(p.kind(), result);
            Number old;
            if (p.count() == 0 || p.number(0, old) != ZK_OK || !(old == n)) {
                p.store(0, n);
                value = true;
            }
            break;
        }
        }
    }
    if (attributes) {
        store.touchAttributes(rule.target);
        value = p.clampToLimits() || value;
    }
    if (value) {
        changedHere(store, rule.target);
    }
}

void VirtualDevice::valueChanged(ComponentStore& store, Handle property) {
    // Rules that feed each other stop after a few rounds instead of running forever.
    if (cascadeDepth_ > 16) {
        return;
    }
    ++cascadeDepth_;
    if (property == requestCount_ && open_) {
        applyRequestCount(store);
    }
    auto [first, last] = rulesReading_.equal_range(property);
    std::vector<std::size_t> affected;
    for (auto it = first; it != last; ++it) {
        affected.push_back(it->second);
    }
    for (std::size_t index : affected) {
        runRule(store, rules_[index]);
    }
    --cascadeDepth_;
}

Handle VirtualDevice::requestControl(const ComponentStore& store, std::int32_t id) const {
    if (!open_) {
        return -1;
    }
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
    auto own = [&](Handle h, std::string_view fixedName) {
        return name.empty() || name == fixedName ? h : Handle{-1};
    };
    switch (type) {
    case ZK_DLT_SETTING:
    case ZK_DLT_INFO: {
        std::string_view wanted = !name.empty() ? name : (type == ZK_DLT_SETTING ? "Base" : "Info");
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
    return list == -1 ? DEV_LIST_NOT_FOUND : ZK_OK;
}

} // namespace zkdm
