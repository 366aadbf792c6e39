/*
 * zkDeviceManager: the device-manager library.
 *
 * Plain C interface over a tree of components (lists, properties, methods) that every
 * device publishes, plus image acquisition and settings storage. Every operation returns a
 * signed 32-bit error code: 0 (or, where stated, a non-negative value) on success, one of
 * the negative zkErrorCode values on failure. All handles are signed 32-bit integers;
 * -1 is the invalid handle and 0 the root list that holds every other list.
 *
 * Text results come back in caller buffers with an in/out size: when the buffer is too
 * small the call answers PH_INPUT_BUFFER_TOO_SMALL and writes the size it needs (including
 * the terminating zero) into the size argument.
 *
 * All operations may be called from several threads at once.
 */
#ifndef ZK_DEVICE_MANAGER_H
#define ZK_DEVICE_MANAGER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(ZKDM_BUILDING_LIBRARY)
#define ZKDM_API __attribute__((visibility("default")))
#else
#define ZKDM_API
#endif

/* A component, device, driver (open device) or list handle. */
typedef int32_t zkHandle;
/* The result of every operation. */
typedef int32_t zkResult;

enum { ZK_INVALID_HANDLE = -1, ZK_ROOT_LIST = 0 };

/* Type word of a component. */
enum zkComponentType {
    ZK_CT_PROPERTY = 0x00010000,
    ZK_CT_PROP_INT = 0x00010001,
    ZK_CT_PROP_FLOAT = 0x00010002,
    ZK_CT_PROP_PTR = 0x00010003,
    ZK_CT_PROP_STRING = 0x00010004,
    ZK_CT_PROP_INT64 = 0x00010005,
    ZK_CT_LIST = 0x00020000,
    ZK_CT_METHOD = 0x00040000
};

/* Flag word of a component. */
enum zkComponentFlags {
    ZK_CF_READ = 0x1,
    ZK_CF_WRITE = 0x2,
    ZK_CF_FIXED_SIZE = 0x4,
    ZK_CF_HIDDEN = 0x10,
    ZK_CF_SHOULD_BE_DISPLAYED_AS_LIST = 0x40,
    ZK_CF_ALLOW_VALUE_COMBINATIONS = 0x80
};

/* Value indexes of a property's constants. */
enum zkConstantIndex { ZK_VAL_MAX = -1, ZK_VAL_MIN = -2, ZK_VAL_STEP = -3 };

/* Kinds of getStringParameter. */
enum zkStringParameter {
    ZK_SP_NAME = 0,
    ZK_SP_DOC = 1,
    ZK_SP_LIST_CONTENT = 2,
    ZK_SP_VALUE = 3,
    ZK_SP_FORMAT = 4,
    ZK_SP_METHOD_SIGNATURE = 5
};

/* checkHandle modes. */
enum zkCheckMode {
    ZK_CHECK_CONSTRUCTION = 1, /* the handle is well-formed */
    ZK_CHECK_EXISTENCE = 2     /* the handle names an existing component */
};

/* findComponent modes. */
enum zkSearchMode {
    ZK_SEARCH_BELOW = 0,     /* depth-limited search below the base; -1 and 0 when absent */
    ZK_SEARCH_BIND_LIST = 12 /* a path of sub-lists; a missing path is an error */
};

/* findDevice mode. */
enum zkDeviceSearchMode { ZK_DEVICE_BY_SERIAL = 1 };

/* findDriverList types. */
enum zkDriverListType {
    ZK_DLT_SETTING = 0,
    ZK_DLT_REQUEST = 1,
    ZK_DLT_REQUEST_CONTROL = 2,
    ZK_DLT_INFO = 3,
    ZK_DLT_STATISTICS = 4,
    ZK_DLT_SYSTEM_SETTINGS = 5
};

