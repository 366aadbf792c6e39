// Speed of the library's hot calls, in CPU time, each against a baseline measured in the same
// run:
//   getChangedCounter, readInt, checkHandle  vs  an uncontended mutex lock/unlock plus a
//                                               vector index            (goal: <= 3x)
//   findComponent by name in a device of 10,000 components, and of a name that every list of
//   a device of 1,000, 10,000 and 60,000 components holds
//                                            vs  std::unordered_map<std::string, int>
//                                                lookup among as many names (goal: <= 5x)
#include "zkDeviceManager.h"
#include "zkDeviceManagerTest.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Each list holds 100 properties: 99 named by propertyName and a last one named kSharedName.
constexpr int kPerList = 100;
constexpr int kProbes = 64;
// Component counts of the benchmark devices and, through the Args below, the name counts of the
// baseline maps, so each findComponent_SharedName run has a baseline of the same size.
constexpr int kSizes[] = {1000, 10000, 60000};
// Every list's last property.
constexpr const char* kSharedName = "Gain";

// Builds "P<list>_<index>"; for example, propertyName(3, 7) gives "P3_7".
std::string propertyName(int list, int index) {
    std::string name = "P";
    name += std::to_string(list);
    name += '_';
    name += std::to_string(index);
    return name;
}

// An opened device of `components` properties in lists of kPerList; the last property of
// every list is called kSharedName.
struct BigDevice {
    zkHandle driver = ZK_INVALID_HANDLE;

    explicit BigDevice(int components) {
        // Whole lists only: 1,000 components give 10 lists and 60,000 give 600.
        const int listCount = components / kPerList;
        std::string xml = "<device serial=\"BIG";
        xml += std::to_string(components);
        xml += "\" product=\"P\"><driver>";
        for (int l = 0; l < listCount; ++l) {
            xml += "<list name=\"L";
            xml += std::to_string(l);
            xml += "\">";
            for (int p = 0; p < kPerList; ++p) {
                xml += "<int name=\"";
                // Only p == 99 takes the shared name, so indices 0 to 98 are the only P names a
                // device holds.
                xml += p + 1 < kPerList ? propertyName(l, p) : std::string(kSharedName);
                xml += "\" value=\"";
                xml += std::to_string(p);
                xml += "\" flags=\"writable\"/>";
            }
            xml += "</list>";
        }
        xml += "</driver></device>";
        zkHandle device = ZK_INVALID_HANDLE;
        // The driver handle from openDevice is what every lookup searches below; a device that
        // cannot be added or opened ends the whole run.
        if (zkTestAddDevice(xml.c_str(), &device) != ZK_OK ||
            openDevice(device, &driver) != ZK_OK) {
            std::fprintf(stderr, "cannot build the benchmark device of %d components\n",
                         components);
            std::exit(1);
        }
    }
};

// One library session with the benchmark devices, opened.
struct Session {
    // Keyed by component count; main and the benchmarks look devices up by the same numbers as
    // kSizes.
    std::map<int, BigDevice> devices;
    zkHandle gain = ZK_INVALID_HANDLE;
    std::vector<std::string> probes;

    Session() {
        // Set before DMR_Init so the variable is already in the environment when the library
        // starts.
        setenv("ZKDM_BUILTIN_DEVICES", "0", 1);
        zkHandle deviceList = ZK_INVALID_HANDLE;
        DMR_Init(&deviceList);
        for (int size : kSizes) {
            // try_emplace builds each BigDevice in place from its size, so each device is added
            // and opened once.
            devices.try_emplace(size, size);
        }
        // The property P42_42 of the 10,000-component device (list 42 of its 100) is the handle
        // the three hot-call benchmarks use.
        findComponent(devices.at(10000).driver, "P42_42", &gain, ZK_SEARCH_BELOW, INT32_MAX);
        for (int i = 0; i < kProbes; ++i) {
            // The list is (i*37)%100 and the index is (i*53)%99, so every probe lies in lists 0 to
            // 99 and indices 0 to 98 and names a property of the 10,000-component device. For
            // example, i=2 gives list 74 and index 106%99=7, which is "P74_7".
            probes.push_back(propertyName((i * 37) % 100, (i * 53) % (kPerList - 1)));
        }
    }
};

Session& session() {
    // Built once, on the first call; later calls return the same devices and probes.
    static Session s;
    return s;
}

void BM_Baseline_MutexPlusVectorIndex(benchmark::State& state) {
    std::mutex mutex;
    std::vector<int32_t> values(10000, 7);
    std::size_t i = 0;
    for (auto _ : state) {
        // A lock and unlock of an uncontended mutex on each iteration, with the index cycling over
        // 10,000 values.
        std::lock_guard lock(mutex);
        benchmark::DoNotOptimize(values[i++ % values.size()]);
    }
}

