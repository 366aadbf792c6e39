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

#include <map>
#include <memory>

namespace zkdm {

class VirtualAcquisitionSink;

class VirtualDevice final : public Device {
public:
    // Builds the device entry under `deviceList` and the (still closed) driver tree in
    // `segment`. Fails (returns nullptr) only when the segment cannot hold the tree.
    static std::unique_ptr<VirtualDevice>
    create(std::shared_ptr<const DeviceDescription> description, ComponentStore& store,
           std::uint32_t segment, Handle deviceList, std::string& error);

    const std::string& serial() const override { return description_->serial; }
    Handle handle() const override { return entry_; }
    Handle driverHandle() const override { return open_ ? driverRoot_ : -1; }
    bool isPresent(const ComponentStore& store) const override;
    zkResult open(ComponentStore& store, StoreAccess& access) override;
    void close(ComponentStore& store) override;
    zkResult findDriverList(const ComponentStore& store, std::string_view name, std::int32_t type,
                            Handle& list) const override;
    Handle requestControl(const ComponentStore& store, std::int32_t id) const override;
    void valueChanged(ComponentStore& store, Handle property) override;
    zkResult acceptWrite(ComponentStore& store, Handle property,
                         const PropertyData& proposed) override;
    std::shared_ptr<DeviceAcquisition> acquisition() const override { return engine_; }
    void setPresent(ComponentStore& store, bool present) override;

private:
    struct Rule {
        Handle target;
        std::vector<std::pair<RuleAttribute, Expression>> expressions;
    };
    // A property as it was before a method call changed it.
    struct SavedProperty {
        Handle handle;
        PropertyData data;
        std::int32_t flags;
    };

    VirtualDevice(std::shared_ptr<const DeviceDescription> description, std::uint32_t segment)
        : description_(std::move(description)), segment_(segment) {}

    bool buildEntry(ComponentStore& store, Handle deviceList);
    bool buildDriverTree(ComponentStore& store);
    bool buildRequestEntry(ComponentStore& store, int index);
    void collectRules(ComponentStore& store, Handle list, const ComponentDescription& description);
    MethodAction actionFor(const ComponentDescription& method, Handle handle);
    // One target of an "assign" method, written as writeString writes it.
    zkResult assignOne(MethodCall& call, Handle target, const std::string& argument);
    // While a method call keeps a journal: the property's state before its first change.
    void remember(const ComponentStore& store, Handle property);
    void rollBack(ComponentStore& store, std::vector<SavedProperty>& journal);
    void applyRequestCount(ComponentStore& store);
    void runRule(ComponentStore& store, const Rule& rule);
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
    bool driverRulesCollected_ = false;
    int cascadeDepth_ = 0;
    // The journal of the method call under way, if it keeps one.
    std::vector<SavedProperty>* journal_ = nullptr;
};

} // namespace zkdm
