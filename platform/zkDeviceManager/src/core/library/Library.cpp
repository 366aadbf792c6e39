#include "Library.h"

#include "ValueWriter.h"
#include "core/driver/DeviceAcquisition.h"

#include <climits>
#include <mutex>

namespace zkdm {
namespace {

using ReadLock = std::shared_lock<std::shared_mutex>;
using WriteLock = std::unique_lock<std::shared_mutex>;

// Splits method arguments at any of the delimiter characters; empty pieces are skipped.
std::vector<std::string> splitArguments(std::string_view text, std::string_view delimiters) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = text.find_first_of(delimiters, i);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (end > i) {
            out.emplace_back(text.substr(i, end - i));
        }
        i = end + 1;
    }
    return out;
}

bool argumentFits(char type, const std::string& argument) {
    std::int64_t i = 0;
    double d = 0;
    switch (type) {
    case 'i':
        return parseInteger(argument, i) && i >= INT32_MIN && i <= INT32_MAX;
    case 'f':
        return parseDouble(argument, d);
    case 'p':
        return parseInteger(argument, i);
    default:
        return true;
    }
}

} // namespace

Library& Library::instance() {
    // Never destroyed: threads of other libraries may still call in during process exit.
    static Library* library = new Library();
    return *library;
}

// ---- library and devices ----------------------------------------------------------------

