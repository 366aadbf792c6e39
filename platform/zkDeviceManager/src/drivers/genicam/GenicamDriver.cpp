/*
 * Finds GenICam cameras through Aravis and offers each one as a FoundCamera, which builds a
 * GenicamDevice when the library adds it. The interface selection is applied once, when the driver
 * is made, and is shown as an option. With an empty selection, discovery finds nothing. Cameras
 * come only from discovery, since describedDevice offers none.
 */
#include "GenicamDriver.h"

#include "Aravis.h"
#include "GenicamDevice.h"
#include "InterfaceSelection.h"
#include "core/store/TreeBuilder.h"

namespace zkdm {
namespace genicam {
namespace {

// Aravis may return null; it becomes an empty string.
std::string text(const char* value) {
    return value != nullptr ? value : "";
}

class FoundCamera final : public FoundDevice {
public:
    explicit FoundCamera(CameraIdentity camera)
        : camera_(std::move(camera)), source_(camera_.protocol + " camera " + camera_.id) {}

    const std::string& serial() const override { return camera_.id; }
    const std::string& source() const override { return source_; }
    std::unique_ptr<Device> create(ComponentStore& store, std::uint32_t segment, Handle deviceList,
                                   DeviceError& error) override {
        return GenicamDevice::create(camera_, store, segment, deviceList, error);
    }

private:
    CameraIdentity camera_;
    std::string source_;
};

class GenicamDriver final : public Driver {
public:
    GenicamDriver() : interfaces_(applyInterfaceSelection()) {}

    void addOptions(TreeBuilder& b, Handle options) override {
        b.text(options, "GenICamInterfaces", interfaces_, 0,
               "The Aravis interfaces GenICam cameras are looked for on "
               "(ZKDM_GENICAM_INTERFACES, comma-separated; unset: " +
                   std::string(kDefaultInterfaces) + ").");
    }

    void discover(Scan, FoundDevices& found, const ProblemReport&) override {
        if (interfaces_.empty()) {
            return;
        }
        // The list is refreshed first, so the indices below refer to the cameras found now.
        arv_update_device_list();
        for (unsigned i = 0; i < arv_get_n_devices(); ++i) {
            found.push_back(std::make_unique<FoundCamera>(
                CameraIdentity{text(arv_get_device_id(i)), text(arv_get_device_vendor(i)),
                               text(arv_get_device_model(i)), text(arv_get_device_protocol(i))}));
        }
    }

    std::unique_ptr<FoundDevice> describedDevice(std::string_view, std::string&) override {
        // No camera can be made from a description; it must be discovered.
        return nullptr;
    }

private:
    std::string interfaces_;
};

} // namespace
} // namespace genicam

std::unique_ptr<Driver> makeGenicamDriver() {
    return std::make_unique<genicam::GenicamDriver>();
}

} // namespace zkdm
