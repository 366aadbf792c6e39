/*
 * Renders test frames by copying slices of a few precomputed, already encoded pattern lines.
 * render first calls prepare, which rebuilds lines_ and averageLevel_ only when format, width,
 * brightness or pattern differ from the cached Key. It then uses lineStart to pick, for every
 * image line, where in that pattern line the copy begins. The start depends on the line number,
 * the frame number and the speed, which makes the bands diagonal, the checker squares alternate
 * and the noise differ per line and frame. Every format is built from the same scaled colours
 * given by colourAt.
 */
#include "TestPatternGenerator.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace zkdm {
namespace {

// The repeat lengths from which period() derives each pattern's cycle: the band ramp, the side of
// a checker square and the noise line.
constexpr int32_t kBandsPeriod = 512;
constexpr int32_t kSquare = 32;
constexpr int32_t kNoisePeriod = 4096;

struct Rgb {
    double r, g, b;
};

// A ramp up and down over one period, 0...1.
double triangle(int32_t p) {
    constexpr double half = kBandsPeriod / 2;
    p %= kBandsPeriod;
    // Rises over the first half of the period and falls over the second: p = 128 gives 0.5, p =
    // 256 gives 1.0 and p = 384 gives 0.5 again.
    return p < kBandsPeriod / 2 ? p / half : (kBandsPeriod - p) / half;
}

// A well-mixed 32-bit hash: the same noise for the same position every time.
uint32_t mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return static_cast<uint32_t>(x);
}

double noise(uint64_t position, uint64_t channel) {
    // Keeps the low 16 bits of the hash and maps them to 0...1, so noise is always in range before
    // scaling.
    return (mix(position * 3 + channel) & 0xFFFF) / 65535.0;
}

// The unscaled colour of the pattern at position p of its line; monochrome formats take r.
Rgb colourAt(TestPattern pattern, int32_t p) {
    switch (pattern) {
    case TestPattern::Bands:
        // Each channel is shifted by a third of the period, so the colours peak at different
        // positions.
        return {triangle(p), triangle(p + kBandsPeriod / 3), triangle(p + 2 * kBandsPeriod / 3)};
    case TestPattern::Checkerboard: {
        // Squares alternate between 0.1 and 0.9 every kSquare positions, so one cycle is 2 *
        // kSquare.
        const double level = (p / kSquare) % 2 == 0 ? 0.1 : 0.9;
        return {level, level, level};
    }
    case TestPattern::Noise: {
        // The noise repeats after kNoisePeriod positions, which keeps the precomputed line finite.
        const auto position = static_cast<uint64_t>(p % kNoisePeriod);
        return {noise(position, 0), noise(position, 1), noise(position, 2)};
    }
    case TestPattern::Black:
        break;
    }
    return {0, 0, 0};
}

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

Rgb scaled(const Rgb& c, double brightness) {
    return {clamp01(c.r * brightness), clamp01(c.g * brightness), clamp01(c.b * brightness)};
}

uint8_t to8(double v) {
    return static_cast<uint8_t>(std::lround(clamp01(v) * 255.0));
}

// Full-range BT.601 conversion, all values 0...1 (chroma centred on 0.5).
double lumaOf(const Rgb& c) {
    return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}
double blueDifferenceOf(const Rgb& c) {
    return 0.5 - 0.168736 * c.r - 0.331264 * c.g + 0.5 * c.b;
}
double redDifferenceOf(const Rgb& c) {
    return 0.5 + 0.5 * c.r - 0.418688 * c.g - 0.081312 * c.b;
}

void put16(std::byte* at, uint16_t value) {
    std::memcpy(at, &value, sizeof value);
}

// Where line y of frame `frameNr` starts in the pattern line.
int32_t lineStart(const PatternParameters& parameters, int32_t y) {
    const int32_t period = TestPatternGenerator::period(parameters.pattern);
    // The sideways shift for this frame, wrapped into one cycle. For example, frame 10 at speed 4
    // with Bands gives 40 % 512 = 40. A negative speed counts as 0.
    const auto shift = static_cast<int32_t>(
        (parameters.frameNr * static_cast<uint64_t>(std::max(parameters.speed, 0))) %
        static_cast<uint64_t>(period));
    switch (parameters.pattern) {
    case TestPattern::Bands:
        // Adding y moves each line one position further along, which slants the bands.
        return (shift + y) % period;
    case TestPattern::Checkerboard:
        // Every other row of squares starts half a cycle later, which turns stripes into a
        // checkerboard.
        return (shift + ((y / kSquare) % 2) * kSquare) % period;
    case TestPattern::Noise:
        // Noise ignores the shift and takes a hashed start per line and frame, so lines and frames
        // never look alike.
        return static_cast<int32_t>(mix(parameters.frameNr * 65537 + static_cast<uint64_t>(y)) %
                                    static_cast<uint32_t>(period));
    case TestPattern::Black:
        break;
    }
    return 0;
}

} // namespace

