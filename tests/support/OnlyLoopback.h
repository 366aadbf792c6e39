// Whether loopback is the only network interface this process can send on: the condition for
// anything that talks GigE Vision (whose discovery broadcasts on every interface) to run.
#pragma once

#include <net/if.h>

#include <string_view>

inline bool onlyLoopback() {
    struct if_nameindex* interfaces = if_nameindex();
    if (interfaces == nullptr) {
        return false;
    }
    bool only = true;
    for (struct if_nameindex* i = interfaces; i->if_index != 0; ++i) {
        only = only && std::string_view(i->if_name) == "lo";
    }
    if_freenameindex(interfaces);
    return only;
}
