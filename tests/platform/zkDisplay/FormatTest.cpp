// Every pixel format the device manager's cameras produce, laid out by the device manager
// itself and handed over as the dialog does, shows the right colours, unscaled and stretched.

#include "DisplayFixture.h"

#include "zkDeviceManager.h"

#include <array>
#include <cstring>
#include <string_view>

namespace {

enum class Content { Grey, Rgb, Yuv };

struct FormatCase {
    const char* name;
    std::int32_t pixelFormat; // the device manager's layout of the frame
    int displayFormat;
    int bitsPerPixel; // -1 where the dialog's value is not meaningful
    // The channel whose offset each plane pointer gets; -1 for no plane. One-plane formats
    // get the frame's start.
    std::array<int, 3> planeChannels;
    Content content;
    int tolerance;
};

const FormatCase kFormats[] = {
    {"Mono8", ZK_PF_MONO8, ZKD_FORMAT_MONO, 8, {0, -1, -1}, Content::Grey, 0},
    {"Mono10", ZK_PF_MONO10, ZKD_FORMAT_MONO, 10, {0, -1, -1}, Content::Grey, 0},
    {"Mono12", ZK_PF_MONO12, ZKD_FORMAT_MONO, 12, {0, -1, -1}, Content::Grey, 0},
    {"Mono14", ZK_PF_MONO14, ZKD_FORMAT_MONO, 14, {0, -1, -1}, Content::Grey, 0},
    {"Mono16", ZK_PF_MONO16, ZKD_FORMAT_MONO, 16, {0, -1, -1}, Content::Grey, 0},
    {"RGBx888Packed",
     ZK_PF_RGBX888_PACKED,
     ZKD_FORMAT_PACKED_RGB,
     32,
     {-1, -1, -1},
     Content::Rgb,
     0},
    {"RGB888Packed",
     ZK_PF_RGB888_PACKED,
     ZKD_FORMAT_PACKED_RGB_RED_FIRST,
     24,
     {-1, -1, -1},
     Content::Rgb,
     0},
    {"RGB888Planar", ZK_PF_RGB888_PLANAR, ZKD_FORMAT_RGB_PLANAR, -1, {2, 1, 0}, Content::Rgb, 0},
    {"YUV422Packed",
     ZK_PF_YUV422_PACKED,
     ZKD_FORMAT_YUV422_PACKED,
     -1,
     {0, -1, -1},
     Content::Yuv,
     3},
    {"YUV422Planar", ZK_PF_YUV422_PLANAR, ZKD_FORMAT_YUV422_PLANAR, -1, {0, 1, 2}, Content::Yuv, 3},
};

void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << c.name;
}

// An odd width, so that the 4:2:2 formats end on half a pair.
constexpr int kWidth = 5;
constexpr int kHeight = 3;

int GreyLevel(int x, int y) {
    return 10 + 45 * x + 20 * y;
}

QRgb RgbPixel(int x, int y) {
    return qRgb(10 + 50 * x, 200 - 60 * y, 30 + 20 * x + 40 * y);
}

// Lines 0 and 2 show pairs of red, green and blue (Y, U, V of full-range BT.601); line 1 is
// a grey ramp.
struct YuvSample {
    int y, u, v;
    QRgb rgb;
};
const YuvSample kPairColours[] = {{76, 85, 255, qRgb(255, 0, 0)},
                                  {150, 44, 21, qRgb(0, 255, 0)},
                                  {29, 255, 107, qRgb(0, 0, 255)}};

int RampLevel(int x) {
    return 60 + 30 * x;
}

QRgb YuvPixel(int x, int y) {
    if (y == 1) {
        return qRgb(RampLevel(x), RampLevel(x), RampLevel(x));
    }
    return kPairColours[x / 2].rgb;
}

QRgb ExpectedPixel(Content content, int x, int y) {
    switch (content) {
    case Content::Grey:
        return qRgb(GreyLevel(x, y), GreyLevel(x, y), GreyLevel(x, y));
    case Content::Rgb:
        return RgbPixel(x, y);
    case Content::Yuv:
        return YuvPixel(x, y);
    }
    return 0;
}

// The value a channel named `name` holds at sample `s` (a pixel, or a pair for U and V) of
// line `y`.
int SampleOf(std::string_view name, int s, int y) {
    const QRgb rgb = RgbPixel(s, y);
    if (name == "Mono") {
        return GreyLevel(s, y);
    }
    if (name == "R") {
        return qRed(rgb);
    }
    if (name == "G") {
        return qGreen(rgb);
    }
    if (name == "B") {
        return qBlue(rgb);
    }
    if (name == "Y") {
        return y == 1 ? RampLevel(s) : kPairColours[s / 2].y;
    }
    const YuvSample& pair = kPairColours[s];
    if (y == 1) {
        return 128;
    }
    return name == "U" ? pair.u : pair.v;
}

// A frame of `pixelFormat` made by the device manager, every channel written through its
// descriptor: offset, line pitch and pixel pitch.
class LibraryFrame {
public:
    // `sampleBits` above 8 stores samples in 16-bit words.
    LibraryFrame(std::int32_t pixelFormat, int sampleBits) {
        EXPECT_EQ(createImageBufferWithMemory(&buffer_, pixelFormat, kWidth, kHeight), ZK_OK);
        for (int c = 0; buffer_ != nullptr && c < buffer_->channelCount; ++c) {
            Write(buffer_->channels[c], sampleBits);
        }
    }
    ~LibraryFrame() { releaseImageBufferWithMemory(&buffer_); }
    LibraryFrame(const LibraryFrame&) = delete;
    LibraryFrame& operator=(const LibraryFrame&) = delete;

