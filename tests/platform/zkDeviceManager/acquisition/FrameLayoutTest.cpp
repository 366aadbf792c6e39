/*
 * Checks the byte layout frameLayoutFor computes for each pixel format, and that describeFrame
 * copies it into an ImageBuffer at the byte offsets a reader of the buffer uses. A table gives the
 * expected values for a 5 x 3 frame: bytes per pixel, line pitch, bit depth, total size, and each
 * channel's offset, line pitch, pixel pitch and name. The test compares both the layout and the
 * filled buffer against it. Further tests cover even widths in the 4:2:2 formats and the formats
 * and sizes for which no layout is returned.
 */
#include "FrameLayout.h"

#include "PixelFormats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace zkdm {
namespace {

// One channel as its descriptor stores it: byte offset of the first sample, bytes per row, bytes
// between neighbouring samples, and name.
struct ExpectedChannel {
    int32_t offset, linePitch, pixelPitch;
    const char* name;
};

// linePitch is the layout's own value. For planar formats it is one plane row, for example 5 for
// RGB888Planar at width 5, against 15 for RGB888Packed.
struct LayoutCase {
    int32_t pixelFormat;
    const char* formatName;
    int32_t bytesPerPixel;
    int32_t linePitch;
    int32_t bitDepth;
    std::size_t size;
    std::vector<ExpectedChannel> channels;
};

// A 5 x 3 frame: the odd width shows how the 4:2:2 formats round their chroma up.
const LayoutCase kLayouts[] = {
    {ZK_PF_MONO8, "Mono8", 1, 5, 8, 15, {{0, 5, 1, "Mono"}}},
    {ZK_PF_MONO16, "Mono16", 2, 10, 16, 30, {{0, 10, 2, "Mono"}}},
    {ZK_PF_MONO10, "Mono10", 2, 10, 10, 30, {{0, 10, 2, "Mono"}}},
    {ZK_PF_MONO12, "Mono12", 2, 10, 12, 30, {{0, 10, 2, "Mono"}}},
    {ZK_PF_MONO14, "Mono14", 2, 10, 14, 30, {{0, 10, 2, "Mono"}}},
    {ZK_PF_RGBX888_PACKED,
     "RGBx888Packed",
     4,
     20,
     8,
     60,
     {{2, 20, 4, "R"}, {1, 20, 4, "G"}, {0, 20, 4, "B"}}},
    {ZK_PF_RGB888_PACKED,
     "RGB888Packed",
     3,
     15,
     8,
     45,
     {{0, 15, 3, "R"}, {1, 15, 3, "G"}, {2, 15, 3, "B"}}},
    {ZK_PF_YUV422_PACKED,
     "YUV422Packed",
     2,
     12,
     8,
     36,
     {{0, 12, 2, "Y"}, {1, 12, 4, "U"}, {3, 12, 4, "V"}}},
    {ZK_PF_RGB888_PLANAR,
     "RGB888Planar",
     3,
     5,
     8,
     45,
     {{0, 5, 1, "R"}, {15, 5, 1, "G"}, {30, 5, 1, "B"}}},
    {ZK_PF_YUV422_PLANAR,
     "YUV422Planar",
     2,
     5,
     8,
     33,
     {{0, 5, 1, "Y"}, {15, 3, 1, "U"}, {24, 3, 1, "V"}}},
};

// memcpy makes reading at any byte offset well-defined, including unaligned ones such as i * 8204
// + 4.
template <typename T> T readAt(const void* base, std::size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const char*>(base) + offset, sizeof value);
    return value;
}

