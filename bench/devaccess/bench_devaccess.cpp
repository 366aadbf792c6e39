// Cost of the wrappers over the raw library calls they make, measured in the same run:
// Property::readS of an int against readString, ComponentAccess::changedCounter against
// getChangedCounter. Also counts heap allocations per call, since readS may allocate its
// text buffer once beyond what the library itself does.
#include "devaccess/DeviceManager.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>

namespace {
std::atomic<long> g_allocations{0};
} // namespace

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace Tolvex::revavaz;

// The library session and the int property all benchmarks use: "DeviceID" of the first
// device, readable without opening it.
struct Session {
    DeviceManager manager;
    EnumPropertyI<int> property;
    Session() {
        if (manager.deviceCount() == 0) {
            std::fprintf(stderr, "no device to measure with\n");
            std::exit(1);
        }
        property = manager.getDevice(0)->deviceID;
    }
};

Session& session() {
    static Session instance;
    return instance;
}

void countAllocations(benchmark::State& state, long before) {
    state.counters["allocs/call"] =
        benchmark::Counter(static_cast<double>(g_allocations.load() - before) /
                           static_cast<double>(state.iterations()));
}

void BM_RawReadString(benchmark::State& state) {
    const zkHandle handle = session().property.handle();
    char buffer[8192];
    const long before = g_allocations.load();
    for (auto _ : state) {
        std::size_t size = sizeof buffer;
        benchmark::DoNotOptimize(readString(handle, buffer, &size, nullptr, 0));
        benchmark::DoNotOptimize(buffer);
    }
    countAllocations(state, before);
}
BENCHMARK(BM_RawReadString);

void BM_PropertyReadS(benchmark::State& state) {
    const Property& property = session().property;
    const long before = g_allocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(property.readS());
    }
    countAllocations(state, before);
}
BENCHMARK(BM_PropertyReadS);

void BM_RawGetChangedCounter(benchmark::State& state) {
    const zkHandle handle = session().property.handle();
    for (auto _ : state) {
        int32_t counter = 0;
        benchmark::DoNotOptimize(getChangedCounter(handle, &counter));
        benchmark::DoNotOptimize(counter);
    }
}
BENCHMARK(BM_RawGetChangedCounter);

void BM_ChangedCounter(benchmark::State& state) {
    const ComponentAccess& access = session().property;
    for (auto _ : state) {
        benchmark::DoNotOptimize(access.changedCounter());
    }
}
BENCHMARK(BM_ChangedCounter);

// Each wrapper's CPU time per call against its raw call's.
void printRatio(const RatioReporter& reporter, const char* what, const std::string& wrapper,
                const std::string& raw) {
    if (const std::optional<double> ratio = reporter.ratio(wrapper, raw)) {
        std::printf("ratio %s / raw call: %.2f\n", what, *ratio);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    session();
    RatioReporter reporter(RatioReporter::Clock::Cpu, RatioReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatio(reporter, "Property::readS", "BM_PropertyReadS", "BM_RawReadString");
    printRatio(reporter, "ComponentAccess::changedCounter", "BM_ChangedCounter",
               "BM_RawGetChangedCounter");
    benchmark::Shutdown();
    return 0;
}
