// The only file of the core that names drivers: the rows of the driver table.
#include "DriverTable.h"

#include "drivers/virtual/VirtualDriver.h"

#include <mutex>

namespace zkdm {
namespace {

struct BuiltinRow {
    const char* name;
    std::unique_ptr<Driver> (*make)();
};

// One row per driver built into the library, in the order their devices are listed when
// serials are equal.
constexpr BuiltinRow kBuiltinDrivers[] = {
    {"virtual", &makeVirtualDriver},
};

struct TestRow {
    const char* name;
    DriverFactory make;
};

std::mutex g_testRowsMutex;
std::vector<TestRow>& testRows() {
    static std::vector<TestRow> rows;
    return rows;
}

} // namespace

std::vector<NamedDriver> makeDrivers() {
    std::vector<NamedDriver> drivers;
    for (const BuiltinRow& row : kBuiltinDrivers) {
        drivers.push_back({row.name, row.make()});
    }
    std::lock_guard lock(g_testRowsMutex);
    for (const TestRow& row : testRows()) {
        drivers.push_back({row.name, row.make()});
    }
    return drivers;
}

const char* driverName(std::size_t index) {
    if (index < std::size(kBuiltinDrivers)) {
        return kBuiltinDrivers[index].name;
    }
    index -= std::size(kBuiltinDrivers);
    std::lock_guard lock(g_testRowsMutex);
    return index < testRows().size() ? testRows()[index].name : nullptr;
}

void addTestDriver(const char* name, DriverFactory make) {
    std::lock_guard lock(g_testRowsMutex);
    testRows().push_back({name, std::move(make)});
}

void removeTestDrivers() {
    std::lock_guard lock(g_testRowsMutex);
    testRows().clear();
}

} // namespace zkdm
