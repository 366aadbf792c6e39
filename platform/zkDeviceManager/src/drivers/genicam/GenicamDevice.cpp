/*
 * Keeps one GenICam camera's components in the store. create builds the device entry, and open
 * connects through Aravis and builds the driver tree once: the features under "Base", then
 * requests, request controls, statistics and system settings. It shows as many request entries as
 * DefaultRequestCount asks and the segment has room for, then starts a GenicamAcquisition. close
 * detaches the driver tree but keeps its handles, so a later open reattaches the same components
 * and builds only what is missing. Feature writes go to the camera through acceptWrite, and
 * valueChanged refreshes the features after them.
 */
#include "GenicamDevice.h"

#include "core/store/TreeBuilder.h"
#include "drivers/virtual/RequestEntry.h"
#include "drivers/virtual/StandardLists.h"
#include "drivers/virtual/VirtualAcquisitionSink.h"

#include <algorithm>

namespace zkdm::genicam {
namespace {

// The State value that isPresent compares with and that setPresent writes.
constexpr std::int64_t kPresent = 1;
// Written as the InterfaceLayout number of each entry this file builds.
constexpr std::int64_t kInterfaceLayoutGenICam = 2;

// Reads the property's first number as an integer; a handle of -1 or a failed read gives 0, so a
// missing State reads as absent.
std::int64_t intValue(const ComponentStore& store, Handle property) {
    Number n;
    return property != -1 && store.raw(property).property->number(0, n) == ZK_OK ? n.i : 0;
}

} // namespace

GenicamDevice::GenicamDevice(const CameraIdentity& camera, std::uint32_t segment)
    : segment_(segment) {
    // The same text as FoundCamera's source, and used as the prefix of create's error message.
    description_.source = camera.protocol + " camera " + camera.id;
    description_.serial = camera.id;
    description_.product = camera.model;
    description_.family = camera.vendor;
}

GenicamDevice::~GenicamDevice() = default;

std::unique_ptr<GenicamDevice> GenicamDevice::create(const CameraIdentity& camera,
                                                     ComponentStore& store, std::uint32_t segment,
                                                     Handle deviceList, DeviceError& error) {
    std::unique_ptr<GenicamDevice> device(new GenicamDevice(camera, segment));
    if (!device->buildEntry(store, deviceList)) {
        error = {DEV_OUT_OF_MEMORY,
                 device->description_.source + ": the device entry does not fit its segment"};
        return nullptr;
    }
    return device;
}

bool GenicamDevice::buildEntry(ComponentStore& store, Handle deviceList) {
    const DeviceDescription& d = description_;
    TreeBuilder b(store, segment_);
    // The entry is built detached and attached to deviceList only at the end, after all its
    // members and driverRoot_ exist.
    entry_ = b.list(-1, d.serial, d.product + " " + d.serial);
    if (entry_ == -1) {
        return false;
    }
    store.raw(entry_).content = d.product;
    for (const standard::EntryMember& member : standard::entryMembers()) {
        // The role of each standard member decides which handle field keeps it for later reads and
        // writes.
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
        case standard::EntryRole::DefaultRequestCount:
            defaultRequestCount_ = h;
            break;
        case standard::EntryRole::None:
            break;
        }
        if (member.name == "InterfaceLayout") {
            PropertyData& layout = *store.raw(h).property;
            layout.setNumbers({Number{kInterfaceLayoutGenICam, 0}});
        }
    }
    // driverRoot_ stays detached here; open attaches it and close detaches it again.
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
    // Writing an equal value, or to a missing property, neither stores nor touches it, so no
    // change is reported.
    if (property == -1 || intValue(store, property) == value) {
        return;
    }
    store.raw(property).property->store(0, Number{value, 0});
    store.touch(property);
}

