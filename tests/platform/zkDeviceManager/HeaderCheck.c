/* Compile-only: the C interface builds as C. */
#include "zkDeviceManager.h"
#include "zkDeviceManagerTest.h"

zkResult zkHeaderCheckC(void);
zkResult zkHeaderCheckC(void) {
    zkHandle list = ZK_INVALID_HANDLE;
    ImageBuffer buffer = {0};
    (void)buffer;
    return DMR_Init(&list);
}
