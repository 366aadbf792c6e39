/*
 * Renders every pixel format with TestPatternGenerator into memory followed by guard bytes. It
 * reads each sample back through the layout's channel offsets and pitches. The tests check value
 * ranges, guard bytes, motion between consecutive frame numbers, brightness scaling with exposure
 * and gain, the shape of each named pattern, and saturation at each depth's own maximum.
 * RenderedFrame renders in its constructor, so one generator produces several frames in turn.
 * averageLevel is read straight after the frame it describes.
 */
#include "TestPatternGenerator.h"

#include "PixelFormats.h"

#include <gtest/gtest.h>

#include <string>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace zkdm {
namespace {

constexpr std::byte kGuard{0xA5};
constexpr std::size_t kGuardBytes = 64;

// A frame in memory with guard bytes behind it, read through the layout's channel
// descriptors the way a display reads an ImageBuffer.
struct RenderedFrame {
    FrameLayout layout;
    std::vector<std::byte> memory;

    RenderedFrame(const FrameLayout& l, TestPatternGenerator& generator,
                  const PatternParameters& parameters)
        : layout(l), memory(l.size + kGuardBytes, kGuard) {
        generator.render(layout, parameters, memory.data());
    }

    bool guardIntact() const {
        return std::all_of(memory.begin() + static_cast<std::ptrdiff_t>(layout.size), memory.end(),
                           [](std::byte b) { return b == kGuard; });
    }

    // Horizontal subsampling of a channel: the 4:2:2 formats carry one U and V per pixel pair.
    int32_t subsampling(int32_t channel) const {
        const bool yuv =
            layout.pixelFormat == ZK_PF_YUV422_PACKED || layout.pixelFormat == ZK_PF_YUV422_PLANAR;
        // Channel 0 is full width; the later channels of the two 4:2:2 formats have half as many
        // samples per line.
        return yuv && channel > 0 ? 2 : 1;
    }
    int32_t samplesPerLine(int32_t channel) const {
        // Rounds up: a width of 37 gives 19 chroma samples.
        return (layout.width + subsampling(channel) - 1) / subsampling(channel);
    }

