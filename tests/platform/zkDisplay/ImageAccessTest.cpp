// getImage: the caller's own memory where the display draws it directly, the display's one
// conversion buffer otherwise, nothing without an image.

#include "DisplayFixture.h"

#include <array>
#include <cstring>

namespace {

struct Held {
    const void* data = reinterpret_cast<const void*>(1);
    int width = -1;
    int height = -1;
    int bitsPerPixel = -1;
    int pitch = -1;
};

class ImageAccessTest : public DisplayTest {
protected:
    Held Get() {
        Held held;
        EXPECT_EQ(getImage(display_, &held.data, &held.width, &held.height, &held.bitsPerPixel,
                           &held.pitch),
                  ZKD_OK);
        return held;
    }

    void ExpectNoImage() {
        const Held held = Get();
        EXPECT_EQ(held.data, nullptr);
        EXPECT_EQ(held.width, 0);
        EXPECT_EQ(held.height, 0);
        EXPECT_EQ(held.bitsPerPixel, 0);
        EXPECT_EQ(held.pitch, 0);
    }
};

TEST_F(ImageAccessTest, NoImageBeforeAnyAndAfterTheEmptyOne) {
    ExpectNoImage();
    const GreyFrame frame(4, 3);
    ASSERT_EQ(setImage(display_, frame.bytes.data(), 4, 3, 8, 4), ZKD_OK);
    ASSERT_EQ(setImage(display_, nullptr, 0, 0, 8, 0), ZKD_OK);
    ExpectNoImage();
}

// The BMP export saves from this pointer: it must be the frame itself, with its own pitch.
TEST_F(ImageAccessTest, DirectFormatsGiveTheCallersMemory) {
    const GreyFrame grey(5, 3, 8);
    std::array<std::uint32_t, 4 * 2> rgbx{};
    struct Case {
        const void* data;
        int format;
        int width;
        int height;
        int bitsPerPixel;
        int pitch;
    };
    for (const Case& c : {Case{grey.bytes.data(), ZKD_FORMAT_MONO, 5, 3, 8, 8},
                          Case{rgbx.data(), ZKD_FORMAT_PACKED_RGB, 4, 2, 32, 16}}) {
        const void* planes[3] = {c.data, nullptr, nullptr};
        ASSERT_EQ(setImagePlanes(display_, planes, 3, c.format, c.width, c.height, c.bitsPerPixel,
                                 c.pitch),
                  ZKD_OK);
        const Held held = Get();
        EXPECT_EQ(held.data, c.data);
        EXPECT_EQ(held.width, c.width);
        EXPECT_EQ(held.height, c.height);
        EXPECT_EQ(held.bitsPerPixel, c.bitsPerPixel);
        EXPECT_EQ(held.pitch, c.pitch);
    }
}

// 12-bit grey comes back as 8-bit grey in the display's buffer: the same buffer for every
// frame of the size, holding the latest frame even when it was never painted.
TEST_F(ImageAccessTest, ConvertedFramesShareOneBufferThatFollowsTheFrames) {
    constexpr int kWidth = 6;
    constexpr int kHeight = 2;
    std::array<std::uint16_t, kWidth * kHeight> words{};
    const auto show = [&](int base) {
        for (std::size_t i = 0; i < words.size(); ++i) {
            words[i] = static_cast<std::uint16_t>((base + static_cast<int>(i)) << 4);
        }
        const void* planes[3] = {words.data(), nullptr, nullptr};
        EXPECT_EQ(
            setImagePlanes(display_, planes, 3, ZKD_FORMAT_MONO, kWidth, kHeight, 12, kWidth * 2),
            ZKD_OK);
        return Get();
    };
    const Held first = show(10);
    ASSERT_NE(first.data, nullptr);
    EXPECT_NE(first.data, words.data());
    EXPECT_EQ(first.bitsPerPixel, 8);
    EXPECT_EQ(first.width, kWidth);
    EXPECT_EQ(first.height, kHeight);
    ASSERT_GE(first.pitch, kWidth);

    const Held second = show(100);
    EXPECT_EQ(second.data, first.data);
    const auto* bytes = static_cast<const std::uint8_t*>(second.data);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            EXPECT_EQ(bytes[y * second.pitch + x], 100 + y * kWidth + x) << x << "," << y;
        }
    }
}

TEST_F(ImageAccessTest, ColourConversionsAreThirtyTwoBitBlueGreenRedWords) {
    // One pair Y0 U Y1 V of pure red and one of grey 90.
    const std::array<std::uint8_t, 8> pairs = {76, 85, 76, 255, 90, 128, 90, 128};
    const void* planes[3] = {pairs.data(), nullptr, nullptr};
    ASSERT_EQ(setImagePlanes(display_, planes, 3, ZKD_FORMAT_YUV422_PACKED, 4, 1, 0, 8), ZKD_OK);
    const Held held = Get();
    ASSERT_NE(held.data, nullptr);
    EXPECT_EQ(held.bitsPerPixel, 32);
    std::array<std::uint32_t, 4> pixels{};
    std::memcpy(pixels.data(), held.data, sizeof pixels);
    EXPECT_GE(qRed(pixels[0]), 250);
    EXPECT_LE(qGreen(pixels[0]), 3);
    EXPECT_LE(qBlue(pixels[0]), 3);
    EXPECT_EQ(pixels[3] & 0xFFFFFF, 0x5A5A5Au);
}

} // namespace