zkResult Library::init(Handle* deviceList) {
    if (deviceList == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    WriteLock lock(mutex_);
    if (initCount_ == 0) {
        store_ = std::make_unique<ComponentStore>();
        devices_ = std::make_unique<DeviceRegistry>(*store_, openingCount_);
    }
    ++initCount_;
    *deviceList = devices_->deviceList();
    return ZK_OK;
}

zkResult Library::close() {
    std::vector<std::shared_ptr<DeviceAcquisition>> acquisitions;
    {
        WriteLock lock(mutex_);
        if (initCount_ == 0) {
            return DEV_LIBRARY_NOT_INITIALISED;
        }
        if (--initCount_ > 0) {
            return ZK_OK;
        }
        acquisitions = devices_->closeAll();
        devices_.reset();
        store_.reset();
    }
    for (auto& acquisition : acquisitions) {
        acquisition->shutdown();
    }
    return ZK_OK;
}

zkResult Library::addDevice(const char* descriptionXml, Handle* device) {
    if (descriptionXml == nullptr || device == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    *device = -1;
    WriteLock lock(mutex_);
    if (!store_) {
        return DEV_LIBRARY_NOT_INITIALISED;
    }
    return devices_->addDescribed(descriptionXml, device);
}

zkResult Library::deviceCount(std::uint32_t* count) const {
    if (count == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    ReadLock lock(mutex_);
    if (!store_) {
        return DEV_LIBRARY_NOT_INITIALISED;
    }
    *count = devices_->count();
    return ZK_OK;
}

zkResult Library::findDevice(Handle* device, std::int32_t mode, const char* pattern,
                             std::uint32_t index, char wildcard) const {
    if (device == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    *device = -1;
    if (mode != ZK_DEVICE_BY_SERIAL || pattern == nullptr) {
        return DEV_INVALID_PARAMETER;
    }
    ReadLock lock(mutex_);
    if (!store_) {
        return DEV_LIBRARY_NOT_INITIALISED;
    }
    *device = devices_->find(pattern, wildcard, index);
    return *device == -1 ? DEV_NOT_FOUND : ZK_OK;
}

zkResult Library::deviceOf(Handle device, Device*& out) const {
    out = nullptr;
    return store_ ? devices_->deviceOf(device, out) : DEV_LIBRARY_NOT_INITIALISED;
}

zkResult Library::driverOf(Handle driver, Device*& device) const {
    device = nullptr;
    return store_ ? devices_->driverOf(driver, device) : DEV_LIBRARY_NOT_INITIALISED;
}

zkResult Library::openDevice(Handle device, Handle* driver) {
    if (driver == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    *driver = -1;
    WriteLock lock(mutex_);
    Device* d = nullptr;
    if (zkResult r = deviceOf(device, d); r != ZK_OK) {
        return r;
    }
    if (d->driverHandle() == -1) {
        if (!d->isPresent(*store_)) {
            return DEV_NOT_PRESENT;
        }
        if (zkResult r = d->open(*store_, *this); r != ZK_OK) {
            return r;
        }
        devices_->beginOpening(segmentOf(device));
        loadStartupSetting(*d);
    }
    *driver = devices_->openingOf(segmentOf(device));
    return ZK_OK;
}

zkResult Library::queryDriverHandle(Handle device, Handle* driver) const {
    if (driver == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    *driver = -1;
    ReadLock lock(mutex_);
    Device* d = nullptr;
    if (zkResult r = deviceOf(device, d); r != ZK_OK) {
        return r;
    }
    *driver = devices_->openingOf(segmentOf(device));
    return ZK_OK;
}

zkResult Library::closeDevice(Handle driver, Handle device) {
    // The acquisition stops after the lock is released: its driver thread may be waiting
    // for the lock to publish a frame.
    std::shared_ptr<DeviceAcquisition> acquisition;
    {
        WriteLock lock(mutex_);
        Device* d = nullptr;
        if (zkResult r = deviceOf(device, d); r != ZK_OK) {
            return r;
        }
        if (d->driverHandle() == -1) {
            return DEV_NOT_OPEN;
        }
        if (devices_->openingOf(segmentOf(device)) != driver) {
            return DEV_HANDLE_INVALID;
        }
        acquisition = d->acquisition();
        d->close(*store_);
        devices_->endOpening(segmentOf(device));
    }
    if (acquisition) {
        acquisition->shutdown();
    }
    return ZK_OK;
}

zkResult Library::findDriverList(Handle driver, const char* name, std::int32_t type,
                                 Handle* list) const {
    if (list == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    *list = -1;
    ReadLock lock(mutex_);
    Device* d = nullptr;
    if (zkResult r = driverOf(driver, d); r != ZK_OK) {
        return r;
    }
    return d->findDriverList(*store_, name == nullptr ? "" : name, type, *list);
}

// ---- writes ------------------------------------------------------------------------------

ValueWriter Library::writer() {
    return ValueWriter(*store_, *devices_);
}

zkResult Library::writeString(Handle h, const char* text, std::int32_t index) {
    if (text == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    WriteLock lock(mutex_);
    if (!store_) {
        return DEV_LIBRARY_NOT_INITIALISED;
    }
    return writer().writeText(devices_->storeHandle(h), text, index);
}

zkResult Library::restoreDefault(Handle h) {
    WriteLock lock(mutex_);
    if (!store_) {
        return DEV_LIBRARY_NOT_INITIALISED;
    }
    return writer().restoreDefault(devices_->storeHandle(h));
}

zkResult Library::callMethod(Handle h, const char* parameters, const char* delimiters,
                             std::int32_t* result) {
    if (result == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    WriteLock lock(mutex_);
    zkResult r;
    const Component* c = component(h, r);
    if (c == nullptr) {
        return r;
    }
    if (!c->method) {
        return PH_NOT_A_METHOD;
    }
    if (!c->method->action) {
        return PH_METHOD_PTR_INVALID;
    }
    std::string_view separators = delimiters != nullptr && *delimiters != '\0' ? delimiters : " ";
    std::vector<std::string> arguments =
        splitArguments(parameters == nullptr ? "" : parameters, separators);
    const std::string& signature = c->method->signature;
    if (arguments.size() + 1 != signature.size()) {
        return PH_WRONG_PARAM_COUNT;
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (!argumentFits(signature[i + 1], arguments[i])) {
            return PH_INVALID_PARAMETER_LIST;
        }
    }
    // The action may change values, so it runs under the write lock; the action is copied
    // because it may add components (and so move the component this refers to).
    MethodAction action = c->method->action;
    bool returnsValue = signature[0] != 'v';
    ValueWriter values = writer();
    MethodCall call{*store_,
                    arguments,
                    0,
                    [&values](Handle property, std::string_view text) {
                        return values.writeText(property, text, 0);
                    },
                    {}};
    r = action(call);
    if (r == ZK_OK) {
        *result = returnsValue ? call.result : 0;
    }
    lock.unlock();
    for (const auto& work : call.afterUnlock) {
        work();
    }
    return r;
}

} // namespace zkdm