double TestPatternGenerator::brightness(const PatternParameters& p) {
    // A linear exposure ratio times the gain converted from dB. For example, 20000 us against a
    // 10000 us reference at 6 dB gives about 2 * 1.995 = 3.99, and scaled() then clips each
    // channel at 1.
    const double scale = p.exposure_us / p.referenceExposure_us * std::pow(10.0, p.gain_dB / 20.0);
    // A zero reference exposure gives infinity or NaN here. That case, and any negative scale,
    // renders black.
    return std::isfinite(scale) && scale > 0.0 ? scale : 0.0;
}

int32_t TestPatternGenerator::period(TestPattern pattern) {
    switch (pattern) {
    case TestPattern::Bands:
        return kBandsPeriod;
    case TestPattern::Checkerboard:
        return 2 * kSquare;
    case TestPattern::Noise:
        return kNoisePeriod;
    case TestPattern::Black:
        break;
    }
    // Black still reports a cycle of 2, so prepare divides by a non-zero cycle and builds at least
    // one pixel pair.
    return 2;
}

void TestPatternGenerator::prepare(const FrameLayout& layout, double brightness,
                                   TestPattern pattern) {
    const Key key{layout.pixelFormat, layout.width, brightness, pattern};
    // Brightness is compared exactly, so any change of exposure or gain rebuilds the lines.
    if (key == prepared_) {
        return;
    }
    const int32_t cycle = period(pattern);
    // Positions needed: any start within one cycle plus a whole line, rounded up to pairs.
    const int32_t positions = (cycle + layout.width + 2) & ~1;
    const auto count = static_cast<std::size_t>(positions);
    auto colour = [&](int32_t p) { return scaled(colourAt(pattern, p), brightness); };
    double levelSum = 0.0;
    for (auto& line : lines_) {
        line.clear();
    }
    switch (layout.pixelFormat) {
    case ZK_PF_MONO8:
        lines_[0].resize(count);
        for (int32_t p = 0; p < positions; ++p) {
            lines_[0][static_cast<std::size_t>(p)] = std::byte{to8(colour(p).r)};
        }
        // The level sums run over one cycle only, not over the positions built.
        for (int32_t p = 0; p < cycle; ++p) {
            levelSum += to8(colour(p).r);
        }
        break;
    case ZK_PF_MONO10:
    case ZK_PF_MONO12:
    case ZK_PF_MONO14:
    case ZK_PF_MONO16: {
        // The full scale of the channel's bit depth, for example 1023 for 10 bits. Samples are
        // written in host byte order by put16.
        const double maxValue = (1 << layout.channel(0).bitDepth) - 1;
        auto sample = [&](int32_t p) {
            return static_cast<uint16_t>(std::lround(colour(p).r * maxValue));
        };
        lines_[0].resize(count * 2);
        for (int32_t p = 0; p < positions; ++p) {
            put16(&lines_[0][static_cast<std::size_t>(p) * 2], sample(p));
        }
        for (int32_t p = 0; p < cycle; ++p) {
            levelSum += sample(p);
        }
        break;
    }
    case ZK_PF_RGBX888_PACKED:
        lines_[0].resize(count * 4);
        for (int32_t p = 0; p < positions; ++p) {
            const Rgb c = colour(p);
            std::byte* px = &lines_[0][static_cast<std::size_t>(p) * 4];
            // Bytes are stored as blue, green, red and then the fourth byte.
            px[0] = std::byte{to8(c.b)};
            px[1] = std::byte{to8(c.g)};
            px[2] = std::byte{to8(c.r)};
            // Opaque: screen images of this layout treat the fourth byte as alpha.
            px[3] = std::byte{0xFF};
        }
        for (int32_t p = 0; p < cycle; ++p) {
            const Rgb c = colour(p);
            levelSum += (to8(c.r) + to8(c.g) + to8(c.b)) / 3.0;
        }
        break;
    case ZK_PF_RGB888_PLANAR:
        for (auto& line : lines_) {
            line.resize(count);
        }
        for (int32_t p = 0; p < positions; ++p) {
            const Rgb c = colour(p);
            const auto i = static_cast<std::size_t>(p);
            lines_[0][i] = std::byte{to8(c.r)};
            lines_[1][i] = std::byte{to8(c.g)};
            lines_[2][i] = std::byte{to8(c.b)};
        }
        for (int32_t p = 0; p < cycle; ++p) {
            const Rgb c = colour(p);
            levelSum += (to8(c.r) + to8(c.g) + to8(c.b)) / 3.0;
        }
        break;
    case ZK_PF_YUV422_PACKED:
    case ZK_PF_YUV422_PLANAR: {
        const bool packed = layout.pixelFormat == ZK_PF_YUV422_PACKED;
        const std::size_t pairs = count / 2;
        if (packed) {
            lines_[0].resize(pairs * 4);
        } else {
            lines_[0].resize(count);
            lines_[1].resize(pairs);
            lines_[2].resize(pairs);
        }
        // Each pixel pair gets its own two luma values. Both pixels share one U and one V,
        // computed from the mean of their colours.
        for (std::size_t m = 0; m < pairs; ++m) {
            const auto p = static_cast<int32_t>(2 * m);
            const Rgb left = colour(p);
            const Rgb right = colour(p + 1);
            const Rgb mean{(left.r + right.r) / 2, (left.g + right.g) / 2, (left.b + right.b) / 2};
            const std::byte y0{to8(lumaOf(left))};
            const std::byte y1{to8(lumaOf(right))};
            const std::byte u{to8(blueDifferenceOf(mean))};
            const std::byte v{to8(redDifferenceOf(mean))};
            if (packed) {
                std::byte* px = &lines_[0][m * 4];
                px[0] = y0;
                px[1] = u;
                px[2] = y1;
                px[3] = v;
            } else {
                lines_[0][2 * m] = y0;
                lines_[0][2 * m + 1] = y1;
                lines_[1][m] = u;
                lines_[2][m] = v;
            }
        }
        // For YUV formats the average level is the mean luma, ignoring chroma.
        for (int32_t p = 0; p < cycle; ++p) {
            levelSum += to8(lumaOf(colour(p)));
        }
        break;
    }
    default:
        assert(false && "frameLayoutFor gives no layout for other formats");
        break;
    }
    // The mean over one pattern cycle, not over the area actually rendered. For Noise it also
    // ignores the per-line starts.
    averageLevel_ = levelSum / cycle;
    prepared_ = key;
}

