/*
 * Computes how a frame of a given pixel format and size lies in memory: each channel's byte
 * offset, line pitch, pixel pitch, bit depth and name, plus bytes per pixel, line pitch and total
 * size. frameLayoutFor returns nothing for dimensions outside 1 to kMaxFrameDimension, for unknown
 * formats and for frames above INT32_MAX bytes. describeFrame copies such a layout and a data
 * pointer into an ImageBuffer.
 */
#include "FrameLayout.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace zkdm {
namespace {

// Keeps frame sizes and plane offsets within int32, so the narrowing casts below and the uint32
// size in describeFrame cannot overflow.
constexpr int64_t kMaxFrameBytes = std::numeric_limits<int32_t>::max();

// Returns 0 for any format that is not mono; only the mono case calls it.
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
        return 0;
    }
}

} // namespace

std::optional<FrameLayout> frameLayoutFor(int32_t pixelFormat, int32_t width, int32_t height) {
    if (width < 1 || height < 1 || width > kMaxFrameDimension || height > kMaxFrameDimension) {
        return std::nullopt;
    }
    // Widened to 64 bits, so products such as w * 4 * h cannot overflow before the size checks.
    const int64_t w = width;
    const int64_t h = height;
    // Rounds up, so width 5 gives 3.
    const int64_t halfWidth = (w + 1) / 2; // chroma samples per line of the 4:2:2 formats
    FrameLayout layout;
    layout.pixelFormat = pixelFormat;
    layout.width = width;
    layout.height = height;
    int64_t size = 0;
    auto& ch = layout.channels;
    switch (pixelFormat) {
    case ZK_PF_MONO8:
    case ZK_PF_MONO10:
    case ZK_PF_MONO12:
    case ZK_PF_MONO14:
    case ZK_PF_MONO16: {
        // MONO8 takes one byte per pixel and each deeper mono format two, so MONO12 at width 5 has
        // a 10-byte line.
        const int32_t bytes = pixelFormat == ZK_PF_MONO8 ? 1 : 2;
        layout.bytesPerPixel = bytes;
        layout.channelCount = 1;
        ch[0] = {0, static_cast<int32_t>(w * bytes), bytes, monoBitDepth(pixelFormat), "Mono"};
        size = w * bytes * h;
        break;
    }
    case ZK_PF_RGBX888_PACKED: {
        // Memory order B, G, R, x: one little-endian 32-bit word 0xxxRRGGBB per pixel, the
        // layout screen images use, so a display can show the frame without converting it.
        const int32_t pitch = static_cast<int32_t>(w * 4);
        layout.bytesPerPixel = 4;
        layout.channelCount = 3;
        // R sits at byte 2 and B at byte 0 of each 4-byte pixel, and all three channels share the
        // pixel pitch of 4.
        ch[0] = {2, pitch, 4, 8, "R"};
        ch[1] = {1, pitch, 4, 8, "G"};
        ch[2] = {0, pitch, 4, 8, "B"};
        size = w * 4 * h;
        break;
    }
    case ZK_PF_YUV422_PACKED: {
        // Y0 U Y1 V per pair of pixels; an odd width still fills its last pair.
        const int32_t pitch = static_cast<int32_t>(halfWidth * 4);
        layout.bytesPerPixel = 2;
        layout.channelCount = 3;
        ch[0] = {0, pitch, 2, 8, "Y"};
        ch[1] = {1, pitch, 4, 8, "U"};
        ch[2] = {3, pitch, 4, 8, "V"};
        size = halfWidth * 4 * h;
        break;
    }
    case ZK_PF_RGB888_PLANAR: {
        const int64_t plane = w * h;
        layout.bytesPerPixel = 3;
        layout.channelCount = 3;
        // Checked before the plane offsets are narrowed to int32.
        if (3 * plane > kMaxFrameBytes) {
            return std::nullopt;
        }
        ch[0] = {0, width, 1, 8, "R"};
        // The planes follow one another: a 4 x 2 frame has 8-byte planes, G at 8 and B at 16, 24
        // bytes in all.
        ch[1] = {static_cast<int32_t>(plane), width, 1, 8, "G"};
        ch[2] = {static_cast<int32_t>(2 * plane), width, 1, 8, "B"};
        size = 3 * plane;
        break;
    }
    case ZK_PF_YUV422_PLANAR: {
        const int64_t lumaPlane = w * h;
        const int64_t chromaPlane = halfWidth * h;
        layout.bytesPerPixel = 2;
        layout.channelCount = 3;
        if (lumaPlane + 2 * chromaPlane > kMaxFrameBytes) {
            return std::nullopt;
        }
        const auto chromaPitch = static_cast<int32_t>(halfWidth);
        ch[0] = {0, width, 1, 8, "Y"};
        // A 5 x 2 frame has a 10-byte luma plane and 6-byte chroma planes of pitch 3, with U at 10
        // and V at 16, 22 bytes in all.
        ch[1] = {static_cast<int32_t>(lumaPlane), chromaPitch, 1, 8, "U"};
        ch[2] = {static_cast<int32_t>(lumaPlane + chromaPlane), chromaPitch, 1, 8, "V"};
        size = lumaPlane + 2 * chromaPlane;
        break;
    }
    default:
        return std::nullopt;
    }
    if (size > kMaxFrameBytes) {
        return std::nullopt;
    }
    layout.size = static_cast<std::size_t>(size);
    // The frame's line pitch is that of the first channel.
    layout.linePitch = ch[0].linePitch;
    return layout;
}

void describeFrame(const FrameLayout& layout, void* data, ImageBuffer& buffer) {
    buffer.bytesPerPixel = layout.bytesPerPixel;
    buffer.height = layout.height;
    buffer.width = layout.width;
    buffer.pixelFormat = layout.pixelFormat;
    buffer.size = static_cast<uint32_t>(layout.size);
    buffer.data = data;
    buffer.channelCount = layout.channelCount;
    // Only the first channelCount channels are copied; the rest of buffer.channels keeps what it
    // held.
    for (int32_t i = 0; i < layout.channelCount; ++i) {
        const ChannelLayout& source = layout.channels[static_cast<std::size_t>(i)];
        ChannelData& target = buffer.channels[i];
        target.channelOffset = source.offset;
        target.linePitch = source.linePitch;
        target.pixelPitch = source.pixelPitch;
        // A name longer than channelDesc is cut to fit, and a terminating NUL is always written.
        const std::size_t nameLength =
            std::min(std::strlen(source.name), sizeof target.channelDesc - 1);
        std::memcpy(target.channelDesc, source.name, nameLength);
        target.channelDesc[nameLength] = '\0';
    }
}

} // namespace zkdm
