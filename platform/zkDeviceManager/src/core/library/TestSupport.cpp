/*
 * Counts every call to each C interface operation and lets a test make a chosen future call of one
 * operation fail with a given code. enter is the hook: it counts the call and answers the armed
 * code when that call number was armed. Armed failures live in a mutex-guarded list. An atomic
 * count mirrors the list's size, so enter skips the mutex when nothing is armed. The remaining C
 * functions name operations, read counts, arm failures, reset all state, add devices from
 * description XML, and list or remove test drivers.
 */
#include "TestSupport.h"

#include "Library.h"
#include "core/driver/DriverTable.h"

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

namespace zkdm::test {
namespace {

// call is an absolute call number for op, counted from the last reset, not an offset.
struct ArmedFailure {
    zkOperation op;
    std::uint64_t call;
    zkResult code;
};

std::array<std::atomic<std::uint64_t>, ZK_OP_COUNT> g_calls{};
// Mirrors the size of g_armed and is read without the mutex. It changes only while g_armedMutex is
// held.
std::atomic<int> g_armedCount{0};
std::mutex g_armedMutex;
std::vector<ArmedFailure> g_armed;

// Indexed by zkOperation in zkTestOperationName, so entry i names operation i and the order must
// follow the enum.
constexpr const char* kNames[ZK_OP_COUNT] = {"DMR_Init",
                                             "closeLibrary",
                                             "getDeviceCount",
                                             "findDevice",
                                             "openDevice",
                                             "queryDriverHandle",
                                             "closeDevice",
                                             "findDriverList",
                                             "checkHandle",
                                             "getType",
                                             "getFlags",
                                             "getChangedCounter",
                                             "getAttributeChangedCounter",
                                             "getStringParameter",
                                             "findComponent",
                                             "getFirstChild",
                                             "getNextSibling",
                                             "getListSize",
                                             "isDefault",
                                             "restoreDefault",
                                             "getValueCount",
                                             "getDictionarySize",
                                             "isConstantDefined",
                                             "readInt",
                                             "readDouble",
                                             "readString",
                                             "readStringArray",
                                             "writeString",
                                             "getIntDictionary",
                                             "getDoubleDictionary",
                                             "getInt64Dictionary",
                                             "callMethod",
                                             "requestImage",
                                             "waitForResult",
                                             "unlockRequest",
                                             "resetRequestQueue",
                                             "getRequestImageBuffer",
                                             "createImageBuffer",
                                             "releaseImageBuffer",
                                             "createImageBufferWithMemory",
                                             "releaseImageBufferWithMemory",
                                             "loadSettings",
                                             "saveSettings",
                                             "loadFamilyDefaultSettings",
                                             "saveFamilyDefaultSettings",
                                             "errorCodeToString",
                                             "getLastSettingsError"};

bool valid(zkOperation op) {
    return op >= 0 && op < ZK_OP_COUNT;
}

} // namespace

// The counter is incremented before the check, so the first call is number 1. For example, with 4
// calls made, zkTestFailCall(op, 2, code) arms call 6: call 5 passes and call 6 returns code. Only
// the first matching entry is consumed and removed.
std::optional<zkResult> enter(zkOperation op) {
    std::uint64_t call = g_calls[op].fetch_add(1, std::memory_order_relaxed) + 1;
    if (g_armedCount.load(std::memory_order_acquire) == 0) {
        return std::nullopt;
    }
    std::lock_guard lock(g_armedMutex);
    for (auto it = g_armed.begin(); it != g_armed.end(); ++it) {
        if (it->op == op && it->call == call) {
            zkResult code = it->code;
            g_armed.erase(it);
            g_armedCount.fetch_sub(1, std::memory_order_release);
            return code;
        }
    }
    return std::nullopt;
}

} // namespace zkdm::test

using namespace zkdm::test;

extern "C" {

ZKDM_API const char* zkTestOperationName(zkOperation op) {
    return valid(op) ? kNames[op] : nullptr;
}

ZKDM_API uint64_t zkTestCallCount(zkOperation op) {
    return valid(op) ? g_calls[op].load(std::memory_order_relaxed) : 0;
}

// n counts from the calls made so far, so n must be at least 1. A zero is ignored.
ZKDM_API void zkTestFailCall(zkOperation op, uint64_t n, zkResult code) {
    if (!valid(op) || n == 0) {
        return;
    }
    std::lock_guard lock(g_armedMutex);
    g_armed.push_back({op, g_calls[op].load(std::memory_order_relaxed) + n, code});
    g_armedCount.fetch_add(1, std::memory_order_release);
}

// Counters and armed failures are cleared together under the mutex. Call numbering then starts
// again from 1.
ZKDM_API void zkTestReset(void) {
    std::lock_guard lock(g_armedMutex);
    for (auto& calls : g_calls) {
        calls.store(0, std::memory_order_relaxed);
    }
    g_armed.clear();
    g_armedCount.store(0, std::memory_order_release);
}

// Only std::bad_alloc is turned into a code; other exceptions pass through.
ZKDM_API zkResult zkTestAddDevice(const char* descriptionXml, zkHandle* device) {
    try {
        return zkdm::Library::instance().addDevice(descriptionXml, device);
    } catch (const std::bad_alloc&) {
        return DEV_OUT_OF_MEMORY;
    }
}

ZKDM_API const char* zkTestDriverName(uint32_t index) {
    return zkdm::driverName(index);
}

ZKDM_API void zkTestRemoveTestDrivers(void) {
    zkdm::removeTestDrivers();
}

} // extern "C"
