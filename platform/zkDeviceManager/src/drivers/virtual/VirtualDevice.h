// A device of the virtual camera driver: its entry and driver tree come from a device
// description, completed by the lists every device of this library has (requests, image
// request controls, statistics, system settings); its rules keep dependent settings in
// line.
#pragma once

#include "Description.h"
#include "Expression.h"
#include "core/driver/DriverDevice.h"
#include "core/store/TreeBuilder.h"
#include "drivers/virtual/capture/AcquisitionEngine.h"

#include <functional>
#include <map>
#include <memory>
#include <unordered_set>

namespace zkdm {

class VirtualAcquisitionSink;

class VirtualDevice final : public Device {
public:
    // What one change (a write and the rules it sets off, a method call, an open) may cost:
    // a rule run costs one step plus the terms of its expressions. An open may cost this
    // beyond one run of every rule.
    static constexpr std::size_t kChangeBudget = 100'000;

    // Builds the device entry under `deviceList` and the (still closed) driver tree in
    // `segment`, and runs the rules once. Fails (returns nullptr) when the segment cannot
    // hold the tree or the rules do not settle.
    static std::unique_ptr<VirtualDevice>
    create(std::shared_ptr<const DeviceDescription> description, ComponentStore& store,
           std::uint32_t segment, Handle deviceList, DeviceError& error);

    const std::string& serial() const override { return description_->serial; }
    Handle handle() const override { return entry_; }
    Handle driverHandle() const override { return open_ ? driverRoot_ : -1; }
    bool isPresent(const ComponentStore& store) const override;
    zkResult open(ComponentStore& store, StoreAccess& access) override;
    void close(ComponentStore& store) override;
    zkResult findDriverList(const ComponentStore& store, std::string_view name, std::int32_t type,
                            Handle& list) const override;
    Handle requestControl(const ComponentStore& store, std::int32_t id) const override;
    zkResult valueChanged(ComponentStore& store, Handle property) override;
    zkResult acceptWrite(ComponentStore& store, Handle property,
                         const PropertyData& proposed) override;
    std::shared_ptr<DeviceAcquisition> acquisition() const override { return engine_; }
    void setPresent(ComponentStore& store, bool present) override;

private:
    struct Rule {
        Handle target;
        std::vector<std::pair<RuleAttribute, Expression>> expressions;
        int line;
        // What one run costs: one step plus the terms of its expressions.
        std::size_t cost;
    };
    // A property as it was before a change altered it.
    struct SavedProperty {
        Handle handle;
        PropertyData data;
        std::int32_t flags;
    };
    // One change under way (a write, a method call, an open) and what it may still cost.
    struct Change {
        std::size_t budget;
        std::vector<SavedProperty> journal;
        std::unordered_set<Handle> saved;
        zkResult refusal = ZK_OK;
    };

    VirtualDevice(std::shared_ptr<const DeviceDescription> description, std::uint32_t segment)
        : description_(std::move(description)), segment_(segment) {}

    bool buildEntry(ComponentStore& store);
    bool buildDriverTree(ComponentStore& store);
    void collectRules(ComponentStore& store, Handle list, const ComponentDescription& description);
    // Runs every rule from `first` on once, and what that sets off, as one change; a
    // cascade that does not settle refuses it and leaves `refusedLine_` at its rule.
    zkResult runRulesFrom(ComponentStore& store, std::size_t first);
    MethodAction actionFor(const ComponentDescription& method, Handle handle);
    // One target of an "assign" method, written as writeString writes it.
    zkResult assignOne(MethodCall& call, Handle target, const std::string& argument);
    // Runs `body` as one change that may cost `budget`: when the body or the rules it sets
    // off fail, every property it changed is put back. Inside a change, joins it.
    zkResult asOneChange(ComponentStore& store, std::size_t budget,
                         const std::function<zkResult()>& body);
    // The change under way keeps the property's state before its first alteration.
    void remember(const ComponentStore& store, Handle property);
    void rollBack(ComponentStore& store, std::vector<SavedProperty>& journal);
    // Whether `count` request entries fit: those made already and those the segment has room
    // for.
    bool roomForRequests(const ComponentStore& store, std::size_t count) const;
    zkResult applyRequestCount(ComponentStore& store);
    // Refuses a write that would let the device hold more than a description may.
    zkResult acceptSize(ComponentStore& store, Handle property, const PropertyData& proposed);
    void runRule(ComponentStore& store, const Rule& rule);
    // Whether the change under way can pay for one run of `rule`; takes the cost off.
    bool afford(const Rule& rule);
    // A value changed within the change under way: whatever depends on it follows.
    void follow(ComponentStore& store, Handle property);
    // A value this device changed itself: counters, then whatever depends on it.
    void changedHere(ComponentStore& store, Handle property);
    std::int64_t intValue(const ComponentStore& store, Handle property) const;
    void setInt(ComponentStore& store, Handle property, std::int64_t value);

    std::shared_ptr<const DeviceDescription> description_;
    std::uint32_t segment_;
    Handle entry_ = -1;
    Handle driverRoot_ = -1;
    Handle requests_ = -1;
    Handle requestControls_ = -1;
    Handle requestToUse_ = -1;
    Handle statistics_ = -1;
    Handle system_ = -1;
    Handle requestCount_ = -1;
    Handle defaultRequestCount_ = -1;
    Handle desiredAccess_ = -1;
    Handle grantedAccess_ = -1;
    Handle state_ = -1;
    std::vector<Handle> requestEntries_;
    std::vector<Rule> rules_;
    std::multimap<Handle, std::size_t> rulesReading_;
    // While open: the acquisition, and where it publishes.
    std::shared_ptr<VirtualAcquisitionSink> sink_;
    std::shared_ptr<AcquisitionEngine> engine_;
    bool present_ = true; // for devices without a "State"
    bool open_ = false;
    int cascadeDepth_ = 0;
    // The rules of the driver tree follow those of the entry in `rules_`.
    std::size_t firstDriverRule_ = 0;
    Change* change_ = nullptr;
    // The line of the rule whose run the last refused change could not afford.
    int refusedLine_ = 0;
};

} // namespace zkdm
