// The library's state behind the C interface: the component store, the device registry and
// the reference count of DMR_Init / closeLibrary, all guarded by one reader/writer lock. The
// calls are spread over files by job: devices and writes (Library.cpp), getters
// (LibraryReaders.cpp), acquisition (LibraryAcquisition.cpp) and settings
// (LibrarySettings.cpp).
#pragma once

#include "DeviceRegistry.h"
#include "ValueWriter.h"
#include "core/driver/StoreAccess.h"
#include "core/store/ComponentStore.h"

#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

namespace zkdm {

enum class MissingProperties;

class Library final : public StoreAccess {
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

    // What the open devices' drivers publish through (LibraryAcquisition.cpp).
    void read(const std::function<void(const ComponentStore&)>& read) const override;
    void update(const std::function<void(ComponentStore&)>& update) override;

    zkResult addDevice(const char* descriptionXml, Handle* device);

private:
    Library() = default;

    // Both answer DEV_LIBRARY_NOT_INITIALISED before DMR_Init. The component a caller's handle
    // names; `h` becomes its handle in the store.
    const Component* component(Handle& h, zkResult& error) const;
    const PropertyData* property(Handle h, zkResult& error) const;
    // The frame of the getters: a null `out` is refused; under the read lock, `read` fills
    // `*out` and answers the result. readComponent's `read` gets the component's store handle,
    // the component and `*out`; readProperty's the property and `*out` (LibraryReaders.cpp).
    template <typename Out, typename Read>
    zkResult readComponent(Handle h, Out* out, Read read) const;
    template <typename Out, typename Read>
    zkResult readProperty(Handle h, Out* out, Read read) const;
    zkResult deviceOf(Handle device, Device*& out) const;
    zkResult driverOf(Handle driver, Device*& device) const;
    // Every write goes through it; the write lock is held and the library initialised.
    ValueWriter writer();
    // The acquisition of an open driver, taken under the read lock and used without it.
    zkResult acquisitionOf(Handle driver, std::shared_ptr<DeviceAcquisition>& engine) const;
    // Parses a settings document written for the device's family and applies it through the
    // writer; `report` says why it was refused, or what it left out. The write lock is held.
    zkResult applySettingsDocument(const Device& device, const std::string& content,
                                   MissingProperties missing, std::string& report);
    // Loads the stored setting that the device's "LoadSettings" asks for, if there is one;
    // what the files tried had to say becomes the thread's last settings message. The write
    // lock is held.
    void loadStartupSetting(Device& device);

    mutable std::shared_mutex mutex_;
    int initCount_ = 0;
    // The number of the last opening of a device, over every library session.
    std::uint16_t openingCount_ = 0;
    // While initialised; the devices go before the store they publish into.
    std::unique_ptr<ComponentStore> store_;
    std::unique_ptr<DeviceRegistry> devices_;
};

} // namespace zkdm
