#include "GenicamDevice.h"

#include "core/store/TreeBuilder.h"
#include "drivers/virtual/StandardLists.h"

namespace zkdm::genicam {
namespace {

constexpr std::int64_t kPresent = 1;
constexpr std::int64_t kInterfaceLayoutGenICam = 2;

std::int64_t intValue(const ComponentStore& store, Handle property) {
    Number n;
    return property != -1 && store.raw(property).property->number(0, n) == ZK_OK ? n.i : 0;
}

} // namespace

GenicamDevice::GenicamDevice(const CameraIdentity& camera, std::uint32_t segment)
    : segment_(segment) {
    description_.source = camera.protocol + " camera " + camera.id;
    description_.serial = camera.id;
    description_.product = camera.model;
    description_.family = camera.vendor;
}

GenicamDevice::~GenicamDevice() = default;

std::unique_ptr<GenicamDevice> GenicamDevice::create(const CameraIdentity& camera,
                                                     ComponentStore& store, std::uint32_t segment,
                                                     Handle deviceList, std::string& error) {
    std::unique_ptr<GenicamDevice> device(new GenicamDevice(camera, segment));
    if (!device->buildEntry(store, deviceList)) {
        error = device->description_.source + ": the device entry does not fit its segment";
        return nullptr;
    }
    return device;
}

bool GenicamDevice::buildEntry(ComponentStore& store, Handle deviceList) {
    const DeviceDescription& d = description_;
    TreeBuilder b(store, segment_);
    entry_ = b.list(-1, d.serial, d.product + " " + d.serial);
    if (entry_ == -1) {
        return false;
    }
    store.raw(entry_).content = d.product;
    for (const standard::EntryMember& member : standard::entryMembers()) {
        const Handle h = member.build(b, entry_, d);
        if (h == -1) {
            return false;
        }
        switch (member.role) {
        case standard::EntryRole::State:
            state_ = h;
            break;
        case standard::EntryRole::DesiredAccess:
            desiredAccess_ = h;
            break;
        case standard::EntryRole::GrantedAccess:
            grantedAccess_ = h;
            break;
        default:
            break;
        }
        if (member.name == "InterfaceLayout") {
            PropertyData& layout = *store.raw(h).property;
            layout.setNumbers({Number{kInterfaceLayoutGenICam, 0}});
        }
    }
    driverRoot_ = b.list(-1, "Driver " + d.serial, "The open camera " + d.serial + ".");
    if (driverRoot_ == -1) {
        return false;
    }
    store.raw(driverRoot_).content = d.product;
    store.attach(deviceList, entry_);
    return true;
}

bool GenicamDevice::isPresent(const ComponentStore& store) const {
    return intValue(store, state_) == kPresent;
}

void GenicamDevice::setPresent(ComponentStore& store, bool present) {
    setInt(store, state_, present ? kPresent : 0);
}

void GenicamDevice::setInt(ComponentStore& store, Handle property, std::int64_t value) {
    if (property == -1 || intValue(store, property) == value) {
        return;
    }
    store.raw(property).property->store(0, Number{value, 0});
    store.touch(property);
}

zkResult GenicamDevice::open(ComponentStore& store, StoreAccess&) {
    if (camera_) {
        return ZK_OK;
    }
    Error error;
    camera_.reset(arv_open_device(description_.serial.c_str(), error.out()));
    if (!camera_) {
        return DEV_NOT_PRESENT;
    }
    // Published first: a camera opened again finds the components it had by name and binds
    // its features to them.
    store.attach(0, driverRoot_);
    TreeBuilder b(store, segment_);
    if (base_ == -1) {
        base_ = b.list(driverRoot_, "Base", "The camera's GenICam features.");
    }
    if (base_ == -1 || !features_.build(store, segment_, base_, camera_.get())) {
        store.detach(driverRoot_);
        features_.unbind();
        camera_.reset();
        return DEV_OUT_OF_MEMORY;
    }
    setInt(store, grantedAccess_, intValue(store, desiredAccess_));
    return ZK_OK;
}

void GenicamDevice::close(ComponentStore& store) {
    if (!camera_) {
        return;
    }
    store.detach(driverRoot_);
    features_.unbind();
    camera_.reset();
    setInt(store, grantedAccess_, 0);
}

zkResult GenicamDevice::findDriverList(const ComponentStore& store, std::string_view name,
                                       std::int32_t type, Handle& list) const {
    list = -1;
    if (type == ZK_DLT_SETTING) {
        const Handle h = store.findChild(driverRoot_, name.empty() ? "Base" : name);
        list = h != -1 && store.raw(h).isList() ? h : -1;
    } else if (type < ZK_DLT_SETTING || type > ZK_DLT_SYSTEM_SETTINGS) {
        return DEV_INVALID_PARAMETER;
    }
    return list == -1 ? DEV_LIST_NOT_FOUND : ZK_OK;
}

Handle GenicamDevice::requestControl(const ComponentStore&, std::int32_t) const {
    return -1;
}

zkResult GenicamDevice::acceptWrite(ComponentStore&, Handle property,
                                    const PropertyData& proposed) {
    return camera_ && features_.contains(property) ? features_.write(property, proposed) : ZK_OK;
}

void GenicamDevice::valueChanged(ComponentStore& store, Handle property) {
    // A feature written may change others (limits, availability, the payload size).
    if (camera_ && features_.contains(property)) {
        features_.refresh(store);
    }
}

} // namespace zkdm::genicam
