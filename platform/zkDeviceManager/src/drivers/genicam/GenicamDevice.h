// A camera the GenICam driver found through Aravis. Its device entry holds the standard
// members every device of this library has; its driver tree, built when the camera opens,
// holds the camera's GenICam features under the setting list "Base" and the lists every
// device has: requests, image request controls, statistics and system settings.
#pragma once

#include "Aravis.h"
#include "FeatureTree.h"
#include "GenicamAcquisition.h"
#include "core/driver/DriverDevice.h"
#include "drivers/virtual/Description.h"

#include <memory>

namespace zkdm::genicam {

// What Aravis tells of a camera before it is opened.
struct CameraIdentity {
    std::string id; // Aravis's device id: the serial the library lists the camera under
    std::string vendor;
    std::string model;
    std::string protocol;
};

class GenicamDevice final : public Device {
public:
    // Builds the device entry under `deviceList` and the (closed, empty) driver list.
    static std::unique_ptr<GenicamDevice> create(const CameraIdentity& camera,
                                                 ComponentStore& store, std::uint32_t segment,
                                                 Handle deviceList, DeviceError& error);
    ~GenicamDevice() override;

    const std::string& serial() const override { return description_.serial; }
    Handle handle() const override { return entry_; }
    Handle driverHandle() const override { return camera_ ? driverRoot_ : -1; }
    bool isPresent(const ComponentStore& store) const override;
    zkResult open(ComponentStore& store, StoreAccess& access) override;
    void close(ComponentStore& store) override;
    zkResult findDriverList(const ComponentStore& store, std::string_view name, std::int32_t type,
                            Handle& list) const override;
    Handle requestControl(const ComponentStore& store, std::int32_t id) const override;
    zkResult valueChanged(ComponentStore& store, Handle property) override;
    zkResult acceptWrite(ComponentStore& store, Handle property,
                         const PropertyData& proposed) override;
    std::shared_ptr<DeviceAcquisition> acquisition() const override { return acquisition_; }
    void setPresent(ComponentStore& store, bool present) override;

private:
    GenicamDevice(const CameraIdentity& camera, std::uint32_t segment);
    bool buildEntry(ComponentStore& store, Handle deviceList);
    // Aravis lost the camera (its heartbeat went unanswered, its cable was pulled): the
    // device becomes absent and its requests fail. Called on a thread of Aravis.
    static void controlLost(ArvDevice* camera, gpointer device);
    // The lists beside "Base", made at the first open.
    bool buildDriverLists(ComponentStore& store);
    // Publishes the first `count` request entries, made as needed; the count it could make.
    std::int32_t showRequests(ComponentStore& store, std::int32_t count);
    void setInt(ComponentStore& store, Handle property, std::int64_t value);

    DeviceDescription description_;
    std::uint32_t segment_;
    Handle entry_ = -1;
    Handle state_ = -1;
    Handle desiredAccess_ = -1;
    Handle grantedAccess_ = -1;
    Handle defaultRequestCount_ = -1;
    Handle driverRoot_ = -1;
    Handle base_ = -1;
    Handle requests_ = -1;
    Handle requestControls_ = -1;
    Handle statistics_ = -1;
    Handle requestCount_ = -1;
    std::vector<Handle> requestEntries_;
    // While open.
    StoreAccess* access_ = nullptr;
    gulong controlLostHandler_ = 0;
    GObjectPtr<ArvDevice> camera_;
    FeatureTree features_;
    std::shared_ptr<GenicamAcquisition> acquisition_;
    // The feature acceptWrite has just written, whose valueChanged is to come.
    Handle written_ = -1;
};

} // namespace zkdm::genicam