void BM_getChangedCounter(benchmark::State& state) {
    zkHandle h = session().gain;
    int32_t counter = 0;
    for (auto _ : state) {
        getChangedCounter(h, &counter);
        benchmark::DoNotOptimize(counter);
    }
}

void BM_readInt(benchmark::State& state) {
    zkHandle h = session().gain;
    int32_t value = 0;
    for (auto _ : state) {
        readInt(h, &value, 0);
        benchmark::DoNotOptimize(value);
    }
}

void BM_checkHandle(benchmark::State& state) {
    zkHandle h = session().gain;
    for (auto _ : state) {
        benchmark::DoNotOptimize(checkHandle(h, ZK_CHECK_EXISTENCE));
    }
}

void BM_Baseline_UnorderedMapLookup(benchmark::State& state) {
    const auto names = static_cast<int>(state.range(0));
    std::unordered_map<std::string, int> map;
    // The map holds names/kPerList lists of 100 names each, including index 99, which the devices
    // call kSharedName instead.
    for (int l = 0; l < names / kPerList; ++l) {
        for (int p = 0; p < kPerList; ++p) {
            map.emplace(propertyName(l, p), l * kPerList + p);
        }
    }
    // The probes are the same as those of BM_findComponent, so both do the same sequence of
    // lookups.
    const std::vector<std::string>& probes = session().probes;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(probes[i++ % probes.size()]));
    }
}

void BM_findComponent(benchmark::State& state) {
    Session& s = session();
    const zkHandle driver = s.devices.at(10000).driver;
    std::size_t i = 0;
    zkHandle found = ZK_INVALID_HANDLE;
    for (auto _ : state) {
        // Cycles through the 64 probe names in the 10,000-component device.
        findComponent(driver, s.probes[i++ % s.probes.size()].c_str(), &found, ZK_SEARCH_BELOW,
                      INT32_MAX);
        benchmark::DoNotOptimize(found);
    }
}

// The name every list holds, searched below the device's driver list, whose subtree holds
// every one of them.
void BM_findComponent_SharedName(benchmark::State& state) {
    // The Arg picks the device, so /1000, /10000 and /60000 match the map baselines of the same
    // size.
    const zkHandle driver = session().devices.at(static_cast<int>(state.range(0))).driver;
    zkHandle found = ZK_INVALID_HANDLE;
    for (auto _ : state) {
        findComponent(driver, kSharedName, &found, ZK_SEARCH_BELOW, INT32_MAX);
        benchmark::DoNotOptimize(found);
    }
}

BENCHMARK(BM_Baseline_MutexPlusVectorIndex);
BENCHMARK(BM_getChangedCounter);
BENCHMARK(BM_readInt);
BENCHMARK(BM_checkHandle);
// The Args set the names "BM_Baseline_UnorderedMapLookup/1000" and so on, which main passes to
// printRatio.
BENCHMARK(BM_Baseline_UnorderedMapLookup)->Arg(1000)->Arg(10000)->Arg(60000);
BENCHMARK(BM_findComponent);
BENCHMARK(BM_findComponent_SharedName)->Arg(1000)->Arg(10000)->Arg(60000);

// One hot call's time against its baseline's, and whether it meets its goal.
void printRatio(const RatioReporter& reporter, const char* name, const char* baseline,
                double goal) {
    const std::optional<double> time = reporter.time(name);
    const std::optional<double> ratio = reporter.ratio(name, baseline);
    // When the reporter has no time or ratio for either benchmark, the pair is skipped silently.
    if (!time || !ratio) {
        return;
    }
    std::printf("%-34s %7.1f ns = %5.2fx %-36s (goal <= %.0fx: %s)\n", name, *time, *ratio,
                baseline, goal, *ratio <= goal ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Builds the devices before any benchmark runs, so their setup is counted in no measured time.
    session();
    // Ratios are taken in CPU time, as the goals state.
    RatioReporter reporter(RatioReporter::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    printRatio(reporter, "BM_getChangedCounter", "BM_Baseline_MutexPlusVectorIndex", 3);
    printRatio(reporter, "BM_readInt", "BM_Baseline_MutexPlusVectorIndex", 3);
    printRatio(reporter, "BM_checkHandle", "BM_Baseline_MutexPlusVectorIndex", 3);
    printRatio(reporter, "BM_findComponent", "BM_Baseline_UnorderedMapLookup/10000", 5);
    // Pairs each size, for example "BM_findComponent_SharedName/1000" with
    // "BM_Baseline_UnorderedMapLookup/1000".
    for (int size : kSizes) {
        std::string shared = "BM_findComponent_SharedName/";
        std::string baseline = "BM_Baseline_UnorderedMapLookup/";
        shared += std::to_string(size);
        baseline += std::to_string(size);
        printRatio(reporter, shared.c_str(), baseline.c_str(), 5);
    }
    benchmark::Shutdown();
    // Runs after every benchmark has finished with the session's handles.
    closeLibrary();
    return 0;
}
