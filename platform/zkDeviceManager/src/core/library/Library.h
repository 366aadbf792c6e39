// The library's state behind the C interface: the component store, the devices and the
// reference count of DMR_Init / closeLibrary, all guarded by one reader/writer lock.
#pragma once

#include "core/driver/DriverDevice.h"
#include "core/driver/DriverTable.h"
#include "core/store/ComponentStore.h"

#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

namespace zkdm {

enum class MissingProperties;

class Library {
public:
    static Library& instance();

    zkResult init(Handle* deviceList);
    zkResult close();
    zkResult deviceCount(std::uint32_t* count) const;
    zkResult findDevice(Handle* device, std::int32_t mode, const char* pattern, std::uint32_t index,
                        char wildcard) const;
    zkResult openDevice(Handle device, Handle* driver);
    zkResult queryDriverHandle(Handle device, Handle* driver) const;
    zkResult closeDevice(Handle driver, Handle device);
    zkResult findDriverList(Handle driver, const char* name, std::int32_t type, Handle* list) const;

    zkResult checkHandle(Handle h, std::int32_t mode) const;
    zkResult type(Handle h, std::int32_t* out) const;
    zkResult flags(Handle h, std::int32_t* out) const;
    zkResult changedCounter(Handle h, std::int32_t* out) const;
    zkResult attributesChangedCounter(Handle h, std::int32_t* out) const;
    zkResult stringParameter(Handle h, std::int32_t kind, char** text, zkStringCopyFn copy,
                             std::int32_t argument, std::int32_t index) const;
    zkResult findComponent(Handle base, const char* name, Handle* found, std::int32_t mode,
                           std::int32_t maxDepth) const;
    zkResult firstChild(Handle list, Handle* child) const;
    zkResult nextSibling(Handle h, Handle* next) const;
    zkResult listSize(Handle list, std::uint32_t* size) const;
    zkResult isDefault(Handle h, std::int32_t* out) const;
    zkResult restoreDefault(Handle h);

    zkResult valueCount(Handle h, std::int32_t* count) const;
    zkResult dictionarySize(Handle h, std::int32_t* count) const;
    zkResult isConstantDefined(Handle h, std::int32_t which, std::int32_t* defined) const;
    zkResult readInt(Handle h, std::int32_t* value, std::int32_t index) const;
    zkResult readDouble(Handle h, double* value, std::int32_t index) const;
    zkResult readString(Handle h, char* buffer, std::size_t* size, const char* format,
                        std::int32_t index) const;
    zkResult readStringArray(Handle h, char* buffer, std::size_t* size, const char* format,
                             const char* delimiter, std::int32_t first, std::int32_t last,
                             std::int32_t mode) const;
    zkResult writeString(Handle h, const char* text, std::int32_t index);
    template <typename T>
    zkResult dictionary(Handle h, char** texts, std::size_t bufferSize, T* values,
                        std::int32_t count) const;
    zkResult callMethod(Handle h, const char* parameters, const char* delimiters,
                        std::int32_t* result);

    // Acquisition (LibraryAcquisition.cpp).
    zkResult requestImage(Handle driver, std::int32_t requestControl);
    zkResult waitForResult(Handle driver, std::int32_t timeout_ms, std::int32_t* requestNr);
    zkResult unlockRequest(Handle driver, std::int32_t requestNr);
    zkResult resetRequestQueue(Handle driver);
    zkResult requestImageBuffer(Handle driver, std::int32_t requestNr, ImageBuffer** slot);

    // Settings storage (LibrarySettings.cpp).
    zkResult loadSettings(Handle driver, const char* name, std::int32_t flags, std::int32_t scope);
    zkResult saveSettings(Handle driver, const char* name, std::int32_t flags, std::int32_t scope);
    zkResult loadFamilyDefault(Handle driver, std::int32_t scope);
    zkResult saveFamilyDefault(Handle driver, std::int32_t scope);
    // What the calling thread's last settings operation had to say (getLastSettingsError).
    zkResult lastSettingsError(char* buffer, std::size_t* size) const;

    // Runs `update` with the store under the write lock while the library is initialised:
    // for the values the library changes on its own, such as acquisition results and
    // statistics. `update` should only store what was made ready before, since every reader
    // waits meanwhile.
    void updateStore(const std::function<void(ComponentStore&)>& update);
    // Runs `read` with the store under the read lock while the library is initialised.
    void readStore(const std::function<void(const ComponentStore&)>& read) const;

    zkResult addDevice(const char* descriptionXml, Handle* device);

private:
    Library() = default;

    const Component* component(Handle h, zkResult& error) const;
    const PropertyData* property(Handle h, zkResult& error) const;
    // The frame of the getters: a null `out` is refused; under the read lock, `read` gets the
    // component `h` (or its property) and `*out`, fills `*out` and answers the result.
    template <typename Out, typename Read>
    zkResult readComponent(Handle h, Out* out, Read read) const;
    template <typename Out, typename Read>
    zkResult readProperty(Handle h, Out* out, Read read) const;
    zkResult deviceOf(Handle device, Device*& out) const;
    zkResult driverOf(Handle driver, Device*& device) const;
    // A value changed through the library: counters, then the owning device reacts; an error
    // code when the device cannot (the caller puts the value back).
    zkResult valueChanged(Handle h);
    // Stores a written value; a change its device cannot follow is put back whole.
    zkResult storeValue(Handle h, PropertyData value);
    void putBack(Handle h, PropertyData before);
    void buildOptions();
    // The acquisition of an open driver, taken under the read lock and used without it.
    zkResult acquisitionOf(Handle driver, std::shared_ptr<DeviceAcquisition>& engine) const;
    // Writes all values of a property as a caller's write does (write rights, limits, the
    // device's consent, then its reaction). The write lock is held.
    zkResult writeValues(Handle h, const std::vector<std::string>& values);
    // Parses a settings document written for the device's family and applies it through
    // writeValues; `report` says why it was refused, or what it left out. The write lock is
    // held.
    zkResult applySettingsDocument(const Device& device, const std::string& content,
                                   MissingProperties missing, std::string& report);
    // Loads the stored setting that the device's "LoadSettings" asks for, if there is one;
    // what the files tried had to say becomes the thread's last settings message. The write
    // lock is held.
    void loadStartupSetting(Device& device);
    // Unplugs (or plugs in again) the device with this serial; the acquisition follows once
    // the lock is released, through `afterUnlock`.
    zkResult setPresent(const std::string& serial, bool present,
                        std::vector<std::function<void()>>& afterUnlock);
    // Asks every driver for its devices and appends those whose serial is new; returns how
    // many were added.
    int discoverDevices(Driver::Scan scan);
    // Appends the devices found whose serial is new, in the order of their serials.
    int addFoundDevices(FoundDevices& found);
    zkResult addFoundDevice(FoundDevice& found, Handle* device);
    void reportDescriptionError(const std::string& message, bool toStderr);

    mutable std::shared_mutex mutex_;
    int initCount_ = 0;
    std::unique_ptr<ComponentStore> store_;
    std::vector<NamedDriver> drivers_;
    std::vector<std::unique_ptr<Device>> devices_;
    std::vector<Device*> deviceBySegment_;
    Handle deviceList_ = -1;
    Handle descriptionErrors_ = -1;
};

} // namespace zkdm