    // Null when the library made no frame.
    const ImageBuffer* buffer() const { return buffer_; }

private:
    void Write(const ChannelData& channel, int bits) {
        const std::string_view name = channel.channelDesc;
        const int samples = name == "U" || name == "V" ? (kWidth + 1) / 2 : kWidth;
        auto* data = static_cast<std::uint8_t*>(buffer_->data) + channel.channelOffset;
        for (int y = 0; y < kHeight; ++y) {
            for (int s = 0; s < samples; ++s) {
                std::uint8_t* at = data + y * channel.linePitch + s * channel.pixelPitch;
                const int level = SampleOf(name, s, y);
                if (bits == 8) {
                    *at = static_cast<std::uint8_t>(level);
                } else {
                    // The bits below the shown 8 are all set: they must be cut off, not
                    // rounded up.
                    const auto word =
                        static_cast<std::uint16_t>(level << (bits - 8) | ((1 << (bits - 8)) - 1));
                    std::memcpy(at, &word, sizeof word);
                }
            }
        }
    }

    ImageBuffer* buffer_ = nullptr;
};

class FormatTest : public DisplayTest,
                   public ::testing::WithParamInterface<std::tuple<FormatCase, int>> {};

TEST_P(FormatTest, ShowsTheFrameAsTheLibraryLaidItOut) {
    const auto& [format, mode] = GetParam();
    const LibraryFrame frame(format.pixelFormat,
                             format.content == Content::Grey ? format.bitsPerPixel : 8);
    ASSERT_NE(frame.buffer(), nullptr);
    const ImageBuffer& b = *frame.buffer();
    const void* planes[3] = {};
    for (std::size_t i = 0; i < 3; ++i) {
        const int channel = format.planeChannels[i];
        if (i == 0 && channel < 0) {
            planes[i] = b.data;
        } else if (channel >= 0) {
            planes[i] =
                static_cast<const std::uint8_t*>(b.data) + b.channels[channel].channelOffset;
        }
    }
    ASSERT_EQ(setImagePlanes(display_, planes, 3, format.displayFormat, b.width, b.height,
                             format.bitsPerPixel, b.channels[0].linePitch),
              ZKD_OK);
    // Unscaled at (2, 1); stretched to twice the size at (1, 0), so every pixel covers 2 x 2.
    const QRect destination =
        mode == ZKD_MODE_UNSCALED ? QRect(2, 1, kWidth, kHeight) : QRect(1, 0, 10, 6);
    const int scale = mode == ZKD_MODE_UNSCALED ? 1 : 2;
    ASSERT_EQ(setDisplayMode(display_, mode), ZKD_OK);
    ASSERT_EQ(setDisplayRectangle(display_, destination.x(), destination.y(), destination.width(),
                                  destination.height()),
              ZKD_OK);

    const Content content = format.content;
    EXPECT_EQ(Mismatches(Grab(),
                         Within(destination,
                                [&](int x, int y) {
                                    return ExpectedPixel(content, (x - destination.x()) / scale,
                                                         (y - destination.y()) / scale);
                                }),
                         format.tolerance),
              "");
}

INSTANTIATE_TEST_SUITE_P(LibraryFormats, FormatTest,
                         ::testing::Combine(::testing::ValuesIn(kFormats),
                                            ::testing::Values(ZKD_MODE_UNSCALED, ZKD_MODE_STRETCH)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == ZKD_MODE_UNSCALED ? "_Unscaled"
                                                                                  : "_Stretched");
                         });

// Packed RGB of 24 bits, which no camera of the device manager produces: bytes blue, green,
// red, and lines padded beyond their pixels.
TEST_F(DisplayTest, PackedRgb24IsBlueGreenRedWithPaddedLines) {
    constexpr int kPitch = 3 * kWidth + 1;
    std::vector<std::uint8_t> bytes(kPitch * kHeight, 0xEE);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* at = &bytes[static_cast<std::size_t>(y * kPitch + 3 * x)];
            at[0] = static_cast<std::uint8_t>(qBlue(RgbPixel(x, y)));
            at[1] = static_cast<std::uint8_t>(qGreen(RgbPixel(x, y)));
            at[2] = static_cast<std::uint8_t>(qRed(RgbPixel(x, y)));
        }
    }
    const QRect destination(3, 2, kWidth, kHeight);
    for (const int mode : {ZKD_MODE_UNSCALED, ZKD_MODE_STRETCH}) {
        ASSERT_EQ(setImage(display_, bytes.data(), kWidth, kHeight, 24, kPitch), ZKD_OK);
        ASSERT_EQ(setDisplayMode(display_, mode), ZKD_OK);
        ASSERT_EQ(setDisplayRectangle(display_, 3, 2, kWidth, kHeight), ZKD_OK);
        EXPECT_EQ(Mismatches(Grab(), Within(destination,
                                            [&](int x, int y) {
                                                return RgbPixel(x - destination.x(),
                                                                y - destination.y());
                                            })),
                  "")
            << "mode " << mode;
    }
}

} // namespace
