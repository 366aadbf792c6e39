// The table of drivers: the drivers built into the library, one row each, followed by the
// drivers tests add. The library makes one object of every row when it starts.
#pragma once

#include "Driver.h"

#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace zkdm {

using DriverFactory = std::function<std::unique_ptr<Driver>()>;

// A driver built into the library.
struct BuiltinDriver {
    const char* name;
    std::unique_ptr<Driver> (*make)();
};

// The built-in rows, in the order their devices are listed when serials are equal. Defined
// with the drivers (drivers/BuiltinDrivers.cpp), so that the core names none of them.
std::span<const BuiltinDriver> builtinDrivers();

struct NamedDriver {
    const char* name;
    std::unique_ptr<Driver> driver;
};

// One driver of every row, in the table's order. ZKDM_DRIVERS, when set, names the built-in
// rows that run (e.g. "virtual" or "virtual,genicam"); the others are left out here and in
// driverName. Rows tests add always run.
std::vector<NamedDriver> makeDrivers();

// The name of row `index`; nullptr past the end of the table.
const char* driverName(std::size_t index);

// Adds a row after the built-in ones; the library's next start uses it. `name` must outlive
// the row.
void addTestDriver(const char* name, DriverFactory make);
// Removes the rows tests added.
void removeTestDrivers();

} // namespace zkdm
