/*
 * Measures frames per second by counting frames in windows of at least kWindow, each window
 * starting at a frame. The rate falls to 0 once the gap since the last frame exceeds what quietFor
 * allows.
 */
#include "FrameRateMeter.h"

#include <algorithm>

namespace zkdm {
namespace {
constexpr auto kWindow = std::chrono::milliseconds(500);
constexpr auto kQuiet = std::chrono::seconds(2);
} // namespace

bool FrameRateMeter::quietFor(Clock::duration gap) const {
    // For frames every 1.5 s the threshold is max(2 s, 3 s) = 3 s.
    return gap > std::max<Clock::duration>(kQuiet, 2 * lastInterval_);
}

void FrameRateMeter::frame(Clock::time_point at) {
    if (!started_) {
        // The first frame only opens a window and is not counted.
        started_ = true;
        windowStart_ = at;
        lastFrame_ = at;
        framesInWindow_ = 0;
        return;
    }
    const auto gap = at - lastFrame_;
    const bool resumed = quietFor(gap);
    lastInterval_ = gap;
    lastFrame_ = at;
    if (resumed) {
        // After a pause the window starts anew, so the pause does not count as slow frames.
        windowStart_ = at;
        framesInWindow_ = 0;
        rate_ = 0.0;
        return;
    }
    ++framesInWindow_;
    const auto elapsed = at - windowStart_;
    if (elapsed >= kWindow) {
        rate_ =
            static_cast<double>(framesInWindow_) / std::chrono::duration<double>(elapsed).count();
        windowStart_ = at;
        framesInWindow_ = 0;
    }
}

double FrameRateMeter::rate(Clock::time_point now) {
    // Without this check the last measured rate would stay shown after the frames stop.
    if (started_ && quietFor(now - lastFrame_)) {
        rate_ = 0.0;
    }
    return rate_;
}

void FrameRateMeter::reset() {
    *this = FrameRateMeter{};
}

} // namespace zkdm
