/*
 * Checks a caller's image description and turns it into a SourceFrame. The format and bits per
 * pixel pick a layout. From the layout come each plane's needed line length, pitch and alignment,
 * and every plane is checked against these before its pointer and pitch are stored. A width or
 * height of 0 gives an empty frame without looking at the planes.
 */
#include "SourceFrame.h"

#include "zkDisplay.h"

#include <cstdint>
#include <limits>

namespace zkdisplay {
namespace {

// Caps one plane's byte span so offsets into it fit a signed 32-bit value.
constexpr qint64 kMaxPlaneBytes = std::numeric_limits<std::int32_t>::max();

// One plane as the layout needs it: bytes a line covers, and the alignment of its samples.
struct PlaneNeed {
    qint64 lineBytes = 0;
    qint64 pitch = 0;
    int alignment = 1;
};

// Whether `height` lines of `need` at `plane` stay within the limits the display accepts.
bool planeFits(const void* plane, const PlaneNeed& need, int height) {
    if (plane == nullptr || need.pitch < need.lineBytes) {
        return false;
    }
    // The span up to the last byte read: height 3, pitch 100 and lineBytes 80 give 100*2+80 = 280.
    // Height is at least 1 here, because acceptFrame returns early on 0.
    if (need.pitch * (height - 1) + need.lineBytes > kMaxPlaneBytes) {
        return false;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(plane);
    // Both the start address and the pitch must be multiples of the alignment, so every line
    // starts aligned for 16- or 32-bit reads.
    return address % static_cast<unsigned>(need.alignment) == 0 && need.pitch % need.alignment == 0;
}

// The layout of one-plane formats from their bits per pixel; nothing for other values.
std::optional<PixelLayout> onePlaneLayout(int format, int bitsPerPixel) {
    if (format == ZKD_FORMAT_PACKED_RGB) {
        if (bitsPerPixel == 24) {
            return PixelLayout::Bgr24;
        }
        if (bitsPerPixel == 32) {
            return PixelLayout::Bgrx32;
        }
        return std::nullopt;
    }
    // Mono takes 8 bits as bytes and 10, 12, 14 or 16 bits as 16-bit words; any other count is
    // refused.
    switch (bitsPerPixel) {
    case 8:
        return PixelLayout::Grey8;
    case 10:
    case 12:
    case 14:
    case 16:
        return PixelLayout::Grey16;
    default:
        return std::nullopt;
    }
}

std::optional<PixelLayout> layoutOf(int format, int bitsPerPixel) {
    switch (format) {
    case ZKD_FORMAT_PACKED_RGB:
    case ZKD_FORMAT_MONO:
        return onePlaneLayout(format, bitsPerPixel);
    case ZKD_FORMAT_RGB_PLANAR:
        return PixelLayout::RgbPlanar;
    case ZKD_FORMAT_YUV422_PACKED:
        return PixelLayout::Yuv422Packed;
    case ZKD_FORMAT_YUV422_PLANAR:
        return PixelLayout::Yuv422Planar;
    case ZKD_FORMAT_PACKED_RGB_RED_FIRST:
        return bitsPerPixel == 24 ? std::optional(PixelLayout::Rgb24) : std::nullopt;
    default:
        return std::nullopt;
    }
}

int planesOf(PixelLayout layout) {
    return layout == PixelLayout::RgbPlanar || layout == PixelLayout::Yuv422Planar ? 3 : 1;
}

// What each plane of `layout` needs for `width` pixels a line at the caller's `pitch`.
std::array<PlaneNeed, 3> needsOf(PixelLayout layout, qint64 width, qint64 pitch) {
    // Pairs round up: a width of 5 gives 3 pairs, so a packed YUV line must hold 12 bytes even
    // though its last pair is only half shown.
    const qint64 pairs = (width + 1) / 2;
    switch (layout) {
    case PixelLayout::Grey8:
        return {{{width, pitch, 1}}};
    case PixelLayout::Grey16:
        return {{{2 * width, pitch, 2}}};
    case PixelLayout::Bgr24:
    case PixelLayout::Rgb24:
        return {{{3 * width, pitch, 1}}};
    case PixelLayout::Bgrx32:
        return {{{4 * width, pitch, 4}}};
    case PixelLayout::Yuv422Packed:
        return {{{4 * pairs, pitch, 1}}};
    case PixelLayout::RgbPlanar:
        return {{{width, pitch, 1}, {width, pitch, 1}, {width, pitch, 1}}};
    case PixelLayout::Yuv422Planar: {
        // Chroma planes use half the caller's pitch, rounded up; a pitch of 101 gives 51.
        const qint64 chromaPitch = (pitch + 1) / 2;
        return {{{width, pitch, 1}, {pairs, chromaPitch, 1}, {pairs, chromaPitch, 1}}};
    }
    }
    return {};
}

} // namespace

std::optional<SourceFrame> acceptFrame(const ImageDescription& d) {
    // Negative values and sides over kMaxImageSide are refused before any multiplication, which
    // keeps every product well inside qint64.
    if (d.width < 0 || d.height < 0 || d.linePitch < 0 || d.width > kMaxImageSide ||
        d.height > kMaxImageSide) {
        return std::nullopt;
    }
    const std::optional<PixelLayout> layout = layoutOf(d.format, d.bitsPerPixel);
    if (!layout) {
        return std::nullopt;
    }
    SourceFrame frame;
    frame.layout = *layout;
    // A zero side returns an empty frame with the chosen layout and no plane checks; the format is
    // still validated first.
    if (d.width == 0 || d.height == 0) {
        return frame;
    }
    const int planeCount = planesOf(*layout);
    // A caller may pass extra planes, up to 3 in all; only the layout's count is checked and
    // stored.
    if (d.planes == nullptr || d.planeCount < planeCount || d.planeCount > 3) {
        return std::nullopt;
    }
    const std::array<PlaneNeed, 3> needs = needsOf(*layout, d.width, d.linePitch);
    for (int i = 0; i < planeCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        if (!planeFits(d.planes[i], needs[index], d.height)) {
            return std::nullopt;
        }
        frame.planes[index] = static_cast<const uchar*>(d.planes[i]);
        frame.pitches[index] = needs[index].pitch;
    }
    frame.width = d.width;
    frame.height = d.height;
    // Only Grey16 keeps its bit count; convertGrey16 shifts each sample right by significantBits
    // minus 8.
    frame.significantBits = *layout == PixelLayout::Grey16 ? d.bitsPerPixel : 8;
    return frame;
}

} // namespace zkdisplay