/* Settings flags and scopes of loadSettings / saveSettings: ZK_SF_PROPERTIES | ZK_SF_FILE
 * (0x600) with ZK_SCOPE_FILE names a file by path; ZK_SF_PROPERTIES | ZK_SF_STORED_SETTING
 * (0x401) with ZK_SCOPE_USER names the stored setting of a device serial. Other combinations
 * answer DEV_INVALID_PARAMETER. A load checks the whole file before it changes anything and
 * answers PH_INVALID_FILE_CONTENT for a file that is malformed, incomplete, of another
 * device family, or holds values the device refuses; the device then keeps every value, and
 * getLastSettingsError says why. A file sets values, never how many a property holds: a
 * property of a fixed count (ZK_CF_FIXED_SIZE), or one of a single value that is not shown as
 * a list (ZK_CF_SHOULD_BE_DISPLAYED_AS_LIST), needs exactly as many values in the file. A family
 * default applies to every device of the family: properties the device does not have are left out
 * (getLastSettingsError names them), a value the device refuses fails the load as a whole. Any
 * other file must name only properties the device has.
 *
 * A save writes a regular file and nothing else. At a path (ZK_SF_FILE) it makes a new file
 * (mode 0644) where nothing is; a regular file there is replaced in one step (a reader sees
 * the old settings or the new, never a part) by one with the same permission bits, owner and
 * group. A symbolic link is written through: the regular file it leads to gets the settings,
 * and the link stays. DEV_FILE_TARGET_REFUSED, with nothing written, for a directory, device,
 * named pipe or socket, a link to one of them or to nothing, a file of more than one name (a
 * hard link: replacing it would part it from its other names, writing into it would change
 * them all), and a file whose owner the process cannot give the new file. The stored settings
 * (ZK_SF_STORED_SETTING, the family defaults) are files the library keeps in its directory and
 * replaces whatever is there. No save writes a document larger than a load reads (64 MiB):
 * PH_CANT_SERIALIZE_DATA, and nothing is written. */
enum zkSettingsFlags {
    ZK_SF_STORED_SETTING = 0x001, /* name is a device serial naming a stored setting */
    ZK_SF_FILE = 0x200,           /* name is a file path */
    ZK_SF_PROPERTIES = 0x400      /* properties of the setting lists */
};
enum zkSettingsScope { ZK_SCOPE_FILE = 0, ZK_SCOPE_USER = 1 };

/* Pixel formats of an ImageBuffer. */
enum zkPixelFormat {
    ZK_PF_RAW = 0,
    ZK_PF_MONO8 = 1,
    ZK_PF_MONO16 = 2,
    ZK_PF_RGBX888_PACKED = 3,
    ZK_PF_YUV422_PACKED = 4,
    ZK_PF_RGB888_PLANAR = 5,
    ZK_PF_MONO10 = 6,
    ZK_PF_MONO12 = 7,
    ZK_PF_MONO14 = 8,
    ZK_PF_RGB888_PACKED = 9, /* R, G, B: 3 bytes per pixel, as GenICam cameras send RGB8 */
    ZK_PF_YUV422_PLANAR = 12
};

