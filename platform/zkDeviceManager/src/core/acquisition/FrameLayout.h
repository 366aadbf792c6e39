#pragma once

#include "zkDeviceManager.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace zkdm {

// Where one channel of a frame lives in the frame's memory.
struct ChannelLayout {
    int32_t offset = 0;     // bytes from the frame's first byte to the channel's first pixel
    int32_t linePitch = 0;  // bytes from one line of the channel to the next
    int32_t pixelPitch = 0; // bytes from one pixel of the channel to the next
    int32_t bitDepth = 0;   // significant bits of one sample
    const char* name = "";  // "Mono", "R", "G", "B", "Y", "U" or "V"
};

// The memory layout of one frame of a pixel format and size: what the display and every
// reader of an ImageBuffer rely on.
struct FrameLayout {
    int32_t pixelFormat = ZK_PF_RAW;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerPixel = 0; // frame bytes per pixel, all channels together
    int32_t linePitch = 0;     // line pitch of channel 0
    int32_t channelCount = 0;
    std::array<ChannelLayout, 3> channels{};
    std::size_t size = 0; // bytes of the whole frame

    const ChannelLayout& channel(int32_t index) const { return channels.at(index); }
};

inline constexpr int32_t kMaxFrameDimension = 65535;

// The layout of a frame, or nothing for an unknown pixel format, a dimension outside
// 1...kMaxFrameDimension, or a frame larger than an ImageBuffer can describe (2^31 - 1 bytes).
std::optional<FrameLayout> frameLayoutFor(int32_t pixelFormat, int32_t width, int32_t height);

// Fills `buffer` to describe a frame of `layout` at `data`. buffer.channels must point to at
// least layout.channelCount descriptors; the size, format, geometry and every channel
// descriptor (offset, line pitch, pixel pitch, name) are written.
void describeFrame(const FrameLayout& layout, void* data, ImageBuffer& buffer);

} // namespace zkdm
