#pragma once

#include "FrameLayout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zkdm {

// What changes the picture from one frame to the next.
struct PatternParameters {
    uint64_t frameNr = 0;
    double exposure_us = 10000.0;
    double gain_dB = 0.0;
};

// Renders the virtual cameras' test image: diagonal bands of a triangle ramp (colour bands
// with the three colour channels out of phase) that move sideways from frame to frame, with
// exposure and gain scaling the brightness. Every line of a frame is a slice of one
// precomputed pattern line taken at a moving offset, so a frame costs about as much as
// copying it. Not thread-safe: one generator per producing thread.
class TestPatternGenerator {
public:
    // The exposure at which 0 dB of gain gives the full pattern without clipping.
    static constexpr double kReferenceExposure_us = 10000.0;
    // Pixels of one cycle of the pattern, and how far it moves per frame. Both even, so the
    // 4:2:2 formats always start a line on a whole pixel pair.
    static constexpr int32_t kPeriod = 512;
    static constexpr int32_t kStepPerFrame = 4;

    // Writes one frame of `layout` into `data` (layout.size bytes).
    void render(const FrameLayout& layout, const PatternParameters& parameters, std::byte* data);

    // The mean sample value of the pattern last rendered, in the units of its format's samples
    // (0...255 for 8-bit channels, 0...1023 for Mono10, ...).
    double averageLevel() const { return averageLevel_; }

    // The brightness scale that exposure and gain give: 1 at the reference exposure and 0 dB.
    static double brightness(double exposure_us, double gain_dB);

private:
    // The encoded pattern lines of one format, width and brightness; rebuilt only when one of
    // them changes.
    void prepare(const FrameLayout& layout, double brightness);

    struct Key {
        int32_t pixelFormat = -1;
        int32_t width = 0;
        double brightness = -1.0;
        bool operator==(const Key&) const = default;
    };
    Key prepared_;
    std::array<std::vector<std::byte>, 3> lines_; // one per plane of the format
    double averageLevel_ = 0.0;
};

} // namespace zkdm
