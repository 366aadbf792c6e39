// Fuzz target: a device description handed to the library. A description it accepts must
// give a device that opens, whose whole tree reads without fault, whose writable values can
// be written back as read, and whose methods can be called.
#include "FuzzSupport.h"
#include "zkDeviceManagerTest.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Writes value 0 back as it reads (rules run on every write) and calls every method once.
void exercise(zkHandle list) {
    zkfuzz::forEachComponent(list, [](zkHandle h, int32_t type) {
        int32_t flags = 0;
        getFlags(h, &flags);
        if (type == ZK_CT_METHOD) {
            int32_t result = 0;
            callMethod(h, "1 2", " ", &result);
        } else if ((type & ZK_CT_PROPERTY) != 0 && type != ZK_CT_PROP_PTR &&
                   (flags & ZK_CF_WRITE) != 0) {
            int32_t count = 0;
            if (getValueCount(h, &count) == ZK_OK && count > 0) {
                writeString(h, zkfuzz::valueText(h, 0).c_str(), 0);
            }
        }
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool isolated = (zkfuzz::isolateFromEnvironment(false), true);
    (void)isolated;
    // The interface takes a zero-terminated text: a NUL inside the input ends it there.
    const std::string description(reinterpret_cast<const char*>(data), size);

    zkHandle devices = ZK_INVALID_HANDLE;
    if (DMR_Init(&devices) != ZK_OK) {
        zkfuzz::fail("DMR_Init failed");
    }
    zkHandle device = ZK_INVALID_HANDLE;
    const zkResult added = zkTestAddDevice(description.c_str(), &device);
    if (added == ZK_OK) {
        zkfuzz::readTree(device);
        zkHandle driver = ZK_INVALID_HANDLE;
        if (openDevice(device, &driver) == ZK_OK) {
            zkfuzz::readTree(driver);
            for (int32_t type = ZK_DLT_SETTING; type <= ZK_DLT_SYSTEM_SETTINGS; ++type) {
                zkHandle list = ZK_INVALID_HANDLE;
                findDriverList(driver, nullptr, type, 0, &list);
            }
            exercise(driver);
            zkfuzz::readTree(driver);
            closeDevice(driver, device);
        }
    } else if (added != DEV_DESCRIPTION_INVALID) {
        zkfuzz::fail("a refused description answered another code than DEV_DESCRIPTION_INVALID");
    }
    closeLibrary();
    return 0;
}