zkResult GenicamDevice::open(ComponentStore& store, StoreAccess& access) {
    // Opening an open device does nothing.
    if (camera_) {
        return ZK_OK;
    }
    Error error;
    // Aravis opens the camera by the id that serves as the serial.
    camera_.reset(arv_open_device(description_.serial.c_str(), error.out()));
    if (!camera_) {
        return DEV_NOT_PRESENT;
    }
    // Published first: a camera opened again finds the components it had by name and binds
    // its features to them.
    store.attach(0, driverRoot_);
    TreeBuilder b(store, segment_);
    // base_ and the other driver lists keep their handles across close, so they are built only at
    // the first open.
    if (base_ == -1) {
        base_ = b.list(driverRoot_, "Base", "The camera's GenICam features.");
    }
    // On any failure the tree is detached and the features unbound before the camera is dropped,
    // leaving the device closed as before.
    if (base_ == -1 || !features_.build(store, segment_, base_, camera_.get()) ||
        (requests_ == -1 && !buildDriverLists(store))) {
        store.detach(driverRoot_);
        features_.unbind();
        camera_.reset();
        return DEV_OUT_OF_MEMORY;
    }
    // For example, a DefaultRequestCount of 0 gives 1, and one above maxRequestCount gives
    // maxRequestCount.
    const auto wanted = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        intValue(store, defaultRequestCount_), 1, description_.maxRequestCount));
    // The count can be lower than wanted when the segment is full; RequestCount shows the count
    // actually used.
    const std::int32_t count = showRequests(store, wanted);
    setInt(store, requestCount_, count);
    acquisition_ = GenicamAcquisition::create(
        camera_.get(), access,
        std::make_shared<VirtualAcquisitionSink>(store, access, -1, requests_, statistics_), count);
    if (!acquisition_) {
        // camera_ is already set, so close undoes the tree and the features.
        close(store);
        return DEV_INIT_FAILED;
    }
    // access_ is set before the signal is connected, so controlLost always finds it.
    access_ = &access;
    controlLostHandler_ =
        g_signal_connect(camera_.get(), "control-lost", G_CALLBACK(&controlLost), this);
    // The access granted is the access the entry asked for.
    setInt(store, grantedAccess_, intValue(store, desiredAccess_));
    return ZK_OK;
}

void GenicamDevice::controlLost(ArvDevice*, gpointer device) {
    // The store's update lock marks the device absent and copies acquisition_. The copy keeps the
    // acquisition alive for unplug even if close drops the device's own pointer meanwhile.
    auto* self = static_cast<GenicamDevice*>(device);
    std::shared_ptr<GenicamAcquisition> acquisition;
    self->access_->update([&](ComponentStore& store) {
        self->setPresent(store, false);
        acquisition = self->acquisition_;
    });
    // It publishes its failed requests, which takes the library's lock.
    if (acquisition) {
        acquisition->unplug();
    }
}

bool GenicamDevice::buildDriverLists(ComponentStore& store) {
    TreeBuilder b(store, segment_);
    requests_ = b.list(driverRoot_, std::string(standard::kRequests),
                       "The request slots images are captured into.");
    requestControls_ = b.list(driverRoot_, std::string(standard::kImageRequestControls),
                              "How images are requested.");
    const Handle control = b.list(requestControls_, "Base", "The default image request control.");
    // The one control's Setting refers to the "Base" list by its handle, its only choice.
    b.integer(control, "Setting", base_, 0, "The setting the images are taken with.",
              withChoices({Choice{"Base", Number{base_, 0}}}));
    statistics_ = b.list(driverRoot_, std::string(standard::kStatistics),
                         "Acquisition counters since the last reset.");
    b.method(statistics_, "ResetStatistics@i", "Sets every counter back to 0.",
             [this](MethodCall& call) -> zkResult {
                 if (acquisition_) {
                     call.afterUnlock.emplace_back(
                         [acquisition = acquisition_] { acquisition->resetStatistics(); });
                 }
                 return ZK_OK;
             });
    standard::buildStatisticsMembers(b, statistics_);
    const Handle system =
        b.list(driverRoot_, std::string(standard::kSystem), "Settings of the driver itself.");
    requestCount_ = b.integer(system, "RequestCount", 0, 0,
                              "The number of requests (and image buffers) the driver keeps; "
                              "the device entry's DefaultRequestCount when the camera opens.");
    // The build fails if any of the lists it reads later could not be made.
    return requests_ != -1 && control != -1 && statistics_ != -1 && requestCount_ != -1;
}

