#pragma once

#include <chrono>
#include <cstdint>

namespace zkdm {

// Frames per second as a status line shows them: frames counted over windows of at least half
// a second (a status line's refresh), each window starting at a frame. Frames count as stopped
// after a pause longer than two seconds and than twice the last frame interval: the rate is then 0,
// and the next frame starts a new window.
class FrameRateMeter {
public:
    using Clock = std::chrono::steady_clock;

    void frame(Clock::time_point at);
    // The rate as of `now`, which lets a quiet camera fall to 0.
    double rate(Clock::time_point now);
    void reset();

private:
    bool quietFor(Clock::duration gap) const;

    bool started_ = false;
    Clock::time_point windowStart_{};
    Clock::time_point lastFrame_{};
    Clock::duration lastInterval_{};
    int64_t framesInWindow_ = 0;
    double rate_ = 0.0;
};

} // namespace zkdm
