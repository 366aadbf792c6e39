#pragma once

#include "core/acquisition/FrameLayout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zkdm {

// The pictures the virtual sensor can produce.
enum class TestPattern {
    Black,
    Bands,        // diagonal bands of a ramp up and down; the colour channels out of phase
    Checkerboard, // grey squares of 32 pixels
    Noise,        // random levels, different in every line and frame
};

// What the next frame shows.
struct PatternParameters {
    uint64_t frameNr = 0;
    double exposure_us = 10000.0;
    double gain_dB = 0.0;
    // The exposure at which 0 dB of gain gives the full pattern without clipping: a camera's
    // usual exposure.
    double referenceExposure_us = 10000.0;
    TestPattern pattern = TestPattern::Bands;
    int32_t speed = 4; // pixels the pattern moves sideways per frame; 0 keeps it still
};

// Renders the virtual cameras' test images, with exposure and gain scaling the brightness.
// Every line of a frame is a slice of one precomputed pattern line taken at an offset that
// depends on the line and the frame, so a frame costs about as much as copying it. Not
// thread-safe: one generator per producing thread.
class TestPatternGenerator {
public:
    // Writes one frame of `layout` into `data` (layout.size bytes).
    void render(const FrameLayout& layout, const PatternParameters& parameters, std::byte* data);

    // The mean sample value of the pattern last rendered, in the units of its format's samples
    // (0...255 for 8-bit channels, 0...1023 for Mono10, ...).
    double averageLevel() const { return averageLevel_; }

    // The brightness scale that exposure and gain give: 1 at the reference exposure and 0 dB.
    static double brightness(const PatternParameters& parameters);

    // Pixels after which a pattern line repeats.
    static int32_t period(TestPattern pattern);

private:
    // The encoded pattern lines of one format, width, brightness and pattern; rebuilt only
    // when one of them changes.
    void prepare(const FrameLayout& layout, double brightness, TestPattern pattern);

    struct Key {
        int32_t pixelFormat = -1;
        int32_t width = 0;
        double brightness = -1.0;
        TestPattern pattern = TestPattern::Black;
        bool operator==(const Key&) const = default;
    };
    Key prepared_;
    std::array<std::vector<std::byte>, 3> lines_; // one per plane of the format
    double averageLevel_ = 0.0;
};

} // namespace zkdm
