// Helpers shared by the fuzz targets: a library session without the user's environment and a
// bounded walk that reads every component of a tree through the C interface.
#pragma once

#include "zkDeviceManager.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace zkfuzz {

// A fault the sanitizers cannot see (a broken promise of the interface): stop with a message
// so that the fuzzer keeps the input.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "zkDeviceManager fuzz check failed: %s\n", what);
    std::abort();
}

// Devices come only from the fuzz input, and no stored setting of the user is ever read.
inline void isolateFromEnvironment(bool builtins) {
    setenv("ZKDM_BUILTIN_DEVICES", builtins ? "1" : "0", 1);
    setenv("ZKDM_SETTINGS_DIR", "/nonexistent/zkdm-fuzz-settings", 1);
    unsetenv("ZKDM_DEVICE_DIR");
}

// Reads every component below `list` (name, flags, documentation, a few values, the
// constants and the dictionary) without changing anything. Value reads stop after a few
// indexes per property so that a property of 65536 values costs no more than one of four.
void readTree(zkHandle list);

// Calls `visit` with every component below `list`, parents before their children, and checks
// that each list holds as many children as getListSize says.
void forEachComponent(zkHandle list, const std::function<void(zkHandle, int32_t type)>& visit);

// The text of value `index` of a property; empty when it cannot be read.
std::string valueText(zkHandle property, int32_t index);

} // namespace zkfuzz