TEST(FrameLayout, EveryFormatHasTheLayoutTheDisplayReads) {
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.formatName);
        const auto layout = frameLayoutFor(c.pixelFormat, 5, 3);
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->bytesPerPixel, c.bytesPerPixel);
        EXPECT_EQ(layout->linePitch, c.linePitch);
        EXPECT_EQ(layout->size, c.size);
        // The Mono10, Mono12 and Mono14 formats occupy 2 bytes per pixel but report their own bit
        // depth here.
        EXPECT_EQ(layout->channel(0).bitDepth, c.bitDepth);
        ASSERT_EQ(layout->channelCount, static_cast<int32_t>(c.channels.size()));

        // Filled as getRequestImageBuffer fills it, then read back at the byte offsets the
        // display uses: height 4, width 8, format 12, data 24, descriptors 40; each 8204-byte
        // descriptor holds offset 0, line pitch 4, pixel pitch 8.
        ChannelData descriptors[3]{};
        ImageBuffer buffer{};
        buffer.channels = descriptors;
        // Only its address is compared with the data pointer, and 64 bytes exceed the largest size
        // in the table, 60.
        char frame[64];
        describeFrame(*layout, frame, buffer);
        // The frame is 5 wide and 3 high, so height 3 sits at offset 4 and width 5 at offset 8.
        EXPECT_EQ(readAt<int32_t>(&buffer, 4), 3);
        EXPECT_EQ(readAt<int32_t>(&buffer, 8), 5);
        EXPECT_EQ(readAt<int32_t>(&buffer, 12), c.pixelFormat);
        EXPECT_EQ(readAt<void*>(&buffer, 24), frame);
        EXPECT_EQ(buffer.size, c.size);
        EXPECT_EQ(buffer.channelCount, layout->channelCount);
        const auto* table = readAt<const char*>(&buffer, 40);
        for (std::size_t i = 0; i < c.channels.size(); ++i) {
            SCOPED_TRACE(i);
            // The descriptors follow one another at a fixed stride, so channel i starts i * 8204
            // bytes into the table.
            const char* descriptor = table + i * 8204;
            EXPECT_EQ(readAt<int32_t>(descriptor, 0), c.channels[i].offset);
            EXPECT_EQ(readAt<int32_t>(descriptor, 4), c.channels[i].linePitch);
            EXPECT_EQ(readAt<int32_t>(descriptor, 8), c.channels[i].pixelPitch);
            // The name is read as a NUL-terminated string starting 12 bytes into the descriptor.
            EXPECT_STREQ(descriptor + 12, c.channels[i].name);
        }
    }
}

// Width 6 gives 3 chroma pairs. Packed: 3 * 4 = 12 bytes per row and 24 bytes in all. Planar: a
// 12-byte Y plane, then U rows of 3 bytes (a 6-byte plane), so V starts at 18 and the total is 24.
// At width 5 the chroma rounds up to 3 as well, giving V at 15 + 9 = 24 and a total of 33.
TEST(FrameLayout, EvenWidthsNeedNoPaddingInTheYuvFormats) {
    const auto packed = frameLayoutFor(ZK_PF_YUV422_PACKED, 6, 2);
    const auto planar = frameLayoutFor(ZK_PF_YUV422_PLANAR, 6, 2);
    ASSERT_TRUE(packed && planar);
    EXPECT_EQ(packed->linePitch, 12);
    EXPECT_EQ(packed->size, 24u);
    EXPECT_EQ(planar->channel(1).linePitch, 3);
    EXPECT_EQ(planar->channel(2).offset, 18);
    EXPECT_EQ(planar->size, 24u);
}

TEST(FrameLayout, RefusesUnknownFormatsAndImpossibleSizes) {
    struct Case {
        int32_t format, width, height;
    };
    // Refused: the raw format, numbers outside the known set, zero or negative sizes, a dimension
    // above the maximum, and products of width, height and bytes per pixel too large for a 32-bit
    // size.
    const Case refused[] = {
        {ZK_PF_RAW, 8, 8},
        {10, 8, 8},
        {13, 8, 8},
        {ZK_PF_MONO8, 0, 8},
        {ZK_PF_MONO8, 8, -1},
        {ZK_PF_MONO8, kMaxFrameDimension + 1, 1},
        // Larger than an ImageBuffer's 32-bit sizes can describe.
        {ZK_PF_RGBX888_PACKED, kMaxFrameDimension, kMaxFrameDimension},
        {ZK_PF_RGB888_PLANAR, kMaxFrameDimension, 20000},
        {ZK_PF_RGB888_PACKED, kMaxFrameDimension, 20000},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(std::to_string(c.format) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        EXPECT_FALSE(frameLayoutFor(c.format, c.width, c.height));
    }
    // Each format is accepted at the maximum width with one line, so the last three refusals come
    // from the product and not from the width alone.
    for (const int32_t format : kPixelFormats) {
        EXPECT_TRUE(frameLayoutFor(format, kMaxFrameDimension, 1)) << format;
    }
}

} // namespace
} // namespace zkdm
