// Compile-only: the C interface builds as C++ and keeps its record layout.
#include "zkDeviceManager.h"
#include "zkDeviceManagerTest.h"

static_assert(sizeof(zkHandle) == 4 && sizeof(zkResult) == 4);

zkResult zkHeaderCheckCpp() {
    zkHandle list = ZK_INVALID_HANDLE;
    return DMR_Init(&list);
}
