// zkdmctl's calls into the device-manager library: finding devices and components, reading
// and printing them, each failure named by the step that failed.
#pragma once

#include "zkDeviceManager.h"

#include <string>

namespace zkdmctl {

// A library call that failed: the step, e.g. "writing Base/Camera/Width failed", and the
// library's error code.
struct Failure {
    std::string what;
    zkResult code;
};

// Throws a Failure naming `what` when `r` is an error.
void check(zkResult r, const std::string& what);

// A device's entry in the device list, with the serial it was found by.
struct Device {
    std::string serial;
    zkHandle entry;
};

Device deviceBySerial(const std::string& serial);
// The device's driver list: opens the device unless this process opened it already.
zkHandle openedDriver(const Device& device);
// The component at `path`: below the device's entry when the path starts with Device/, else
// below its driver list (which opens the device). Sub-list names are separated by '/'.
zkHandle componentAt(const Device& device, const std::string& path);
// The component at `path` below the list `list`.
zkHandle memberOf(zkHandle list, const std::string& path);
// The driver's list of the given ZK_DLT_ type; `name` names it in a failure.
zkHandle driverList(zkHandle driver, int32_t type, const std::string& name);

// Property values; `shown` names the property in a failure.
std::string readText(zkHandle property, int32_t index, const std::string& shown);
double readReal(zkHandle property, const std::string& shown);
int32_t readWhole(zkHandle property, const std::string& shown);
// Every value, separated by ", ".
std::string readAll(zkHandle property, const std::string& shown);
int32_t valueCount(zkHandle property, const std::string& shown);
int32_t typeOf(zkHandle component, const std::string& shown);
// The value (or "[v1, v2, ...]" for several) on one line, cut after 60 characters.
std::string valueText(zkHandle property, const std::string& shown);

// Prints the component and everything below it, one line each, indented by depth.
void printComponent(zkHandle component, int depth);

// Pulls the device with this serial out, or plugs it in again, through the library's
// UnplugDevice and ReplugDevice methods.
void setPresent(const std::string& serial, bool present);

} // namespace zkdmctl