// Entries are made once and kept; the first count are attached and the rest detached. For example,
// with 4 made, a count of 2 detaches entries 2 and 3, and a later count of 4 attaches them again
// with their defaults restored.
std::int32_t GenicamDevice::showRequests(ComponentStore& store, std::int32_t count) {
    while (static_cast<std::int32_t>(requestEntries_.size()) < count) {
        const auto index = static_cast<int>(requestEntries_.size());
        // Room is checked before building, so no half-built entry is left in the segment; the
        // count then stops at the entries made.
        if (store.room(segment_) < requestEntrySize()) {
            break;
        }
        TreeBuilder b(store, segment_);
        const Handle entry = buildRequestEntry(b, index);
        store.attach(requests_, entry);
        requestEntries_.push_back(entry);
    }
    count = std::min(count, static_cast<std::int32_t>(requestEntries_.size()));
    for (std::size_t i = 0; i < requestEntries_.size(); ++i) {
        const Handle entry = requestEntries_[i];
        const bool shown = store.find(entry) != nullptr;
        if (static_cast<std::int32_t>(i) < count && !shown) {
            store.forEachBelow(
                entry,
                [](Handle, Component& c) {
                    if (c.property) {
                        c.property->restoreDefault();
                    }
                },
                true);
            store.attach(requests_, entry);
        } else if (static_cast<std::int32_t>(i) >= count && shown) {
            store.detach(entry);
        }
    }
    return count;
}

void GenicamDevice::close(ComponentStore& store) {
    if (!camera_) {
        return;
    }
    // The handler is disconnected first, so controlLost no longer reaches this device once it is
    // closed.
    if (controlLostHandler_ != 0) {
        g_signal_handler_disconnect(camera_.get(), controlLostHandler_);
        controlLostHandler_ = 0;
    }
    // The library shuts the acquisition down once its lock is released.
    acquisition_.reset();
    store.detach(driverRoot_);
    features_.unbind();
    camera_.reset();
    setInt(store, grantedAccess_, 0);
}

zkResult GenicamDevice::findDriverList(const ComponentStore& store, std::string_view name,
                                       std::int32_t type, Handle& list) const {
    // An empty name matches the list of that type; any other name must equal the list's fixed
    // name. Request controls are looked up by name, with "Base" the default. There is no info
    // list, so ZK_DLT_INFO gives DEV_LIST_NOT_FOUND, and an unknown type gives
    // DEV_INVALID_PARAMETER.
    list = -1;
    auto own = [&](Handle h, std::string_view fixedName) {
        return name.empty() || name == fixedName ? h : Handle{-1};
    };
    switch (type) {
    case ZK_DLT_SETTING:
        list = own(base_, "Base");
        break;
    case ZK_DLT_REQUEST:
        list = own(requests_, standard::kRequests);
        break;
    case ZK_DLT_REQUEST_CONTROL:
        list = store.findChild(requestControls_, name.empty() ? "Base" : name);
        break;
    case ZK_DLT_INFO:
        break;
    case ZK_DLT_STATISTICS:
        list = own(statistics_, standard::kStatistics);
        break;
    case ZK_DLT_SYSTEM_SETTINGS:
        // The system settings list is found as the parent of RequestCount.
        list = requestCount_ == -1 ? -1 : own(store.raw(requestCount_).parent, standard::kSystem);
        break;
    default:
        return DEV_INVALID_PARAMETER;
    }
    return list == -1 ? DEV_LIST_NOT_FOUND : ZK_OK;
}

Handle GenicamDevice::requestControl(const ComponentStore& store, std::int32_t id) const {
    // The one control, "Base", is also known by id 0.
    const Handle base = camera_ ? store.findChild(requestControls_, "Base") : -1;
    // While the camera is closed, base is -1, so every id, including 0, gives -1.
    return id == 0 || (base != -1 && id == static_cast<std::int32_t>(indexOf(base))) ? base : -1;
}

zkResult GenicamDevice::acceptWrite(ComponentStore&, Handle property,
                                    const PropertyData& proposed) {
    // Properties outside the camera's features are accepted as proposed.
    if (!camera_ || !features_.contains(property)) {
        return ZK_OK;
    }
    const zkResult result = features_.write(property, proposed);
    // A feature the camera refused is not remembered, and its error refuses the write.
    written_ = result == ZK_OK ? property : -1;
    return result;
}

zkResult GenicamDevice::valueChanged(ComponentStore& store, Handle property) {
    if (!camera_ || !features_.contains(property)) {
        return ZK_OK;
    }
    // Values the library changed without a write (restoring the defaults of a list, which
    // restores them all before it reports the first) go to the camera now; one the camera
    // refuses shows the camera's value again with the refresh.
    if (property != written_) {
        features_.writeChanged(store);
    }
    // The next valueChanged of this feature is not taken as the result of this write.
    written_ = -1;
    // A feature written may change others (limits, availability, the payload size).
    features_.refresh(store);
    return ZK_OK;
}

} // namespace zkdm::genicam
