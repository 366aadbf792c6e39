#pragma once

#include <QtGlobal>

#include <array>
#include <optional>

namespace zkdisplay {

// How the samples of an accepted image lie in its planes.
enum class PixelLayout {
    Grey8,        // one byte per pixel
    Grey16,       // one native 16-bit word per pixel, `significantBits` of it used
    Bgr24,        // bytes blue, green, red
    Bgrx32,       // one little-endian word 0xxxRRGGBB
    Rgb24,        // bytes red, green, blue
    RgbPlanar,    // planes blue, green, red, a byte per sample
    Yuv422Packed, // pairs Y0 U Y1 V
    Yuv422Planar, // planes Y, U, V; U and V at half the horizontal resolution
};

// An image the display accepted: where its planes are and how to read them. Every plane
// holds `height` lines at its pitch, each at least as long as the layout needs.
struct SourceFrame {
    PixelLayout layout = PixelLayout::Grey8;
    int width = 0;
    int height = 0;
    int significantBits = 8;
    std::array<const uchar*, 3> planes{};
    std::array<qsizetype, 3> pitches{};

    bool empty() const { return width == 0 || height == 0; }
};

// An image as a caller hands it over (see setImagePlanes).
struct ImageDescription {
    const void* const* planes = nullptr;
    int planeCount = 0;
    int format = 0;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int linePitch = 0;
};

inline constexpr int kMaxImageSide = 65535;

// The frame `description` describes: an empty frame for a width or height of 0, nothing when
// the description is refused (unknown format or bits per pixel, negative or oversized
// numbers, too few or null planes, a pitch shorter than a line, misaligned 16- or 32-bit
// samples, a plane reaching more than 2^31 - 1 bytes).
std::optional<SourceFrame> acceptFrame(const ImageDescription& description);

} // namespace zkdisplay