/* Error codes. */
enum zkErrorCode {
    ZK_OK = 0,
    /* component handling */
    PH_NOT_A_LIST = -2000,
    PH_NOT_A_PROPERTY = -2001,
    PH_NOT_A_METHOD = -2002,
    PH_NO_READ_RIGHTS = -2003,
    PH_NO_WRITE_RIGHTS = -2004,
    PH_NO_MODIFY_SIZE_RIGHTS = -2005,
    PH_INCOMPATIBLE_COMPONENTS = -2006,
    PH_NO_USER_ALLOCATED_MEMORY = -2007,
    PH_UNSUPPORTED_PARAMETER = -2008,
    PH_SIZE_MISMATCH = -2009,
    PH_IMPLEMENTATION_MISSING = -2010,
    PH_INVALID_VALUE = -2012,
    PH_TRANSLATION_TABLE_CORRUPTED = -2013,
    PH_VALUE_INDEX_OUT_OF_BOUNDS = -2014,
    PH_TRANSLATION_TABLE_NOT_DEFINED = -2015,
    PH_INVALID_VALUE_TYPE = -2016,
    PH_VALUE_TOO_LARGE = -2017,
    PH_VALUE_TOO_SMALL = -2018,
    PH_COMPONENT_NOT_FOUND = -2019,
    PH_INVALID_LIST_ID = -2020,
    PH_COMPONENT_ID_INVALID = -2021,
    PH_LIST_ENTRY_OCCUPIED = -2022,
    PH_CANT_ACCESS_DATA = -2025,
    PH_METHOD_PTR_INVALID = -2026,
    PH_INVALID_PARAMETER_LIST = -2027,
    PH_INVALID_INPUT_PARAMETER = -2029,
    PH_INPUT_BUFFER_TOO_SMALL = -2031,
    PH_WRONG_PARAM_COUNT = -2032,
    PH_UNSUPPORTED_OPERATION = -2033,
    PH_CANT_SERIALIZE_DATA = -2034,
    PH_INVALID_FILE_CONTENT = -2035,
    PH_CANT_ALLOCATE_NEW_LIST = -2036,
    PH_CANT_REGISTER_COMPONENT = -2037,
    PH_VALIDATION_FAILED = -2038,
    /* devices and acquisition */
    DEV_UNKNOWN_ERROR = -2100,
    DEV_HANDLE_INVALID = -2101,
    DEV_INVALID_PARAMETER = -2102,
    DEV_NOT_FOUND = -2103,
    DEV_NOT_OPEN = -2104,
    DEV_NOT_PRESENT = -2105,
    DEV_INVALID_REQUEST_NUMBER = -2106,
    DEV_REQUEST_NOT_LOCKED = -2107,
    DEV_NO_FREE_REQUEST = -2108,
    DEV_WAIT_TIMEOUT = -2109,
    DEV_INVALID_REQUEST_CONTROL = -2110,
    DEV_LIST_NOT_FOUND = -2111,
    DEV_LIBRARY_NOT_INITIALISED = -2112,
    DEV_SETTING_NOT_FOUND = -2113,
    DEV_FILE_ACCESS_FAILED = -2114,
    DEV_DESCRIPTION_INVALID = -2115,
    DEV_OPERATION_NOT_SUPPORTED = -2116,
    DEV_IMAGE_BUFFER_INVALID = -2117,
    DEV_REQUEST_BUSY = -2118,
    DEV_INIT_FAILED = -2120,
    DEV_INTERNAL_ERROR = -2124,
    DEV_OUT_OF_MEMORY = -2140,
    DEV_ACQUISITION_ABORTED = -2141,
    DEV_DEVICE_REMOVED = -2142,
    DEV_FILE_TARGET_REFUSED = -2143 /* saveSettings: the path names nothing it may replace */
};

/* One channel of an ImageBuffer: 8204 bytes. */
typedef struct ChannelData {
    int32_t channelOffset; /* bytes from the data pointer to the channel's first pixel */
    int32_t linePitch;     /* bytes from one line to the next */
    int32_t pixelPitch;    /* bytes from one pixel to the next */
    char channelDesc[8192];
} ChannelData;

/* The library's image record; filled by getRequestImageBuffer, read by the caller. */
typedef struct ImageBuffer {
    int32_t bytesPerPixel;
    int32_t height;
    int32_t width;
    int32_t pixelFormat; /* zkPixelFormat */
    uint32_t size;       /* bytes behind data */
    int32_t reserved0;
    void* data; /* NULL when there is no image */
    int32_t channelCount;
    int32_t reserved1;
    ChannelData* channels;
} ImageBuffer;

/* Copies a library text of `size` bytes (terminating zero included) into memory that the
 * caller later releases with free(). */
typedef char* (*zkStringCopyFn)(const char* text, size_t size);

