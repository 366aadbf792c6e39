/*
 * Turns a pixel format and frame size into a FrameLayout: the bytes per pixel, each channel's
 * offset, line pitch, pixel pitch, bit depth and name, and the total frame size. Sizes are
 * computed in 64 bits and are rejected above kMaxFrameBytes before anything is narrowed to the
 * 32-bit fields. describeFrame then copies such a layout, together with a data pointer, into an
 * ImageBuffer for readers.
 */
#include "FrameLayout.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <limits>

namespace zkdm {
namespace {

// The limit is 2^31 - 1 because channel offsets and pitches are int32.
constexpr int64_t kMaxFrameBytes = std::numeric_limits<int32_t>::max();

int32_t monoBitDepth(int32_t pixelFormat) {
    switch (pixelFormat) {
    case ZK_PF_MONO8:
        return 8;
    case ZK_PF_MONO10:
        return 10;
    case ZK_PF_MONO12:
        return 12;
    case ZK_PF_MONO14:
        return 14;
    case ZK_PF_MONO16:
        return 16;
    default:
        // 0 is returned for formats that are not mono; only the mono case calls this.
        return 0;
    }
}

// Sets the pixel size and the channels of `layout`.
void setChannels(FrameLayout& layout, int32_t bytesPerPixel,
                 std::initializer_list<ChannelLayout> channels) {
    layout.bytesPerPixel = bytesPerPixel;
    layout.channelCount = static_cast<int32_t>(channels.size());
    // Channels beyond the list keep their defaults; every call in this file passes at most three
    // channels, the size of the array.
    std::copy(channels.begin(), channels.end(), layout.channels.begin());
}

} // namespace

std::optional<FrameLayout> frameLayoutFor(int32_t pixelFormat, int32_t width, int32_t height) {
    // Dimensions outside 1...65535 are rejected first, so each per-line pitch below fits an int32.
    if (width < 1 || height < 1 || width > kMaxFrameDimension || height > kMaxFrameDimension) {
        return std::nullopt;
    }
    const int64_t w = width;
    const int64_t h = height;
    // Rounding up means width 641 gives 321 chroma samples.
    const int64_t halfWidth = (w + 1) / 2; // chroma samples per line of the 4:2:2 formats
    FrameLayout layout;
    layout.pixelFormat = pixelFormat;
    layout.width = width;
    layout.height = height;
    int64_t size = 0;
    switch (pixelFormat) {
    case ZK_PF_MONO8:
    case ZK_PF_MONO10:
    case ZK_PF_MONO12:
    case ZK_PF_MONO14:
    case ZK_PF_MONO16: {
        const int32_t bytes = pixelFormat == ZK_PF_MONO8 ? 1 : 2;
        const int32_t pitch = static_cast<int32_t>(w * bytes);
        setChannels(layout, bytes, {{0, pitch, bytes, monoBitDepth(pixelFormat), "Mono"}});
        // The frame size is checked only at the end: Mono16 at 65535 × 65535 gives about 8.6e9
        // bytes and is rejected there.
        size = pitch * h;
        break;
    }
    case ZK_PF_RGBX888_PACKED: {
        // Memory order B, G, R, x: one little-endian 32-bit word 0xxxRRGGBB per pixel, the
        // layout screen images use, so a display can show the frame without converting it.
        const int32_t pitch = static_cast<int32_t>(w * 4);
        setChannels(layout, 4,
                    {{2, pitch, 4, 8, "R"}, {1, pitch, 4, 8, "G"}, {0, pitch, 4, 8, "B"}});
        size = pitch * h;
        break;
    }
    case ZK_PF_RGB888_PACKED: {
        // Memory order R, G, B, as a camera sends it (GenICam's RGB8).
        const int64_t pitch = w * 3;
        if (pitch * h > kMaxFrameBytes) {
            return std::nullopt;
        }
        const auto linePitch = static_cast<int32_t>(pitch);
        setChannels(
            layout, 3,
            {{0, linePitch, 3, 8, "R"}, {1, linePitch, 3, 8, "G"}, {2, linePitch, 3, 8, "B"}});
        size = pitch * h;
        break;
    }
    case ZK_PF_YUV422_PACKED: {
        // Y0 U Y1 V per pair of pixels; an odd width still fills its last pair.
        const int32_t pitch = static_cast<int32_t>(halfWidth * 4);
        setChannels(layout, 2,
                    {{0, pitch, 2, 8, "Y"}, {1, pitch, 4, 8, "U"}, {3, pitch, 4, 8, "V"}});
        size = pitch * h;
        break;
    }
    case ZK_PF_RGB888_PLANAR: {
        // For 640 × 480 a plane is 307200 bytes, G starts at 307200, B at 614400, and the size is
        // 921600.
        const int64_t plane = w * h;
        // The check comes before the plane offsets are narrowed to int32.
        if (3 * plane > kMaxFrameBytes) {
            return std::nullopt;
        }
        setChannels(layout, 3,
                    {{0, width, 1, 8, "R"},
                     {static_cast<int32_t>(plane), width, 1, 8, "G"},
                     {static_cast<int32_t>(2 * plane), width, 1, 8, "B"}});
        size = 3 * plane;
        break;
    }
    case ZK_PF_YUV422_PLANAR: {
        const int64_t lumaPlane = w * h;
        // For 641 × 480, luma takes 307680 bytes and each chroma plane 321 × 480 = 154080; U
        // starts at 307680, V at 461760, and the total is 615840.
        const int64_t chromaPlane = halfWidth * h;
        if (lumaPlane + 2 * chromaPlane > kMaxFrameBytes) {
            return std::nullopt;
        }
        const auto chromaPitch = static_cast<int32_t>(halfWidth);
        setChannels(layout, 2,
                    {{0, width, 1, 8, "Y"},
                     {static_cast<int32_t>(lumaPlane), chromaPitch, 1, 8, "U"},
                     {static_cast<int32_t>(lumaPlane + chromaPlane), chromaPitch, 1, 8, "V"}});
        size = lumaPlane + 2 * chromaPlane;
        break;
    }
    default:
        return std::nullopt;
    }
    // This check covers the formats that did not check their own size above.
    if (size > kMaxFrameBytes) {
        return std::nullopt;
    }
    layout.size = static_cast<std::size_t>(size);
    layout.linePitch = layout.channels[0].linePitch;
    return layout;
}

void describeFrame(const FrameLayout& layout, void* data, ImageBuffer& buffer) {
    buffer.bytesPerPixel = layout.bytesPerPixel;
    buffer.height = layout.height;
    buffer.width = layout.width;
    buffer.pixelFormat = layout.pixelFormat;
    // The narrowing is exact because frameLayoutFor never gives a size above 2^31 - 1.
    buffer.size = static_cast<uint32_t>(layout.size);
    buffer.data = data;
    buffer.channelCount = layout.channelCount;
    for (int32_t i = 0; i < layout.channelCount; ++i) {
        const ChannelLayout& source = layout.channels[static_cast<std::size_t>(i)];
        ChannelData& target = buffer.channels[i];
        target.channelOffset = source.offset;
        target.linePitch = source.linePitch;
        target.pixelPitch = source.pixelPitch;
        const std::size_t nameLength =
            std::min(std::strlen(source.name), sizeof target.channelDesc - 1);
        std::memcpy(target.channelDesc, source.name, nameLength);
        target.channelDesc[nameLength] = '\0';
    }
}

} // namespace zkdm
