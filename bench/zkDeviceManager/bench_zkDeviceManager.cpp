// Speed of the library's hot calls, each against a baseline measured in the same run:
//   getChangedCounter, readInt, checkHandle  vs  an uncontended mutex lock/unlock plus a
//                                               vector index            (goal: <= 3x)
//   findComponent by name in a device of 10,000 components
//                                            vs  std::unordered_map<std::string, int>
//                                                lookup                 (goal: <= 5x)
#include "zkDeviceManager.h"
#include "zkDeviceManagerTest.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kLists = 100;
constexpr int kPerList = 100;
constexpr int kProbes = 64;

std::string propertyName(int list, int index) {
    std::string name = "P";
    name += std::to_string(list);
    name += '_';
    name += std::to_string(index);
    return name;
}

// One library session with a device of kLists x kPerList properties, opened.
struct Session {
    zkHandle driver = ZK_INVALID_HANDLE;
    zkHandle gain = ZK_INVALID_HANDLE;
    std::vector<std::string> probes;

    Session() {
        setenv("ZKDM_BUILTIN_DEVICES", "0", 1);
        zkHandle devices = ZK_INVALID_HANDLE;
        DMR_Init(&devices);
        std::string xml = "<device serial=\"BIG\" product=\"P\"><driver>";
        for (int l = 0; l < kLists; ++l) {
            xml += "<list name=\"L" + std::to_string(l) + "\">";
            for (int p = 0; p < kPerList; ++p) {
                xml += "<int name=\"" + propertyName(l, p) + "\" value=\"" + std::to_string(p) +
                       "\" flags=\"writable\"/>";
            }
            xml += "</list>";
        }
        xml += "</driver></device>";
        zkHandle device = ZK_INVALID_HANDLE;
        if (zkTestAddDevice(xml.c_str(), &device) != ZK_OK ||
            openDevice(device, &driver) != ZK_OK) {
            std::fprintf(stderr, "cannot build the benchmark device\n");
            std::exit(1);
        }
        findComponent(driver, "P42_42", &gain, ZK_SEARCH_BELOW, INT32_MAX);
        for (int i = 0; i < kProbes; ++i) {
            probes.push_back(propertyName((i * 37) % kLists, (i * 53) % kPerList));
        }
    }
};

Session& session() {
    static Session s;
    return s;
}

void BM_Baseline_MutexPlusVectorIndex(benchmark::State& state) {
    std::mutex mutex;
    std::vector<int32_t> values(10000, 7);
    std::size_t i = 0;
    for (auto _ : state) {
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
    std::unordered_map<std::string, int> map;
    for (int l = 0; l < kLists; ++l) {
        for (int p = 0; p < kPerList; ++p) {
            map.emplace(propertyName(l, p), l * kPerList + p);
        }
    }
    const std::vector<std::string>& probes = session().probes;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(probes[i++ % probes.size()]));
    }
}

void BM_findComponent(benchmark::State& state) {
    Session& s = session();
    std::size_t i = 0;
    zkHandle found = ZK_INVALID_HANDLE;
    for (auto _ : state) {
        findComponent(s.driver, s.probes[i++ % s.probes.size()].c_str(), &found, ZK_SEARCH_BELOW,
                      INT32_MAX);
        benchmark::DoNotOptimize(found);
    }
}

BENCHMARK(BM_Baseline_MutexPlusVectorIndex);
BENCHMARK(BM_getChangedCounter);
BENCHMARK(BM_readInt);
BENCHMARK(BM_checkHandle);
BENCHMARK(BM_Baseline_UnorderedMapLookup);
BENCHMARK(BM_findComponent);

// One hot call's time against its baseline's, and whether it meets its goal.
void printRatio(const RatioReporter& reporter, const char* name, const char* baseline,
                double goal) {
    const std::optional<double> time = reporter.time(name);
    const std::optional<double> ratio = reporter.ratio(name, baseline);
    if (!time || !ratio) {
        return;
    }
    std::printf("%-24s %7.1f ns = %4.2fx %-32s (goal <= %.0fx: %s)\n", name, *time, *ratio,
                baseline, goal, *ratio <= goal ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    session();
    RatioReporter reporter(RatioReporter::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    printRatio(reporter, "BM_getChangedCounter", "BM_Baseline_MutexPlusVectorIndex", 3);
    printRatio(reporter, "BM_readInt", "BM_Baseline_MutexPlusVectorIndex", 3);
    printRatio(reporter, "BM_checkHandle", "BM_Baseline_MutexPlusVectorIndex", 3);
    printRatio(reporter, "BM_findComponent", "BM_Baseline_UnorderedMapLookup", 5);
    benchmark::Shutdown();
    closeLibrary();
    return 0;
}
