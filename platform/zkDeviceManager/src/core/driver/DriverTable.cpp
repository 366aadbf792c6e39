// The driver table: the built-in rows, then the rows tests add.
#include "DriverTable.h"

#include <cstdlib>
#include <mutex>
#include <string_view>

namespace zkdm {
namespace {

// Whether ZKDM_DRIVERS, a comma-separated list of row names, lets the built-in row `name`
// run; every row runs while it is not set.
bool switchedOn(std::string_view name) {
    // The variable is read again on every call, so a change made while the process runs takes
    // effect at the next makeDrivers or driverName. Example: with "virtual,genicam" and name
    // "genicam", the first piece "virtual" fails, the list becomes "genicam", find answers npos,
    // and substr(0, npos) matches.
    const char* value = std::getenv("ZKDM_DRIVERS");
    if (value == nullptr) {
        return true;
    }
    std::string_view list(value);
    // A variable that is set but empty never enters the loop, so every built-in row is left out.
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        if (list.substr(0, comma) == name) {
            return true;
        }
        // Without a comma the piece just compared was the whole rest, so the list empties and the
        // loop ends.
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return false;
}

// Keeps the table's order; makeDrivers and driverName both build their built-in part from this, so
// their indices agree while ZKDM_DRIVERS stays the same.
std::vector<const BuiltinDriver*> switchedOnRows() {
    std::vector<const BuiltinDriver*> rows;
    for (const BuiltinDriver& row : builtinDrivers()) {
        if (switchedOn(row.name)) {
            rows.push_back(&row);
        }
    }
    return rows;
}

struct TestRow {
    const char* name;
    DriverFactory make;
};

// Guards the test rows, which tests may add or remove from another thread while the library
// starts.
std::mutex g_testRowsMutex;
std::vector<TestRow>& testRows() {
    static std::vector<TestRow> rows;
    return rows;
}

} // namespace

// Test rows' factories run with g_testRowsMutex held, so a factory must not call addTestDriver or
// removeTestDrivers.
std::vector<NamedDriver> makeDrivers() {
    std::vector<NamedDriver> drivers;
    for (const BuiltinDriver* row : switchedOnRows()) {
        drivers.push_back({row->name, row->make()});
    }
    std::lock_guard lock(g_testRowsMutex);
    for (const TestRow& row : testRows()) {
        drivers.push_back({row.name, row.make()});
    }
    return drivers;
}

// Example: with two built-in rows switched on, index 3 becomes test row 1.
const char* driverName(std::size_t index) {
    const std::vector<const BuiltinDriver*> builtin = switchedOnRows();
    if (index < builtin.size()) {
        return builtin[index]->name;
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
