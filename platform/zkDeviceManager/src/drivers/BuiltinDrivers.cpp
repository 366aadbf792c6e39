// The rows of the driver table built into the library: one per driver folder.
#include "core/driver/DriverTable.h"
#include "drivers/virtual/VirtualDriver.h"
#ifdef ZKDM_WITH_GENICAM
#include "drivers/genicam/GenicamDriver.h"
#endif

namespace zkdm {
namespace {

constexpr BuiltinDriver kBuiltinDrivers[] = {
    {"virtual", &makeVirtualDriver},
#ifdef ZKDM_WITH_GENICAM
    {"genicam", &makeGenicamDriver},
#endif
};

} // namespace

std::span<const BuiltinDriver> builtinDrivers() {
    return kBuiltinDrivers;
}

} // namespace zkdm
