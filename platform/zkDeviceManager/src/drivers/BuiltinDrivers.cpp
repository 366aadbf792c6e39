// The rows of the driver table built into the library: one per driver folder.
#include "core/driver/DriverTable.h"
#include "drivers/virtual/VirtualDriver.h"

namespace zkdm {
namespace {

constexpr BuiltinDriver kBuiltinDrivers[] = {
    {"virtual", &makeVirtualDriver},
};

} // namespace

std::span<const BuiltinDriver> builtinDrivers() {
    return kBuiltinDrivers;
}

} // namespace zkdm
