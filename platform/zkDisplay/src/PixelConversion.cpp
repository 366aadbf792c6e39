#include "PixelConversion.h"

#include <algorithm>
#include <cstdint>

namespace zkdisplay {
namespace {

// The loops below are plain code that the compiler vectorises, built once per vector width
// (AVX-512, AVX2, SSE2); the processor's best is picked when the program loads.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZKD_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define ZKD_VECTOR_CLONES
#endif

// `shift` is 2 to 8, so a shifted level fits a signed 16-bit lane, where SSE2 has a minimum
// instruction; unsigned lanes or wider arithmetic make the compiler emulate one at two to
// three times the cost.
ZKD_VECTOR_CLONES
void greyLine(const std::uint16_t* __restrict source, uchar* __restrict target, int width,
              int shift) {
    for (int x = 0; x < width; ++x) {
        const auto level = static_cast<std::int16_t>(source[x] >> shift);
        target[x] = static_cast<uchar>(level < 255 ? level : 255);
    }
}

ZKD_VECTOR_CLONES
void planarLine(const uchar* __restrict blue, const uchar* __restrict green,
                const uchar* __restrict red, std::uint32_t* __restrict target, int width) {
    for (int x = 0; x < width; ++x) {
        target[x] = 0xFF000000u | std::uint32_t{red[x]} << 16 | std::uint32_t{green[x]} << 8 |
                    std::uint32_t{blue[x]};
    }
}

ZKD_VECTOR_CLONES
void redFirstLine(const uchar* __restrict source, std::uint32_t* __restrict target, int width) {
    for (int x = 0; x < width; ++x) {
        const uchar* p = source + 3 * x;
        target[x] = 0xFF000000u | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 |
                    std::uint32_t{p[2]};
    }
}

// The colour terms one chroma pair adds to the luma of its two pixels, in 16.16 fixed point
// with the rounding half folded in.
struct Chroma {
    int red;
    int green;
    int blue;
};

Chroma chromaOf(int u, int v) {
    const int cb = u - 128;
    const int cr = v - 128;
    return {91881 * cr + 32768, -22554 * cb - 46802 * cr + 32768, 116130 * cb + 32768};
}

std::uint32_t rgbOf(int luma, const Chroma& c) {
    const auto channel = [luma](int term) {
        return static_cast<std::uint32_t>(std::clamp(luma + (term >> 16), 0, 255));
    };
    return 0xFF000000u | channel(c.red) << 16 | channel(c.green) << 8 | channel(c.blue);
}

// One line of pixel pairs; an odd width leaves the last pair's second pixel out.
template <typename PairAt> void yuvLine(PairAt pairAt, std::uint32_t* target, int width) {
    for (int x = 0; x + 1 < width; x += 2) {
        const auto [y0, y1, u, v] = pairAt(x / 2);
        const Chroma chroma = chromaOf(u, v);
        target[x] = rgbOf(y0, chroma);
        target[x + 1] = rgbOf(y1, chroma);
    }
    if (width % 2 != 0) {
        const auto [y0, y1, u, v] = pairAt(width / 2);
        target[width - 1] = rgbOf(y0, chromaOf(u, v));
    }
}

struct YuvPair {
    int y0;
    int y1;
    int u;
    int v;
};

void convertGrey16(const SourceFrame& f, uchar* target, qsizetype targetPitch) {
    const int shift = f.significantBits - 8;
    for (int y = 0; y < f.height; ++y) {
        // The frame's planes and pitches are 2-byte aligned (acceptFrame).
        const auto* line = reinterpret_cast<const std::uint16_t*>(f.planes[0] + y * f.pitches[0]);
        greyLine(line, target + y * targetPitch, f.width, shift);
    }
}

void convertRgbPlanar(const SourceFrame& f, uchar* target, qsizetype targetPitch) {
    for (int y = 0; y < f.height; ++y) {
        planarLine(f.planes[0] + y * f.pitches[0], f.planes[1] + y * f.pitches[1],
                   f.planes[2] + y * f.pitches[2],
                   reinterpret_cast<std::uint32_t*>(target + y * targetPitch), f.width);
    }
}

void convertRgb24(const SourceFrame& f, uchar* target, qsizetype targetPitch) {
    for (int y = 0; y < f.height; ++y) {
        redFirstLine(f.planes[0] + y * f.pitches[0],
                     reinterpret_cast<std::uint32_t*>(target + y * targetPitch), f.width);
    }
}

void convertYuvPacked(const SourceFrame& f, uchar* target, qsizetype targetPitch) {
    for (int y = 0; y < f.height; ++y) {
        const uchar* line = f.planes[0] + y * f.pitches[0];
        yuvLine(
            [line](int pair) {
                const uchar* p = line + 4 * pair;
                return YuvPair{p[0], p[2], p[1], p[3]};
            },
            reinterpret_cast<std::uint32_t*>(target + y * targetPitch), f.width);
    }
}

void convertYuvPlanar(const SourceFrame& f, uchar* target, qsizetype targetPitch) {
    for (int y = 0; y < f.height; ++y) {
        const uchar* luma = f.planes[0] + y * f.pitches[0];
        const uchar* u = f.planes[1] + y * f.pitches[1];
        const uchar* v = f.planes[2] + y * f.pitches[2];
        yuvLine(
            [&](int pair) {
                // The second luma sample of an odd width's last pair is not read.
                const int second = 2 * pair + 1 < f.width ? luma[2 * pair + 1] : 0;
                return YuvPair{luma[2 * pair], second, u[pair], v[pair]};
            },
            reinterpret_cast<std::uint32_t*>(target + y * targetPitch), f.width);
    }
}

} // namespace

bool drawsDirectly(PixelLayout layout) {
    return layout == PixelLayout::Grey8 || layout == PixelLayout::Bgr24 ||
           layout == PixelLayout::Bgrx32;
}

bool convertsToGrey(PixelLayout layout) {
    return layout == PixelLayout::Grey8 || layout == PixelLayout::Grey16;
}

void convertFrame(const SourceFrame& frame, uchar* target, qsizetype targetPitch) {
    switch (frame.layout) {
    case PixelLayout::Grey16:
        convertGrey16(frame, target, targetPitch);
        break;
    case PixelLayout::RgbPlanar:
        convertRgbPlanar(frame, target, targetPitch);
        break;
    case PixelLayout::Rgb24:
        convertRgb24(frame, target, targetPitch);
        break;
    case PixelLayout::Yuv422Packed:
        convertYuvPacked(frame, target, targetPitch);
        break;
    case PixelLayout::Yuv422Planar:
        convertYuvPlanar(frame, target, targetPitch);
        break;
    case PixelLayout::Grey8:
    case PixelLayout::Bgr24:
    case PixelLayout::Bgrx32:
        break;
    }
}

} // namespace zkdisplay
