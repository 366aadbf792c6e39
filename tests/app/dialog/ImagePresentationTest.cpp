#include "dialog/ImagePresentation.h"

#include <gtest/gtest.h>

#include <vector>

TEST(PlaceImageTest, ScaledKeepsTheAspectAndUnscaledCentresOrClips) {
    const struct {
        bool scaled;
        QSize image, client;
        int mode;
        QRect destination;
    } cases[] = {
        // Ratio 641/481: 300 high gives 399 wide, which fits into 400.
        {true, {640, 480}, {400, 300}, 0, {0, 0, 399, 300}},
        // Too wide for the height: the width limits and the height follows, centred.
        {true, {640, 480}, {400, 600}, 0, {0, 150, 400, 300}},
        // Narrow image: full height, centred across.
        {true, {100, 400}, {400, 300}, 0, {162, 0, 75, 300}},
        // Smaller image: centred at its own size.
        {false, {200, 100}, {400, 300}, 1, {100, 100, 200, 100}},
        // Larger image: from the top-left corner, clipped to the window.
        {false, {640, 480}, {400, 300}, 1, {0, 0, 400, 300}},
        // Scaled without an image behaves as unscaled: nothing to show.
        {true, {0, 0}, {400, 300}, 1, {200, 150, 0, 0}},
    };
    for (const auto& c : cases) {
        const ImagePlacement placement = PlaceImage(c.scaled, c.image, c.client);
        EXPECT_EQ(placement.displayMode, c.mode) << c.image.width() << "x" << c.image.height();
        EXPECT_EQ(placement.destination, c.destination)
            << c.image.width() << "x" << c.image.height() << " in " << c.client.width() << "x"
            << c.client.height();
    }
}

namespace {

// An image record over `memory` with three channels.
struct Record {
    std::vector<unsigned char> memory;
    ChannelData channels[3] = {};
    ImageBuffer buffer = {};

    Record(int pixelFormat, int width, int height, int pitch, int pixelPitch, int bytes)
        : memory(static_cast<std::size_t>(bytes)) {
        buffer.pixelFormat = pixelFormat;
        buffer.width = width;
        buffer.height = height;
        buffer.size = static_cast<uint32_t>(bytes);
        buffer.data = memory.data();
        buffer.channelCount = 3;
        buffer.channels = channels;
        for (int i = 0; i < 3; ++i) {
            channels[i].linePitch = pitch;
            channels[i].pixelPitch = pixelPitch;
            channels[i].channelOffset = i * pitch * height;
        }
    }
};

} // namespace

TEST(DescribeImageTest, FormatsMapToTheDisplayAndRecordsBeyondTheirMemoryShowNothing) {
    const struct {
        int pixelFormat, pitch, pixelPitch, bytes;
        bool valid;
        int displayFormat, bitsPerPixel;
    } cases[] = {
        {1, 8, 1, 32, true, 2, 8},    // Mono8
        {2, 16, 2, 64, true, 2, 16},  // Mono16
        {3, 24, 3, 96, true, 0, 24},  // packed RGB: bits from the pixel pitch
        {3, 32, 4, 128, true, 0, 32}, //   with a fourth byte
        {4, 16, 2, 64, true, 3, 8},   // YUV 4:2:2 packed
        {5, 8, 1, 96, true, 1, 8},    // RGB planar
        {6, 16, 2, 64, true, 2, 10},  // Mono10
        {7, 16, 2, 64, true, 2, 12},  // Mono12
        {8, 16, 2, 64, true, 2, 14},  // Mono14
        {9, 24, 3, 96, true, 5, 24},  // packed RGB, red first
        {12, 8, 1, 96, true, 4, 8},   // YUV 4:2:2 planar
        {99, 8, 1, 32, true, 2, 8},   // unknown: shown as 8-bit grey
        {1, 8, 1, 31, false, 2, 8},   // a line short
        {5, 8, 1, 95, false, 1, 8},   // last plane a byte short
    };
    for (const auto& c : cases) {
        Record record(c.pixelFormat, 8, 4, c.pitch, c.pixelPitch, c.bytes);
        const ImagePlanes image = DescribeImage(record.buffer);
        EXPECT_EQ(image.valid, c.valid) << c.pixelFormat << " " << c.bytes;
        EXPECT_EQ(image.displayFormat, c.displayFormat) << c.pixelFormat;
        if (c.valid) {
            EXPECT_EQ(image.bitsPerPixel, c.bitsPerPixel) << c.pixelFormat;
            EXPECT_EQ(image.linePitch, c.pitch) << c.pixelFormat;
        }
    }
}

TEST(DescribeImageTest, PlanarRgbIsHandedOverBlueGreenRedAndYuvInItsOwnOrder) {
    Record rgb(5, 8, 4, 8, 1, 96);
    const ImagePlanes shownRgb = DescribeImage(rgb.buffer);
    EXPECT_EQ(shownRgb.planes[0], rgb.memory.data() + 64);
    EXPECT_EQ(shownRgb.planes[2], rgb.memory.data());
    Record yuv(12, 8, 4, 8, 1, 96);
    const ImagePlanes shownYuv = DescribeImage(yuv.buffer);
    EXPECT_EQ(shownYuv.planes[0], yuv.memory.data());
    EXPECT_EQ(shownYuv.planes[2], yuv.memory.data() + 64);
}

TEST(DescribeImageTest, MissingChannelsOrDataShowNothing) {
    Record noChannels(1, 8, 4, 8, 1, 32);
    noChannels.buffer.channels = nullptr;
    EXPECT_FALSE(DescribeImage(noChannels.buffer).valid);
    Record onePlane(5, 8, 4, 8, 1, 96);
    onePlane.buffer.channelCount = 1;
    EXPECT_FALSE(DescribeImage(onePlane.buffer).valid);
    Record noData(1, 8, 4, 8, 1, 32);
    noData.buffer.data = nullptr;
    EXPECT_FALSE(DescribeImage(noData.buffer).valid);
    Record negative(1, -8, 4, 8, 1, 32);
    EXPECT_FALSE(DescribeImage(negative.buffer).valid);
}