/* Library and devices.
 *
 * openDevice answers the driver handle of the device's opening, and every opening has a new
 * one (queryDriverHandle answers that of the current opening, -1 while the device is
 * closed). The driver handle is what the driver operations take (findDriverList, acquisition,
 * settings), and in the component operations it stands for the root list of the open
 * device's driver tree, as which walks and searches also find it. Once its opening is closed
 * the handle is refused everywhere: DEV_NOT_OPEN while the device stays closed,
 * DEV_HANDLE_INVALID once it is open again, PH_COMPONENT_ID_INVALID as a component. (Only
 * after 65536 further openings may a number come round again.) Request numbers are the
 * indexes 0 to the request count - 1, which each opening numbers anew; they name a request
 * together with the driver handle of their opening only, so that a request number taken
 * before a close reaches no request of a later opening. Handles of the components inside the
 * driver tree stay the same from one opening to the next. */
ZKDM_API zkResult DMR_Init(zkHandle* deviceList);
ZKDM_API zkResult closeLibrary(void);
ZKDM_API zkResult getDeviceCount(uint32_t* count);
ZKDM_API zkResult findDevice(zkHandle* device, int32_t mode, const char* pattern, uint32_t index,
                             char wildcard);
ZKDM_API zkResult openDevice(zkHandle device, zkHandle* driver);
ZKDM_API zkResult queryDriverHandle(zkHandle device, zkHandle* driver);
ZKDM_API zkResult closeDevice(zkHandle driver, zkHandle device);
ZKDM_API zkResult findDriverList(zkHandle driver, const char* name, int32_t listType,
                                 int32_t reserved, zkHandle* list);

/* Components */
ZKDM_API zkResult checkHandle(zkHandle handle, int32_t mode);
ZKDM_API zkResult getType(zkHandle handle, int32_t* type);
ZKDM_API zkResult getFlags(zkHandle handle, int32_t* flags);
ZKDM_API zkResult getChangedCounter(zkHandle handle, int32_t* counter);
ZKDM_API zkResult getAttributeChangedCounter(zkHandle handle, int32_t* counter);
ZKDM_API zkResult getStringParameter(zkHandle handle, int32_t kind, char** text,
                                     zkStringCopyFn copy, int32_t argument, int32_t index);
ZKDM_API zkResult findComponent(zkHandle base, const char* name, zkHandle* found, int32_t mode,
                                int32_t maxDepth);
ZKDM_API zkResult getFirstChild(zkHandle list, zkHandle* child);
ZKDM_API zkResult getNextSibling(zkHandle handle, zkHandle* next);
ZKDM_API zkResult getListSize(zkHandle list, uint32_t* size);
ZKDM_API zkResult isDefault(zkHandle handle, int32_t* isDefault);
ZKDM_API zkResult restoreDefault(zkHandle handle);

/* Property values */
ZKDM_API zkResult getValueCount(zkHandle property, int32_t* count);
ZKDM_API zkResult getDictionarySize(zkHandle property, int32_t* count);
ZKDM_API zkResult isConstantDefined(zkHandle property, int32_t which, int32_t* defined);
ZKDM_API zkResult readInt(zkHandle property, int32_t* value, int32_t index);
ZKDM_API zkResult readDouble(zkHandle property, double* value, int32_t index);
ZKDM_API zkResult readString(zkHandle property, char* buffer, size_t* size, const char* format,
                             int32_t index);
ZKDM_API zkResult readStringArray(zkHandle property, char* buffer, size_t* size, const char* format,
                                  const char* delimiter, int32_t first, int32_t last, int32_t mode);
ZKDM_API zkResult writeString(zkHandle property, const char* text, int32_t index);
ZKDM_API zkResult getIntDictionary(zkHandle property, char** texts, size_t bufferSize,
                                   int32_t* values, int32_t count);
ZKDM_API zkResult getDoubleDictionary(zkHandle property, char** texts, size_t bufferSize,
                                      double* values, int32_t count);
ZKDM_API zkResult getInt64Dictionary(zkHandle property, char** texts, size_t bufferSize,
                                     int64_t* values, int32_t count);
ZKDM_API zkResult callMethod(zkHandle method, const char* parameters, const char* delimiters,
                             int32_t* result);

