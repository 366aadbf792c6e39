// The exported C functions: each counts its call (test support), may fail by injection,
// and hands over to the library without letting a C++ exception cross the C boundary.
#include "ImageBufferRegistry.h"
#include "Library.h"
#include "TestSupport.h"

#include <new>

namespace {

using zkdm::ImageBufferRegistry;
using zkdm::Library;

// Every exported function goes through this wrapper. The lambda captures the caller's arguments by
// reference, which holds because body runs to its end before guarded returns.
template <typename F> zkResult guarded(zkOperation op, F&& body) noexcept {
    // When test support hands back a result, it is returned as is and body never runs, so an
    // injected failure changes nothing in the library.
    if (auto injected = zkdm::test::enter(op)) {
        return *injected;
    }
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return DEV_OUT_OF_MEMORY;
    } catch (...) {
        return DEV_INTERNAL_ERROR;
    }
}

// Called inside each lambda, so reaching the singleton also happens within guarded's try block.
Library& lib() {
    return Library::instance();
}

} // namespace

extern "C" {

// The library hands the device list handle back through deviceList; the other calls below all go
// to the same singleton.
ZKDM_API zkResult DMR_Init(zkHandle* deviceList) {
    return guarded(ZK_OP_DMR_Init, [&] { return lib().init(deviceList); });
}

ZKDM_API zkResult closeLibrary(void) {
    return guarded(ZK_OP_closeLibrary, [&] { return lib().close(); });
}

ZKDM_API zkResult getDeviceCount(uint32_t* count) {
    return guarded(ZK_OP_getDeviceCount, [&] { return lib().deviceCount(count); });
}

// mode, pattern, index and wildcard are passed through unchanged; their meaning is decided by
// Library::findDevice.
ZKDM_API zkResult findDevice(zkHandle* device, int32_t mode, const char* pattern, uint32_t index,
                             char wildcard) {
    return guarded(ZK_OP_findDevice,
                   [&] { return lib().findDevice(device, mode, pattern, index, wildcard); });
}

ZKDM_API zkResult openDevice(zkHandle device, zkHandle* driver) {
    return guarded(ZK_OP_openDevice, [&] { return lib().openDevice(device, driver); });
}

ZKDM_API zkResult queryDriverHandle(zkHandle device, zkHandle* driver) {
    return guarded(ZK_OP_queryDriverHandle,
                   [&] { return lib().queryDriverHandle(device, driver); });
}

// Takes both the driver handle and the device handle, in that order, and forwards them in the same
// order.
ZKDM_API zkResult closeDevice(zkHandle driver, zkHandle device) {
    return guarded(ZK_OP_closeDevice, [&] { return lib().closeDevice(driver, device); });
}

// The reserved argument is dropped here and never reaches the library.
ZKDM_API zkResult findDriverList(zkHandle driver, const char* name, int32_t listType,
                                 int32_t /*reserved*/, zkHandle* list) {
    return guarded(ZK_OP_findDriverList,
                   [&] { return lib().findDriverList(driver, name, listType, list); });
}

ZKDM_API zkResult checkHandle(zkHandle handle, int32_t mode) {
    return guarded(ZK_OP_checkHandle, [&] { return lib().checkHandle(handle, mode); });
}

ZKDM_API zkResult getType(zkHandle handle, int32_t* type) {
    return guarded(ZK_OP_getType, [&] { return lib().type(handle, type); });
}

ZKDM_API zkResult getFlags(zkHandle handle, int32_t* flags) {
    return guarded(ZK_OP_getFlags, [&] { return lib().flags(handle, flags); });
}

ZKDM_API zkResult getChangedCounter(zkHandle handle, int32_t* counter) {
    return guarded(ZK_OP_getChangedCounter, [&] { return lib().changedCounter(handle, counter); });
}

// Answered by Library::attributesChangedCounter, the counter of attribute changes, kept apart from
// the value counter that getChangedCounter reads.
ZKDM_API zkResult getAttributeChangedCounter(zkHandle handle, int32_t* counter) {
    return guarded(ZK_OP_getAttributeChangedCounter,
                   [&] { return lib().attributesChangedCounter(handle, counter); });
}

// copy is the caller's function for handing text back; it is passed on with kind, argument and
// index.
ZKDM_API zkResult getStringParameter(zkHandle handle, int32_t kind, char** text,
                                     zkStringCopyFn copy, int32_t argument, int32_t index) {
    return guarded(ZK_OP_getStringParameter, [&] {
        return lib().stringParameter(handle, kind, text, copy, argument, index);
    });
}

ZKDM_API zkResult findComponent(zkHandle base, const char* name, zkHandle* found, int32_t mode,
                                int32_t maxDepth) {
    return guarded(ZK_OP_findComponent,
                   [&] { return lib().findComponent(base, name, found, mode, maxDepth); });
}

ZKDM_API zkResult getFirstChild(zkHandle list, zkHandle* child) {
    return guarded(ZK_OP_getFirstChild, [&] { return lib().firstChild(list, child); });
}

ZKDM_API zkResult getNextSibling(zkHandle handle, zkHandle* next) {
    return guarded(ZK_OP_getNextSibling, [&] { return lib().nextSibling(handle, next); });
}

ZKDM_API zkResult getListSize(zkHandle list, uint32_t* size) {
    return guarded(ZK_OP_getListSize, [&] { return lib().listSize(list, size); });
}

ZKDM_API zkResult isDefault(zkHandle handle, int32_t* isDefault) {
    return guarded(ZK_OP_isDefault, [&] { return lib().isDefault(handle, isDefault); });
}

ZKDM_API zkResult restoreDefault(zkHandle handle) {
    return guarded(ZK_OP_restoreDefault, [&] { return lib().restoreDefault(handle); });
}

ZKDM_API zkResult getValueCount(zkHandle property, int32_t* count) {
    return guarded(ZK_OP_getValueCount, [&] { return lib().valueCount(property, count); });
}

ZKDM_API zkResult getDictionarySize(zkHandle property, int32_t* count) {
    return guarded(ZK_OP_getDictionarySize, [&] { return lib().dictionarySize(property, count); });
}

ZKDM_API zkResult isConstantDefined(zkHandle property, int32_t which, int32_t* defined) {
    return guarded(ZK_OP_isConstantDefined,
                   [&] { return lib().isConstantDefined(property, which, defined); });
}

ZKDM_API zkResult readInt(zkHandle property, int32_t* value, int32_t index) {
    return guarded(ZK_OP_readInt, [&] { return lib().readInt(property, value, index); });
}

ZKDM_API zkResult readDouble(zkHandle property, double* value, int32_t index) {
    return guarded(ZK_OP_readDouble, [&] { return lib().readDouble(property, value, index); });
}

// size is passed by pointer, so the library can both read the buffer's room and write a size back
// through it.
ZKDM_API zkResult readString(zkHandle property, char* buffer, size_t* size, const char* format,
                             int32_t index) {
    return guarded(ZK_OP_readString,
                   [&] { return lib().readString(property, buffer, size, format, index); });
}

ZKDM_API zkResult readStringArray(zkHandle property, char* buffer, size_t* size, const char* format,
                                  const char* delimiter, int32_t first, int32_t last,
                                  int32_t mode) {
    return guarded(ZK_OP_readStringArray, [&] {
        return lib().readStringArray(property, buffer, size, format, delimiter, first, last, mode);
    });
}

ZKDM_API zkResult writeString(zkHandle property, const char* text, int32_t index) {
    return guarded(ZK_OP_writeString, [&] { return lib().writeString(property, text, index); });
}

// The three dictionary functions share one overloaded Library::dictionary, chosen by the type of
// values: int32_t, double or int64_t.
ZKDM_API zkResult getIntDictionary(zkHandle property, char** texts, size_t bufferSize,
                                   int32_t* values, int32_t count) {
    return guarded(ZK_OP_getIntDictionary,
                   [&] { return lib().dictionary(property, texts, bufferSize, values, count); });
}

ZKDM_API zkResult getDoubleDictionary(zkHandle property, char** texts, size_t bufferSize,
                                      double* values, int32_t count) {
    return guarded(ZK_OP_getDoubleDictionary,
                   [&] { return lib().dictionary(property, texts, bufferSize, values, count); });
}

ZKDM_API zkResult getInt64Dictionary(zkHandle property, char** texts, size_t bufferSize,
                                     int64_t* values, int32_t count) {
    return guarded(ZK_OP_getInt64Dictionary,
                   [&] { return lib().dictionary(property, texts, bufferSize, values, count); });
}

ZKDM_API zkResult callMethod(zkHandle method, const char* parameters, const char* delimiters,
                             int32_t* result) {
    return guarded(ZK_OP_callMethod,
                   [&] { return lib().callMethod(method, parameters, delimiters, result); });
}

// requestControl names the request control list to use; the reserved argument is not forwarded.
ZKDM_API zkResult requestImage(zkHandle driver, int32_t requestControl, int32_t /*reserved*/) {
    return guarded(ZK_OP_requestImage, [&] { return lib().requestImage(driver, requestControl); });
}

// How timeout_ms is read, including negative values, is left to Library::waitForResult; the
// reserved argument is dropped.
ZKDM_API zkResult waitForResult(zkHandle driver, int32_t timeout_ms, int32_t /*reserved*/,
                                int32_t* requestNr) {
    return guarded(ZK_OP_waitForResult,
                   [&] { return lib().waitForResult(driver, timeout_ms, requestNr); });
}

ZKDM_API zkResult unlockRequest(zkHandle driver, int32_t requestNr) {
    return guarded(ZK_OP_unlockRequest, [&] { return lib().unlockRequest(driver, requestNr); });
}

// Both reserved arguments are ignored; only the driver handle reaches the library.
ZKDM_API zkResult resetRequestQueue(zkHandle driver, int32_t /*reserved0*/, int32_t /*reserved1*/) {
    return guarded(ZK_OP_resetRequestQueue, [&] { return lib().resetRequestQueue(driver); });
}

// The buffer record is written through slot by Library::requestImageBuffer.
ZKDM_API zkResult getRequestImageBuffer(zkHandle driver, int32_t requestNr, ImageBuffer** slot) {
    return guarded(ZK_OP_getRequestImageBuffer,
                   [&] { return lib().requestImageBuffer(driver, requestNr, slot); });
}

// Image buffers of the caller's own are handled by the ImageBufferRegistry singleton instead of
// the library object, though they still pass through guarded.
ZKDM_API zkResult createImageBuffer(ImageBuffer** slot, int32_t channelCount) {
    return guarded(ZK_OP_createImageBuffer,
                   [&] { return ImageBufferRegistry::instance().create(slot, channelCount); });
}

// Takes the address of the caller's pointer, so the registry can act on the slot itself.
ZKDM_API zkResult releaseImageBuffer(ImageBuffer** slot) {
    return guarded(ZK_OP_releaseImageBuffer,
                   [&] { return ImageBufferRegistry::instance().release(slot); });
}

// Pixel format, width and height are passed to the registry unchecked here.
ZKDM_API zkResult createImageBufferWithMemory(ImageBuffer** slot, int32_t pixelFormat,
                                              int32_t width, int32_t height) {
    return guarded(ZK_OP_createImageBufferWithMemory, [&] {
        return ImageBufferRegistry::instance().createWithMemory(slot, pixelFormat, width, height);
    });
}

// The counterpart of createImageBufferWithMemory; it goes to the registry's separate
// releaseWithMemory path.
ZKDM_API zkResult releaseImageBufferWithMemory(ImageBuffer** slot) {
    return guarded(ZK_OP_releaseImageBufferWithMemory,
                   [&] { return ImageBufferRegistry::instance().releaseWithMemory(slot); });
}

// flags and scope are forwarded unchanged; the save, family default and last-error calls below
// follow the same pattern.
ZKDM_API zkResult loadSettings(zkHandle driver, const char* name, int32_t flags, int32_t scope) {
    return guarded(ZK_OP_loadSettings,
                   [&] { return lib().loadSettings(driver, name, flags, scope); });
}

ZKDM_API zkResult saveSettings(zkHandle driver, const char* name, int32_t flags, int32_t scope) {
    return guarded(ZK_OP_saveSettings,
                   [&] { return lib().saveSettings(driver, name, flags, scope); });
}

ZKDM_API zkResult loadFamilyDefaultSettings(zkHandle driver, int32_t scope) {
    return guarded(ZK_OP_loadFamilyDefaultSettings,
                   [&] { return lib().loadFamilyDefault(driver, scope); });
}

ZKDM_API zkResult saveFamilyDefaultSettings(zkHandle driver, int32_t scope) {
    return guarded(ZK_OP_saveFamilyDefaultSettings,
                   [&] { return lib().saveFamilyDefault(driver, scope); });
}

// buffer and size follow the same pointer convention as readString: size is passed by address so
// the library can read and write it.
ZKDM_API zkResult getLastSettingsError(char* buffer, size_t* size) {
    return guarded(ZK_OP_getLastSettingsError,
                   [&] { return lib().lastSettingsError(buffer, size); });
}

} // extern "C"
