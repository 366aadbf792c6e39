/*
 * zkDeviceManager test support: per-operation call counters and failure injection, so that
 * callers can prove the exact sequence of library calls they make and reach every error
 * path without a second, fake library. Not for production use.
 */
#ifndef ZK_DEVICE_MANAGER_TEST_H
#define ZK_DEVICE_MANAGER_TEST_H

#include "zkDeviceManager.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One entry per operation of zkDeviceManager.h, in the header's order. */
typedef enum zkOperation {
    ZK_OP_DMR_Init,
    ZK_OP_closeLibrary,
    ZK_OP_getDeviceCount,
    ZK_OP_findDevice,
    ZK_OP_openDevice,
    ZK_OP_queryDriverHandle,
    ZK_OP_closeDevice,
    ZK_OP_findDriverList,
    ZK_OP_checkHandle,
    ZK_OP_getType,
    ZK_OP_getFlags,
    ZK_OP_getChangedCounter,
    ZK_OP_getAttributeChangedCounter,
    ZK_OP_getStringParameter,
    ZK_OP_findComponent,
    ZK_OP_getFirstChild,
    ZK_OP_getNextSibling,
    ZK_OP_getListSize,
    ZK_OP_isDefault,
    ZK_OP_restoreDefault,
    ZK_OP_getValueCount,
    ZK_OP_getDictionarySize,
    ZK_OP_isConstantDefined,
    ZK_OP_readInt,
    ZK_OP_readDouble,
    ZK_OP_readString,
    ZK_OP_readStringArray,
    ZK_OP_writeString,
    ZK_OP_getIntDictionary,
    ZK_OP_getDoubleDictionary,
    ZK_OP_getInt64Dictionary,
    ZK_OP_callMethod,
    ZK_OP_requestImage,
    ZK_OP_waitForResult,
    ZK_OP_unlockRequest,
    ZK_OP_resetRequestQueue,
    ZK_OP_getRequestImageBuffer,
    ZK_OP_createImageBuffer,
    ZK_OP_releaseImageBuffer,
    ZK_OP_createImageBufferWithMemory,
    ZK_OP_releaseImageBufferWithMemory,
    ZK_OP_loadSettings,
    ZK_OP_saveSettings,
    ZK_OP_loadFamilyDefaultSettings,
    ZK_OP_saveFamilyDefaultSettings,
    ZK_OP_errorCodeToString,
    ZK_OP_getLastSettingsError,
    ZK_OP_COUNT
} zkOperation;

/* Name of an operation as written in zkDeviceManager.h; NULL for an unknown value. */
ZKDM_API const char* zkTestOperationName(zkOperation op);

/* Calls of op since the last zkTestReset (failed and injected calls included). */
ZKDM_API uint64_t zkTestCallCount(zkOperation op);

/* The n-th call of op from now on (n >= 1) does nothing and returns code instead. Several
 * failures may be armed at once, also for the same operation. errorCodeToString is counted
 * but cannot be made to fail (it returns text, not a code). */
ZKDM_API void zkTestFailCall(zkOperation op, uint64_t n, zkResult code);

/* Clears all counters and armed failures. */
ZKDM_API void zkTestReset(void);

/* Adds a device described by descriptionXml (the format of descriptions/FORMAT.md) to the
 * device list of the initialised library, as the last entry; the device list's change
 * counter moves. Answers DEV_DESCRIPTION_INVALID for a description that is refused (the
 * reason is appended to "voZeviri/DescriptionErrors") and DEV_LIBRARY_NOT_INITIALISED
 * before DMR_Init. Not counted as an operation. */
ZKDM_API zkResult zkTestAddDevice(const char* descriptionXml, zkHandle* device);

/* The name of the driver in row index of the library's table of drivers: the built-in drivers
 * ("virtual" first), then those tests added; NULL past the end of the table. */
ZKDM_API const char* zkTestDriverName(uint32_t index);

/* Adds a driver named "listed" to the table of drivers, after the others, from the next
 * DMR_Init on: it lists one device for each of the count serials (product "ListedDevice",
 * family "Listed"), which open to an empty driver tree and take no image requests. Answers
 * PH_INVALID_INPUT_PARAMETER when serials, or one of them, is NULL. */
ZKDM_API zkResult zkTestAddListedDriver(const char* const* serials, uint32_t count);

/* Removes the drivers tests added, from the next DMR_Init on. */
ZKDM_API void zkTestRemoveTestDrivers(void);

#ifdef __cplusplus
}
#endif

#endif /* ZK_DEVICE_MANAGER_TEST_H */
