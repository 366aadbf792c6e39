// A driver for tests: it lists one device for each serial it was given. Its devices open to an
// empty driver tree and take no image requests, so tests can see how the library treats the
// devices of a second driver. Tests add it to the table of drivers with zkTestAddListedDriver.
#include "core/driver/DriverTable.h"
#include "core/store/TreeBuilder.h"
#include "zkDeviceManagerTest.h"

#include <new>

namespace zkdm {
namespace {

constexpr const char* kProduct = "ListedDevice";

// Builds its own tree on creation: an entry under the device list and a separate, unattached
// driver root that only open hangs into the store.
class ListedDevice final : public Device {
public:
    ListedDevice(std::string serial, std::uint32_t segment)
        : serial_(std::move(serial)), segment_(segment) {}

    // Any builder call that returns -1 makes build fail; the caller reports that as the device not
    // fitting its segment.
    bool build(ComponentStore& store, Handle deviceList) {
        TreeBuilder b(store, segment_);
        entry_ = b.list(-1, serial_, std::string(kProduct) + " " + serial_);
        if (entry_ == -1) {
            return false;
        }
        store.raw(entry_).content = kProduct;
        b.text(entry_, "Family", "Listed", 0, "The device family.");
        b.text(entry_, "Product", kProduct, 0, "The product name.");
        b.text(entry_, "Serial", serial_, 0, "The serial number.");
        // State starts at 1, so a freshly built device reads as present.
        state_ = b.integer(entry_, "State", 1, 0, "Whether the device is present.",
                           withChoices(intChoices({{"Absent", 0}, {"Present", 1}})));
        driverRoot_ = b.list(-1, "Driver " + serial_, "The open device " + serial_ + ".");
        // build checks the State and driver-root handles only after both are made; a failed State
        // then still leaves the driver root built before build returns false.
        if (state_ == -1 || driverRoot_ == -1) {
            return false;
        }
        // The entry joins the device list only after every member is built, so a failed build
        // never shows a half-made entry.
        store.attach(deviceList, entry_);
        return true;
    }

    const std::string& serial() const override { return serial_; }
    Handle handle() const override { return entry_; }
    // The driver tree is reported only while the device is open; closed, the handle is -1.
    Handle driverHandle() const override { return open_ ? driverRoot_ : -1; }
    bool isPresent(const ComponentStore& store) const override {
        Number state;
        // A failed read of State counts as absent, just like a State of 0.
        return store.raw(state_).property->number(0, state) == ZK_OK && state.i == 1;
    }
    zkResult open(ComponentStore& store, StoreAccess&) override {
        // open always succeeds and attaches the empty driver root under handle 0; close detaches
        // it again.
        store.attach(0, driverRoot_);
        open_ = true;
        return ZK_OK;
    }
    void close(ComponentStore& store) override {
        store.detach(driverRoot_);
        open_ = false;
    }
    zkResult findDriverList(const ComponentStore&, std::string_view, std::int32_t,
                            Handle& list) const override {
        list = -1;
        // Every lookup of a driver list fails, because the driver tree has no lists.
        return DEV_LIST_NOT_FOUND;
    }
    Handle requestControl(const ComponentStore&, std::int32_t) const override { return -1; }
    zkResult valueChanged(ComponentStore&, Handle) override { return ZK_OK; }
    zkResult acceptWrite(ComponentStore&, Handle, const PropertyData&) override { return ZK_OK; }
    std::shared_ptr<DeviceAcquisition> acquisition() const override { return nullptr; }
    void setPresent(ComponentStore& store, bool present) override {
        // touch follows the store call, so a presence change is marked like any other value
        // change.
        store.raw(state_).property->store(0, Number{present ? 1 : 0, 0});
        store.touch(state_);
    }

private:
    std::string serial_;
    std::uint32_t segment_;
    Handle entry_ = -1;
    Handle state_ = -1;
    Handle driverRoot_ = -1;
    bool open_ = false;
};

// The source text "listed device <serial>" prefixes the error message when creating the device
// fails.
class ListedSerial final : public FoundDevice {
public:
    explicit ListedSerial(std::string serial)
        : serial_(std::move(serial)), source_("listed device " + serial_) {}

    const std::string& serial() const override { return serial_; }
    const std::string& source() const override { return source_; }
    std::unique_ptr<Device> create(ComponentStore& store, std::uint32_t segment, Handle deviceList,
                                   DeviceError& error) override {
        auto device = std::make_unique<ListedDevice>(serial_, segment);
        if (!device->build(store, deviceList)) {
            error = {DEV_OUT_OF_MEMORY, source_ + ": the device does not fit its segment"};
            return nullptr;
        }
        return device;
    }

private:
    std::string serial_;
    std::string source_;
};

class ListedDriver final : public Driver {
public:
    explicit ListedDriver(std::vector<std::string> serials) : serials_(std::move(serials)) {}

    void addOptions(TreeBuilder&, Handle) override {}

    // Serials are reported only on the Start scan; every other scan adds nothing, so the devices
    // never disappear through discovery.
    void discover(Scan scan, FoundDevices& found, const ProblemReport&) override {
        if (scan == Scan::Start) {
            for (const std::string& serial : serials_) {
                found.push_back(std::make_unique<ListedSerial>(serial));
            }
        }
    }

    // The driver recognises no description, so it never returns a device for one.
    std::unique_ptr<FoundDevice> describedDevice(std::string_view, std::string&) override {
        return nullptr;
    }

private:
    std::vector<std::string> serials_;
};

} // namespace
} // namespace zkdm

extern "C" {

ZKDM_API zkResult zkTestAddListedDriver(const char* const* serials, uint32_t count) {
    // A null array is accepted only together with a count of 0, which registers a driver with no
    // devices.
    if (serials == nullptr && count > 0) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    try {
        std::vector<std::string> copied;
        for (uint32_t i = 0; i < count; ++i) {
            // A null entry rejects the whole call before anything is registered.
            if (serials[i] == nullptr) {
                return PH_INVALID_INPUT_PARAMETER;
            }
            copied.emplace_back(serials[i]);
        }
        // The factory captures its own copy of the serials, so the caller's strings need not
        // outlive this call; each driver it makes gets that same list.
        zkdm::addTestDriver("listed",
                            [copied] { return std::make_unique<zkdm::ListedDriver>(copied); });
        return ZK_OK;
    } catch (const std::bad_alloc&) {
        return DEV_OUT_OF_MEMORY;
    }
}

} // extern "C"
