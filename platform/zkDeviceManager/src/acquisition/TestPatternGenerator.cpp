/*
 * Builds the moving test image in two stages. prepare encodes one long pattern line per plane into
 * lines_ for the current format, width and brightness, and caches it under a Key so that an
 * unchanged setup skips the rebuild. render then copies a slice of that line into every frame
 * line: each line starts one position later than the line above, and the whole frame moves
 * kStepPerFrame positions per frame. Colour formats use three triangle ramps a third of a cycle
 * apart, and the YUV formats convert them with full-range BT.601, sharing chroma within each pixel
 * pair. prepare also records the mean sample value over one cycle.
 */
#include "TestPatternGenerator.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace zkdm {
namespace {

constexpr int32_t kPeriod = TestPatternGenerator::kPeriod;

// The pattern's level at position p of a cycle: a ramp up and down, 0...1.
double triangle(int32_t p) {
    constexpr double half = kPeriod / 2;
    p %= kPeriod;
    // With kPeriod 512, half is 256: p 128 gives 0.5, p 256 gives 1, p 384 gives (512 - 384) / 256
    // = 0.5, and p 512 wraps to 0.
    return p < kPeriod / 2 ? p / half : (kPeriod - p) / half;
}

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

uint8_t to8(double v) {
    // The value is clamped before scaling and then rounded to nearest, so 0.5 becomes
    // lround(127.5) = 128 and any brightness above 1 saturates at 255.
    return static_cast<uint8_t>(std::lround(clamp01(v) * 255.0));
}

struct Rgb {
    double r, g, b;
};

Rgb colourAt(int32_t p, double brightness) {
    // The green and blue phases start kPeriod / 3 = 170 and 2 * kPeriod / 3 = 341 positions later
    // (integer division), so the three ramps peak at different places.
    return {clamp01(triangle(p) * brightness), clamp01(triangle(p + kPeriod / 3) * brightness),
            clamp01(triangle(p + 2 * kPeriod / 3) * brightness)};
}

// Full-range BT.601 conversion, all values 0...1 (chroma centred on 0.5).
double lumaOf(const Rgb& c) {
    return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}
double blueDifferenceOf(const Rgb& c) {
    // A grey input with r = g = b = c gives 0.5 - 0.5c + 0.5c = 0.5, which is neutral chroma;
    // redDifferenceOf behaves the same way.
    return 0.5 - 0.168736 * c.r - 0.331264 * c.g + 0.5 * c.b;
}
double redDifferenceOf(const Rgb& c) {
    return 0.5 + 0.5 * c.r - 0.418688 * c.g - 0.081312 * c.b;
}

int32_t significantBits(int32_t pixelFormat) {
    switch (pixelFormat) {
    case ZK_PF_MONO10:
        return 10;
    case ZK_PF_MONO12:
        return 12;
    case ZK_PF_MONO14:
        return 14;
    default:
        return 16;
    }
}

// memcpy stores the sample in host byte order and needs no 2-byte alignment at `at`.
void put16(std::byte* at, uint16_t value) {
    std::memcpy(at, &value, sizeof value);
}

} // namespace

double TestPatternGenerator::brightness(double exposure_us, double gain_dB) {
    const double scale = exposure_us / kReferenceExposure_us * std::pow(10.0, gain_dB / 20.0);
    // For example, 20000 µs at 6 dB gives 2 × 10^0.3 ≈ 3.99. A NaN, infinite, zero or negative
    // result gives 0, which means a black pattern.
    return std::isfinite(scale) && scale > 0.0 ? scale : 0.0;
}

