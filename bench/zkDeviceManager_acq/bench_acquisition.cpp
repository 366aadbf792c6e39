// Acquisition engine speed. Frame production: one 1920 x 1200 frame rendered into cold
// request memory, against one cold memcpy of a frame of the same size timed in the same
// iterations (goal: ratio <= 2).
#include "FrameLayout.h"
#include "FrameMemory.h"
#include "TestPatternGenerator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Enough frame buffers that each one has left every cache by the time it is used again.
class ColdFrames {
public:
    explicit ColdFrames(std::size_t frameSize) : size_(frameSize) {
        constexpr std::size_t kTouchedBytes = 256u << 20;
        const std::size_t count = std::max<std::size_t>(6, kTouchedBytes / frameSize / 3 * 3);
        frames_.resize(count);
        for (auto& frame : frames_) {
            frame.reserve(frameSize);
        }
    }
    // The buffer untouched for the longest time.
    std::byte* take() {
        std::byte* frame = frames_[next_].data();
        next_ = (next_ + 1) % frames_.size();
        return frame;
    }
    std::size_t size() const { return size_; }

private:
    std::size_t size_;
    std::vector<zkdm::FrameMemory> frames_;
    std::size_t next_ = 0;
};

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void BM_FrameProduction(benchmark::State& state, int32_t pixelFormat) {
    const zkdm::FrameLayout layout = *zkdm::frameLayoutFor(pixelFormat, 1920, 1200);
    ColdFrames frames(layout.size);
    zkdm::TestPatternGenerator generator;
    uint64_t frameNr = 0;
    double renderTotal = 0.0;
    double copyTotal = 0.0;
    for (auto _ : state) {
        std::byte* source = frames.take();
        std::byte* copyTarget = frames.take();
        std::byte* renderTarget = frames.take();
        const auto t0 = Clock::now();
        std::memcpy(copyTarget, source, layout.size);
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        generator.render(layout, {frameNr++, 10000.0, 0.0}, renderTarget);
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        copyTotal += seconds(t1 - t0);
        renderTotal += seconds(t2 - t1);
        state.SetIterationTime(seconds(t2 - t1));
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = renderTotal / n * 1e3;
    state.counters["memcpy_ms"] = copyTotal / n * 1e3;
    state.counters["ratio"] = renderTotal / copyTotal;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(layout.size));
}

BENCHMARK_CAPTURE(BM_FrameProduction, Mono8, ZK_PF_MONO8)->UseManualTime()->MinTime(1.0);
BENCHMARK_CAPTURE(BM_FrameProduction, RGBx888Packed, ZK_PF_RGBX888_PACKED)
    ->UseManualTime()
    ->MinTime(1.0);
BENCHMARK_CAPTURE(BM_FrameProduction, RGB888Planar, ZK_PF_RGB888_PLANAR)
    ->UseManualTime()
    ->MinTime(1.0);
BENCHMARK_CAPTURE(BM_FrameProduction, YUV422Packed, ZK_PF_YUV422_PACKED)
    ->UseManualTime()
    ->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
