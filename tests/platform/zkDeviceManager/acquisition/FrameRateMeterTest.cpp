/*
 * Feeds a FrameRateMeter frame time points relative to a fixed origin and checks the rate read at
 * a later instant against a table of cases.
 */
#include "FrameRateMeter.h"

#include <gtest/gtest.h>

#include <vector>

namespace zkdm {
namespace {

using Clock = FrameRateMeter::Clock;
using std::chrono::milliseconds;

struct RateCase {
    const char* name;
    std::vector<int> frames_ms; // frame times
    int now_ms;                 // when the rate is read
    double expected;
};

const RateCase kCases[] = {
    {"no frame yet", {}, 0, 0.0},
    {"less than a window", {0, 100, 200}, 250, 0.0},
    {"ten per second", {0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}, 1000, 10.0},
    {"one every two and a half seconds", {0, 2500, 5000, 7500}, 7600, 0.4},
    {"stopped for more than two seconds",
     {0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000},
     3100,
     0.0},
    // A pause starts a new window instead of counting as one slow frame.
    {"resumed after a pause", {0, 500, 1000, 9000, 9200}, 9300, 0.0},
    {"running again after a pause", {0, 500, 1000, 9000, 9500, 10000}, 10000, 2.0},
};

TEST(FrameRateMeter, CountsFramesPerWindowAndFallsToZeroWhenFramesStop) {
    for (const RateCase& c : kCases) {
        SCOPED_TRACE(c.name);
        FrameRateMeter meter;
        // The clock's epoch serves as the origin; only the differences between time points matter.
        // Each case gets a fresh meter.
        const Clock::time_point start{};
        for (const int at : c.frames_ms) {
            meter.frame(start + milliseconds(at));
        }
        EXPECT_NEAR(meter.rate(start + milliseconds(c.now_ms)), c.expected, 1e-9);
    }
}

} // namespace
} // namespace zkdm