void TestPatternGenerator::prepare(const FrameLayout& layout, double brightness) {
    const Key key{layout.pixelFormat, layout.width, brightness};
    // Brightness is compared exactly as a double, so any change in exposure or gain rebuilds the
    // lines.
    if (key == prepared_) {
        return;
    }
    // Positions needed: any start within one cycle plus a whole line, rounded up to pairs.
    const int32_t positions = (kPeriod + layout.width + 2) & ~1;
    const auto count = static_cast<std::size_t>(positions);
    double levelSum = 0.0;
    for (auto& line : lines_) {
        // All three lines are cleared first, so the planes a format does not use stay empty.
        line.clear();
    }
    switch (layout.pixelFormat) {
    case ZK_PF_MONO8:
        lines_[0].resize(count);
        for (int32_t p = 0; p < positions; ++p) {
            lines_[0][static_cast<std::size_t>(p)] = std::byte{to8(triangle(p) * brightness)};
        }
        // The mean is taken over exactly one cycle, so it does not depend on the width.
        for (int32_t p = 0; p < kPeriod; ++p) {
            levelSum += to8(triangle(p) * brightness);
        }
        break;
    case ZK_PF_MONO10:
    case ZK_PF_MONO12:
    case ZK_PF_MONO14:
    case ZK_PF_MONO16: {
        // Mono10 gives 1023 and Mono16 gives 65535.
        const double maxValue = (1 << significantBits(layout.pixelFormat)) - 1;
        auto sample = [&](int32_t p) {
            return static_cast<uint16_t>(std::lround(clamp01(triangle(p) * brightness) * maxValue));
        };
        // Each position takes two bytes.
        lines_[0].resize(count * 2);
        for (int32_t p = 0; p < positions; ++p) {
            put16(&lines_[0][static_cast<std::size_t>(p) * 2], sample(p));
        }
        for (int32_t p = 0; p < kPeriod; ++p) {
            levelSum += sample(p);
        }
        break;
    }
    case ZK_PF_RGBX888_PACKED:
        lines_[0].resize(count * 4);
        for (int32_t p = 0; p < positions; ++p) {
            const Rgb c = colourAt(p, brightness);
            std::byte* px = &lines_[0][static_cast<std::size_t>(p) * 4];
            // The bytes are written in B, G, R order to match the channel offsets 2, 1, 0 that
            // frameLayoutFor gives this format.
            px[0] = std::byte{to8(c.b)};
            px[1] = std::byte{to8(c.g)};
            px[2] = std::byte{to8(c.r)};
            // Opaque: screen images of this layout treat the fourth byte as alpha.
            px[3] = std::byte{0xFF};
        }
        for (int32_t p = 0; p < kPeriod; ++p) {
            const Rgb c = colourAt(p, brightness);
            levelSum += (to8(c.r) + to8(c.g) + to8(c.b)) / 3.0;
        }
        break;
    case ZK_PF_RGB888_PLANAR:
        for (auto& line : lines_) {
            line.resize(count);
        }
        for (int32_t p = 0; p < positions; ++p) {
            const Rgb c = colourAt(p, brightness);
            const auto i = static_cast<std::size_t>(p);
            lines_[0][i] = std::byte{to8(c.r)};
            lines_[1][i] = std::byte{to8(c.g)};
            lines_[2][i] = std::byte{to8(c.b)};
        }
        for (int32_t p = 0; p < kPeriod; ++p) {
            const Rgb c = colourAt(p, brightness);
            levelSum += (to8(c.r) + to8(c.g) + to8(c.b)) / 3.0;
        }
        break;
    case ZK_PF_YUV422_PACKED:
    case ZK_PF_YUV422_PLANAR: {
        const bool packed = layout.pixelFormat == ZK_PF_YUV422_PACKED;
        // count is even, so no position is lost when positions are grouped into pairs.
        const std::size_t pairs = count / 2;
        if (packed) {
            lines_[0].resize(pairs * 4);
        } else {
            lines_[0].resize(count);
            lines_[1].resize(pairs);
            lines_[2].resize(pairs);
        }
        for (std::size_t m = 0; m < pairs; ++m) {
            const auto p = static_cast<int32_t>(2 * m);
            const Rgb left = colourAt(p, brightness);
            const Rgb right = colourAt(p + 1, brightness);
            // U and V come from the mean colour of the two pixels, giving one chroma sample per
            // pair (4:2:2).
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
        for (int32_t p = 0; p < kPeriod; ++p) {
            // For the YUV formats the average level is the mean luma only.
            levelSum += to8(lumaOf(colourAt(p, brightness)));
        }
        break;
    }
    default:
        assert(false && "frameLayoutFor gives no layout for other formats");
        break;
    }
    // Every case above summed exactly kPeriod positions; a format that reaches the default case
    // leaves the average at 0.
    averageLevel_ = levelSum / kPeriod;
    prepared_ = key;
}

void TestPatternGenerator::render(const FrameLayout& layout, const PatternParameters& parameters,
                                  std::byte* data) {
    prepare(layout, brightness(parameters.exposure_us, parameters.gain_dB));
    // The multiplication is done in 64 bits before the modulo. For example, frame 200 gives 800 %
    // 512 = 288.
    const auto shift = static_cast<int32_t>((parameters.frameNr * kStepPerFrame) % kPeriod);
    const bool pairsOnly =
        layout.pixelFormat == ZK_PF_YUV422_PACKED || layout.pixelFormat == ZK_PF_YUV422_PLANAR;

    // Copies one slice of a pattern line into every line of a plane. `positionsPerUnit` is 2
    // where one unit of the line (a YUV pixel pair, a chroma sample) covers two pixels.
    auto fillPlane = [&](const ChannelLayout& plane, int32_t planeOffset,
                         const std::vector<std::byte>& line, std::size_t bytesPerUnit,
                         int32_t positionsPerUnit, std::size_t lineBytes) {
        std::byte* target = data + planeOffset;
        int32_t position = shift;
        for (int32_t y = 0; y < layout.height; ++y) {
            // For the YUV formats the start is rounded down to even, so positions 288 and 289 both
            // start at 288.
            const int32_t start = pairsOnly ? (position & ~1) : position;
            const std::size_t from =
                static_cast<std::size_t>(start / positionsPerUnit) * bytesPerUnit;
            assert(from + lineBytes <= line.size());
            std::memcpy(target, line.data() + from, lineBytes);
            target += plane.linePitch;
            // Wrapping keeps the start below kPeriod, and the line was prepared for exactly that
            // range of starts.
            if (++position == kPeriod) {
                position = 0;
            }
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
        // The packed YUV format copies the whole line pitch, which for an odd width includes the
        // last pair's second pixel.
        fillPlane(ch[0], 0, lines_[0], 4, 2, static_cast<std::size_t>(ch[0].linePitch));
        break;
    case ZK_PF_RGB888_PLANAR:
        for (std::size_t i = 0; i < 3; ++i) {
            fillPlane(ch[i], ch[i].offset, lines_[i], 1, 1, width);
        }
        break;
    case ZK_PF_YUV422_PLANAR:
        fillPlane(ch[0], 0, lines_[0], 1, 1, width);
        // Each chroma plane copies its own line pitch, which is one byte per pixel pair.
        fillPlane(ch[1], ch[1].offset, lines_[1], 1, 2, static_cast<std::size_t>(ch[1].linePitch));
        fillPlane(ch[2], ch[2].offset, lines_[2], 1, 2, static_cast<std::size_t>(ch[2].linePitch));
        break;
    default:
        break;
    }
}

} // namespace zkdm