void TestPatternGenerator::render(const FrameLayout& layout, const PatternParameters& parameters,
                                  std::byte* data) {
    prepare(layout, brightness(parameters), parameters.pattern);
    // In YUV 4:2:2 a unit covers two pixels, so starts must fall on a pair boundary.
    const bool pairsOnly =
        layout.pixelFormat == ZK_PF_YUV422_PACKED || layout.pixelFormat == ZK_PF_YUV422_PLANAR;

    // Copies one slice of a pattern line into every line of a plane. `positionsPerUnit` is 2
    // where one unit of the line (a YUV pixel pair, a chroma sample) covers two pixels.
    auto fillPlane = [&](const ChannelLayout& plane, int32_t planeOffset,
                         const std::vector<std::byte>& line, std::size_t bytesPerUnit,
                         int32_t positionsPerUnit, std::size_t lineBytes) {
        std::byte* target = data + planeOffset;
        for (int32_t y = 0; y < layout.height; ++y) {
            int32_t start = lineStart(parameters, y);
            if (pairsOnly) {
                // Rounding down to an even start keeps each luma pair with its chroma. For
                // example, a start of 41 becomes 40.
                start &= ~1;
            }
            // The byte offset of the start. For packed YUV a start of 40 is unit 20, so the copy
            // begins at byte 80.
            const std::size_t from =
                static_cast<std::size_t>(start / positionsPerUnit) * bytesPerUnit;
            assert(from + lineBytes <= line.size());
            std::memcpy(target, line.data() + from, lineBytes);
            target += plane.linePitch;
        }
    };

    const auto width = static_cast<std::size_t>(layout.width);
    const auto& ch = layout.channels;
    switch (layout.pixelFormat) {
    case ZK_PF_MONO8:
    case ZK_PF_MONO10:
    case ZK_PF_MONO12:
    case ZK_PF_MONO14:
    case ZK_PF_MONO16:
    case ZK_PF_RGBX888_PACKED: {
        const auto bytes = static_cast<std::size_t>(layout.bytesPerPixel);
        fillPlane(ch[0], 0, lines_[0], bytes, 1, width * bytes);
        break;
    }
    case ZK_PF_YUV422_PACKED:
        // The packed YUV plane copies its whole line pitch from the pattern line.
        fillPlane(ch[0], 0, lines_[0], 4, 2, static_cast<std::size_t>(ch[0].linePitch));
        break;
    case ZK_PF_RGB888_PLANAR:
        for (std::size_t i = 0; i < 3; ++i) {
            fillPlane(ch[i], ch[i].offset, lines_[i], 1, 1, width);
        }
        break;
    case ZK_PF_YUV422_PLANAR:
        fillPlane(ch[0], 0, lines_[0], 1, 1, width);
        // The chroma planes hold one sample per pixel pair, so their starts are halved.
        fillPlane(ch[1], ch[1].offset, lines_[1], 1, 2, static_cast<std::size_t>(ch[1].linePitch));
        fillPlane(ch[2], ch[2].offset, lines_[2], 1, 2, static_cast<std::size_t>(ch[2].linePitch));
        break;
    default:
        break;
    }
}

} // namespace zkdm
