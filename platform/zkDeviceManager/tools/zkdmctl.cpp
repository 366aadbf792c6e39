// zkdmctl: the device-manager library from the command line. Lists devices, prints a
// device's component tree, reads and writes properties, calls methods, takes frames and
// stores settings, using nothing but the C interface; shell and run keep the library open
// across many commands.
#include "Commands.h"
#include "zkDeviceManager.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using namespace zkdmctl;
    const std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) {
        std::fputs(usage().c_str(), stderr);
        return kExitUsage;
    }
    const Origin origin;
    if (isHelp(words[0])) {
        return execute(words, origin);
    }
    zkHandle devices = ZK_INVALID_HANDLE;
    const zkResult r = DMR_Init(&devices);
    if (r != ZK_OK) {
        std::fprintf(stderr, "zkdmctl: the device manager did not start: %s (%d)\n",
                     errorCodeToString(r), r);
        return kExitFailure;
    }
    const int status = execute(words, origin);
    closeLibrary();
    return status;
}