    uint32_t sample(int32_t channel, int32_t x, int32_t y) const {
        const ChannelLayout& c = layout.channel(channel);
        // Position is the channel offset plus y line pitches plus x pixel pitches, which also
        // works for packed and planar layouts alike.
        const std::byte* at = memory.data() + c.offset + y * c.linePitch + x * c.pixelPitch;
        // Depths above 8 bits are stored in 16 bits in host byte order. memcpy avoids an unaligned
        // read.
        if (c.bitDepth > 8) {
            uint16_t value;
            std::memcpy(&value, at, sizeof value);
            return value;
        }
        return std::to_integer<uint32_t>(*at);
    }
};

FrameLayout layoutOf(int32_t format, int32_t width, int32_t height) {
    const auto layout = frameLayoutFor(format, width, height);
    // A missing layout is reported as a test failure at the caller's point of use.
    EXPECT_TRUE(layout);
    return *layout;
}

// The odd width 37 exercises the rounding of chroma samples. Frames 10 and 11 at speed 6 must show
// the pattern moved by 6 luma samples, which is 3 chroma samples in 4:2:2.
TEST(TestPatternGenerator, EveryFormatFillsItsFrameExactlyAndMovesAtItsSpeed) {
    TestPatternGenerator generator;
    for (const int32_t format : kPixelFormats) {
        SCOPED_TRACE("pixel format " + std::to_string(format));
        const FrameLayout layout = layoutOf(format, 37, 5);
        constexpr int32_t kSpeed = 6;
        const RenderedFrame first(layout, generator,
                                  {10, 10000.0, 0.0, 10000.0, TestPattern::Bands, kSpeed});
        const RenderedFrame next(layout, generator,
                                 {11, 10000.0, 0.0, 10000.0, TestPattern::Bands, kSpeed});
        EXPECT_TRUE(first.guardIntact());
        EXPECT_TRUE(next.guardIntact());
        for (int32_t c = 0; c < layout.channelCount; ++c) {
            SCOPED_TRACE(c);
            const int32_t shift = kSpeed / first.subsampling(c);
            const int32_t samples = first.samplesPerLine(c);
            std::set<uint32_t> levels;
            for (int32_t y = 0; y < layout.height; ++y) {
                for (int32_t x = 0; x < samples; ++x) {
                    levels.insert(first.sample(c, x, y));
                    // For 8 bits the bound is (1 << 8) - 1 = 255.
                    EXPECT_LE(first.sample(c, x, y), (1u << layout.channel(c).bitDepth) - 1);
                }
                // Only samples whose shifted partner is still inside the line are compared.
                for (int32_t x = 0; x + shift < samples; ++x) {
                    ASSERT_EQ(next.sample(c, x, y), first.sample(c, x + shift, y))
                        << "x " << x << " y " << y;
                }
            }
            // More than four distinct values, so a constant or two-level frame fails.
            EXPECT_GT(levels.size(), 4u) << "a pattern, not a flat image";
        }
        if (format == ZK_PF_RGBX888_PACKED) {
            // In RGBX the fourth byte of every pixel (indices 3, 7, 11, …) is padding and must
            // read 0xFF.
            for (std::size_t i = 3; i < layout.size; i += 4) {
                ASSERT_EQ(first.memory[i], std::byte{0xFF}) << "padding byte " << i;
            }
        }
    }
}

TEST(TestPatternGenerator, ExposureAndGainScaleTheBrightness) {
    TestPatternGenerator generator;
    const FrameLayout layout = layoutOf(ZK_PF_MONO8, 600, 2);
    const double reference = 10000.0;

    const RenderedFrame normal(layout, generator, {0, reference, 0.0});
    // Read before the next render, since the generator keeps the level of the latest frame only.
    const double normalLevel = generator.averageLevel();
    const RenderedFrame doubleExposure(layout, generator, {0, 2 * reference, 0.0});
    // 20·log10(2) ≈ 6.02 dB, which doubles the amplitude just as doubling the exposure does.
    const RenderedFrame sixDecibels(layout, generator, {0, reference, 20.0 * std::log10(2.0)});
    const RenderedFrame halfExposure(layout, generator, {0, reference / 2, 0.0});
    const double halfLevel = generator.averageLevel();
    const RenderedFrame dark(layout, generator, {0, 0.0, 0.0});

    EXPECT_NEAR(halfLevel, normalLevel / 2, 1.0);
    for (int32_t x = 0; x < layout.width; ++x) {
        SCOPED_TRACE(x);
        // Twice the exposure or 6 dB more gain: the same picture, twice as bright (clipped).
        EXPECT_NEAR(doubleExposure.sample(0, x, 0), sixDecibels.sample(0, x, 0), 1.0);
        // The doubled value clips at 255, and the tolerance of 2 allows for rounding in both
        // frames.
        EXPECT_NEAR(doubleExposure.sample(0, x, 0), std::min(2.0 * normal.sample(0, x, 0), 255.0),
                    2.0);
        EXPECT_NEAR(halfExposure.sample(0, x, 0), normal.sample(0, x, 0) / 2.0, 1.0);
        EXPECT_EQ(dark.sample(0, x, 0), 0u);
    }
}

TEST(TestPatternGenerator, PatternsLookAsNamed) {
    TestPatternGenerator generator;
    const FrameLayout layout = layoutOf(ZK_PF_MONO8, 128, 64);
    auto frame = [&](TestPattern pattern, uint64_t frameNr, int32_t speed) {
        return RenderedFrame(layout, generator, {frameNr, 10000.0, 0.0, 10000.0, pattern, speed});
    };
    const RenderedFrame black = frame(TestPattern::Black, 3, 4);
    const RenderedFrame board = frame(TestPattern::Checkerboard, 0, 0);
    const RenderedFrame still = frame(TestPattern::Bands, 7, 0);
    const RenderedFrame stillLater = frame(TestPattern::Bands, 8, 0);
    const RenderedFrame noise = frame(TestPattern::Noise, 1, 4);
    const RenderedFrame noiseLater = frame(TestPattern::Noise, 2, 4);
    int noiseChanges = 0;
    std::set<uint32_t> noiseLevels;
    for (int32_t y = 0; y < layout.height; ++y) {
        for (int32_t x = 0; x < layout.width; ++x) {
            ASSERT_EQ(black.sample(0, x, y), 0u);
            // Squares of 32: the neighbour square across or down differs, diagonally it agrees.
            const uint32_t square = board.sample(0, x, y);
            // 128 and 64 are multiples of 32, so wrapping keeps the checkerboard's phase.
            ASSERT_NE(square, board.sample(0, (x + 32) % 128, y)) << x << "," << y;
            ASSERT_NE(square, board.sample(0, x, (y + 32) % 64)) << x << "," << y;
            ASSERT_EQ(square, board.sample(0, (x + 32) % 128, (y + 32) % 64)) << x << "," << y;
            ASSERT_EQ(still.sample(0, x, y), stillLater.sample(0, x, y)) << "speed 0 stays";
            noiseChanges += noise.sample(0, x, y) != noiseLater.sample(0, x, y);
            noiseLevels.insert(noise.sample(0, x, y));
        }
    }
    // More than half of the 128×64 = 8192 pixels must change between noise frames 1 and 2.
    EXPECT_GT(noiseChanges, layout.width * layout.height / 2);
    // More than 200 of the 256 possible 8-bit levels must occur.
    EXPECT_GT(noiseLevels.size(), 200u);
}

TEST(TestPatternGenerator, HighBitFormatsSaturateAtTheirOwnMaximum) {
    TestPatternGenerator generator;
    for (const auto& [format, maximum] : {std::pair{ZK_PF_MONO10, 1023u},
                                          {ZK_PF_MONO12, 4095u},
                                          {ZK_PF_MONO14, 16383u},
                                          {ZK_PF_MONO16, 65535u}}) {
        SCOPED_TRACE("pixel format " + std::to_string(format));
        const FrameLayout layout = layoutOf(format, 600, 1);
        // 12 dB of gain is about four times the amplitude, enough to push the brightest samples to
        // the limit.
        const RenderedFrame bright(layout, generator, {0, 10000.0, 12.0});
        uint32_t highest = 0;
        for (int32_t x = 0; x < layout.width; ++x) {
            highest = std::max(highest, bright.sample(0, x, 0));
        }
        // The peak must equal the format's own maximum, e.g. 1023 for Mono10, not the 16-bit
        // container's 65535.
        EXPECT_EQ(highest, maximum);
    }
}

} // namespace
} // namespace zkdm