/* Acquisition. requestImage answers the number of the request it queued (>= 0), or a
 * negative code: DEV_NO_FREE_REQUEST when every request is in use, DEV_INVALID_REQUEST_CONTROL
 * for an id that names no image request control of the device (0 = "Base"). waitForResult
 * waits up to timeout_ms (without limit when negative) and answers DEV_WAIT_TIMEOUT when no
 * request finished in time, DEV_NOT_OPEN when the device is closed meanwhile; a request it
 * hands out stays the caller's until unlockRequest. A
 * request's "Result" is 0 for an image, positive when it came back without one (aborted by
 * resetRequestQueue), negative when it failed. getRequestImageBuffer fills a record made by
 * createImageBuffer to point into the request's own memory, valid while the request is
 * locked; a request the driver holds (queued or being filled) answers DEV_REQUEST_BUSY,
 * because its memory may change under the reader. closeDevice never frees that memory
 * under a record: the record's image stays readable until the record is released or filled
 * again. Records are released by the operation matching the one that made them. */
ZKDM_API zkResult requestImage(zkHandle driver, int32_t requestControl, int32_t reserved);
ZKDM_API zkResult waitForResult(zkHandle driver, int32_t timeout_ms, int32_t reserved,
                                int32_t* requestNr);
ZKDM_API zkResult unlockRequest(zkHandle driver, int32_t requestNr);
ZKDM_API zkResult resetRequestQueue(zkHandle driver, int32_t reserved0, int32_t reserved1);
ZKDM_API zkResult getRequestImageBuffer(zkHandle driver, int32_t requestNr, ImageBuffer** slot);
ZKDM_API zkResult createImageBuffer(ImageBuffer** slot, int32_t channelCount);
ZKDM_API zkResult releaseImageBuffer(ImageBuffer** slot);
ZKDM_API zkResult createImageBufferWithMemory(ImageBuffer** slot, int32_t pixelFormat,
                                              int32_t width, int32_t height);
ZKDM_API zkResult releaseImageBufferWithMemory(ImageBuffer** slot);

/* Settings */
ZKDM_API zkResult loadSettings(zkHandle driver, const char* name, int32_t flags, int32_t scope);
ZKDM_API zkResult saveSettings(zkHandle driver, const char* name, int32_t flags, int32_t scope);
ZKDM_API zkResult loadFamilyDefaultSettings(zkHandle driver, int32_t scope);
ZKDM_API zkResult saveFamilyDefaultSettings(zkHandle driver, int32_t scope);

/* Error codes */
ZKDM_API const char* errorCodeToString(int32_t code);

/* What the calling thread's last settings operation (loadSettings, saveSettings,
 * loadFamilyDefaultSettings, saveFamilyDefaultSettings, or the stored setting openDevice
 * loads) had to say, as one line of text per file: why it refused a file, naming the line
 * and property where there is one and what was wrong ("/home/u/a.xml: line 12:
 * Base/Camera/Width: '100000' is above the maximum 1280 (PH_VALUE_TOO_LARGE)"), or, after a
 * family default that was applied, which of its properties the device does not have and so
 * left out. Empty after an operation with nothing to say. Each thread has its own text, so
 * other threads' settings operations never change it. The text comes back in `buffer` with
 * the in/out size of every text result (PH_INPUT_BUFFER_TOO_SMALL with the size needed). */
ZKDM_API zkResult getLastSettingsError(char* buffer, size_t* size);

#ifdef __cplusplus
} /* extern "C" */
#endif

#if defined(__cplusplus)
static_assert(sizeof(ChannelData) == 8204, "channel descriptor layout");
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(offsetof(ImageBuffer, height) == 4, "ImageBuffer layout");
static_assert(offsetof(ImageBuffer, width) == 8, "ImageBuffer layout");
static_assert(offsetof(ImageBuffer, pixelFormat) == 12, "ImageBuffer layout");
static_assert(offsetof(ImageBuffer, data) == 24, "ImageBuffer layout");
static_assert(offsetof(ImageBuffer, channels) == 40, "ImageBuffer layout");
#endif
#else
_Static_assert(sizeof(ChannelData) == 8204, "channel descriptor layout");
#endif

#endif /* ZK_DEVICE_MANAGER_H */
