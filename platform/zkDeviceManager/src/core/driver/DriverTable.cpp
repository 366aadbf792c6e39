// The driver table: the built-in rows, then the rows tests add.
#include "DriverTable.h"

#include <mutex>

namespace zkdm {
namespace {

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
    for (const BuiltinDriver& row : builtinDrivers()) {
        drivers.push_back({row.name, row.make()});
    }
    std::lock_guard lock(g_testRowsMutex);
    for (const TestRow& row : testRows()) {
        drivers.push_back({row.name, row.make()});
    }
    return drivers;
}

const char* driverName(std::size_t index) {
    const std::span<const BuiltinDriver> builtin = builtinDrivers();
    if (index < builtin.size()) {
        return builtin[index].name;
    }
    index -= builtin.size();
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
