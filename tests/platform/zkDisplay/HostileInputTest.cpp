// Descriptions that do not add up are refused: the display then holds no image, shows only
// its background and reads nothing outside the memory it was given (the frames here are
// exactly as large as a sane reading of them needs, so the address sanitizer catches a
// stray read). Bad handles and arguments answer their codes.

#include "DisplayFixture.h"

#include <array>
#include <climits>

namespace {

// Memory enough for every valid reading below: 8 lines of 64 bytes, 4-byte aligned.
alignas(4) std::array<std::uint8_t, 8 * 64> g_memory{};
// Every refused description and handle test points into this memory; its 512 bytes bound any sane
// reading, so a read beyond them trips the address sanitizer.
const std::uint8_t* const g_data = g_memory.data();

// One description, handed unchanged to setImagePlanes, which must answer ZKD_INVALID_IMAGE for it.
struct RefusedImage {
    const char* name;
    std::array<const void*, 3> planes;
    int planeCount;
    int format;
    int width;
    int height;
    int bitsPerPixel;
    int pitch;
};

const std::array<const void*, 3> kOne = {g_data, nullptr, nullptr};
// Three planes 64 bytes apart, all inside the shared memory.
const std::array<const void*, 3> kThree = {g_data, g_data + 64, g_data + 128};

// Each row breaks one rule. Mono16PitchShorterThanALine needs 10 x 2 = 20 bytes a line but gives a
// pitch of 19; Rgb24PitchShorterThanALine needs 4 x 3 = 12 but gives 11; Mono16OddPitch stores
// 12-bit samples in 16-bit words, and a pitch of 9 is not a whole number of them.
const RefusedImage kRefused[] = {
    {"NegativeWidth", kOne, 3, ZKD_FORMAT_MONO, -4, 2, 8, 4},
    {"NegativeHeight", kOne, 3, ZKD_FORMAT_MONO, 4, -2, 8, 4},
    {"NegativePitch", kOne, 3, ZKD_FORMAT_MONO, 4, 2, 8, -4},
    {"WiderThanAnyCamera", kOne, 3, ZKD_FORMAT_MONO, 70000, 1, 8, 70000},
    {"MoreThanTwoGigabytes", kOne, 3, ZKD_FORMAT_MONO, 60000, 60000, 8, 60000},
    {"Mono8PitchShorterThanALine", kOne, 3, ZKD_FORMAT_MONO, 10, 2, 8, 9},
    {"Mono16PitchShorterThanALine", kOne, 3, ZKD_FORMAT_MONO, 10, 2, 16, 19},
    {"Mono16OddPitch", kOne, 3, ZKD_FORMAT_MONO, 4, 2, 12, 9},
    {"Mono16MisalignedPlane", {g_data + 1, nullptr, nullptr}, 3, ZKD_FORMAT_MONO, 4, 2, 12, 8},
    {"Rgb32PitchShorterThanALine", kOne, 3, ZKD_FORMAT_PACKED_RGB, 4, 2, 32, 15},
    {"Rgb32PitchNotWordAligned", kOne, 3, ZKD_FORMAT_PACKED_RGB, 4, 2, 32, 18},
    {"Rgb24PitchShorterThanALine", kOne, 3, ZKD_FORMAT_PACKED_RGB, 4, 2, 24, 11},
    // An odd width still fills its last pair: 5 pixels take 12 bytes.
    {"YuvPackedPitchWithoutTheLastPair", kOne, 3, ZKD_FORMAT_YUV422_PACKED, 5, 2, 0, 10},
    {"RgbPlanarMissingAPlane",
     {g_data, nullptr, g_data + 128},
     3,
     ZKD_FORMAT_RGB_PLANAR,
     4,
     2,
     0,
     4},
    {"YuvPlanarMissingAPlane",
     {g_data, g_data + 64, nullptr},
     3,
     ZKD_FORMAT_YUV422_PLANAR,
     4,
     2,
     0,
     4},
    {"PlanarWithTwoPlanes", kThree, 2, ZKD_FORMAT_RGB_PLANAR, 4, 2, 0, 4},
    {"NoPlanes", kOne, 0, ZKD_FORMAT_MONO, 4, 2, 8, 4},
    {"MorePlanesThanThree", kThree, 4, ZKD_FORMAT_MONO, 4, 2, 8, 4},
    {"NullPlane", {nullptr, nullptr, nullptr}, 3, ZKD_FORMAT_MONO, 4, 2, 8, 4},
    {"UnknownFormat", kOne, 3, 5, 4, 2, 8, 4},
    {"NegativeFormat", kOne, 3, -1, 4, 2, 8, 4},
    {"MonoOfNineBits", kOne, 3, ZKD_FORMAT_MONO, 4, 2, 9, 8},
    {"MonoOfZeroBits", kOne, 3, ZKD_FORMAT_MONO, 4, 2, 0, 8},
    {"PackedRgbOfSixteenBits", kOne, 3, ZKD_FORMAT_PACKED_RGB, 4, 2, 16, 8},
};

// Lets gtest print a case by its name rather than by its bytes.
void PrintTo(const RefusedImage& c, std::ostream* out) {
    *out << c.name;
}

class HostileInputTest : public DisplayTest, public ::testing::WithParamInterface<RefusedImage> {
protected:
    // A valid frame fills the window, so that a refused one visibly takes it away.
    void SetUp() override {
        // The base SetUp creates the display, which Show needs.
        DisplayTest::SetUp();
        // The 8 x 5 frame stretched to 16 x 10 covers every window pixel, so any image left after
        // a refusal breaks the all-background check.
        Show(shown_, ZKD_MODE_STRETCH, QRect(QPoint(0, 0), kWindowSize));
    }

    // Checks both that the window is all background and that getImage reports no image. The
    // outputs start non-null or at -1, so a getImage that left them untouched fails these checks.
    void ExpectNothingShown() {
        EXPECT_EQ(Mismatches(Grab(), [](int, int) { return kBackground; }), "");
        const void* data = g_data;
        int width = -1;
        int height = -1;
        int bits = -1;
        int pitch = -1;
        EXPECT_EQ(getImage(display_, &data, &width, &height, &bits, &pitch), ZKD_OK);
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(width, 0);
        EXPECT_EQ(height, 0);
    }

    GreyFrame shown_{8, 5};
};

TEST_P(HostileInputTest, IsRefusedAndShowsNothing) {
    const RefusedImage& c = GetParam();
    // Each description is refused in both modes; the second round starts with the image already
    // refused by the first.
    for (const int mode : {ZKD_MODE_STRETCH, ZKD_MODE_UNSCALED}) {
        ASSERT_EQ(setDisplayMode(display_, mode), ZKD_OK);
        EXPECT_EQ(setImagePlanes(display_, c.planes.data(), c.planeCount, c.format, c.width,
                                 c.height, c.bitsPerPixel, c.pitch),
                  ZKD_INVALID_IMAGE);
        ExpectNothingShown();
    }
}

INSTANTIATE_TEST_SUITE_P(Descriptions, HostileInputTest, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostileInputTest, NoPlaneArrayIsRefused) {
    // A null plane array, which no table row can express because planes.data() is never null, is
    // refused like the rows.
    EXPECT_EQ(setImagePlanes(display_, nullptr, 3, ZKD_FORMAT_MONO, 4, 2, 8, 4), ZKD_INVALID_IMAGE);
    ExpectNothingShown();
}

TEST_F(HostileInputTest, OnePlaneImagesOfOtherDepthsAreRefused) {
    // setImage takes one plane whose layout follows from bits alone; each depth listed, zero and
    // negative included, must be refused and leave no image.
    for (const int bits : {0, 7, 9, 17, 31, -8}) {
        EXPECT_EQ(setImage(display_, g_data, 4, 2, bits, 8), ZKD_INVALID_IMAGE) << bits;
        ExpectNothingShown();
    }
}

// Coordinates near the ends of int must not overflow the clipping arithmetic.
TEST_F(HostileInputTest, RectanglesOutOfRangeShowNothing) {
    // Each rectangle has a negative size or edges near the ends of int; the third one's right
    // edge, INT_MAX + 5, does not fit in an int at all.
    const std::array<std::array<int, 4>, 6> rectangles = {{{0, 0, -1, 5},
                                                           {0, 0, 5, -1},
                                                           {INT_MAX, 0, 5, 5},
                                                           {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                                                           {0, 0, INT_MAX, INT_MAX},
                                                           {-5, 0, INT_MAX, 1}}};
    for (const auto& [x, y, w, h] : rectangles) {
        // The valid image is shown again before each rectangle, so the check proves that a refused
        // rectangle leaves only background, not the previous placement.
        Show(shown_, ZKD_MODE_STRETCH, QRect(QPoint(0, 0), kWindowSize));
        EXPECT_EQ(setDisplayRectangle(display_, x, y, w, h), ZKD_INVALID_ARGUMENT);
        EXPECT_EQ(Mismatches(Grab(), [](int, int) { return kBackground; }), "")
            << x << "," << y << "," << w << "," << h;
    }
}

TEST_F(HostileInputTest, UnknownModesAreRefusedAndKeepTheMode) {
    // Modes 2, -1 and 100 are refused, and the grab below shows that the stretch set in SetUp is
    // kept: window pixel (15, 9) maps to frame pixel (15 * 8 / 16, 9 * 5 / 10) = (7, 4).
    for (const int mode : {2, -1, 100}) {
        EXPECT_EQ(setDisplayMode(display_, mode), ZKD_INVALID_ARGUMENT) << mode;
    }
    // Still stretched over the window.
    EXPECT_EQ(
        Mismatches(Grab(), [](int x, int y) { return GreyFrame::Level(x * 8 / 16, y * 5 / 10); }),
        "");
}

// Runs without the fixture; each test makes its own window and display.
TEST(DisplayHandles, UnknownAndDestroyedHandlesAnswerInvalidHandle) {
    QWidget window;
    zkDisplayHandle destroyed = createDisplay(&window);
    ASSERT_NE(destroyed, 0);
    const zkDisplayHandle stale = destroyed;
    ASSERT_EQ(destroyDisplay(&destroyed), ZKD_OK);
    // destroyDisplay zeroes the handle through its pointer, while stale keeps the old value for
    // the calls below.
    EXPECT_EQ(destroyed, 0);

    const void* planes[3] = {g_data, nullptr, nullptr};
    const void* data = nullptr;
    int n = 0;
    // A destroyed handle, 0 and a negative value must each answer ZKD_INVALID_HANDLE from every
    // call.
    for (zkDisplayHandle handle : {stale, zkDisplayHandle{0}, zkDisplayHandle{-7}}) {
        EXPECT_EQ(setImage(handle, g_data, 4, 2, 8, 4), ZKD_INVALID_HANDLE);
        EXPECT_EQ(setImagePlanes(handle, planes, 3, ZKD_FORMAT_MONO, 4, 2, 8, 4),
                  ZKD_INVALID_HANDLE);
        EXPECT_EQ(setDisplayMode(handle, 0), ZKD_INVALID_HANDLE);
        EXPECT_EQ(setDisplayRectangle(handle, 0, 0, 4, 2), ZKD_INVALID_HANDLE);
        EXPECT_EQ(updateDisplay(handle), ZKD_INVALID_HANDLE);
        EXPECT_EQ(setBackgroundBrush(handle, QBrush(Qt::red)), ZKD_INVALID_HANDLE);
        EXPECT_EQ(getImage(handle, &data, &n, &n, &n, &n), ZKD_INVALID_HANDLE);
        // A copy is passed so that destroyDisplay, which writes through its pointer, leaves the
        // loop's handle unchanged.
        zkDisplayHandle copy = handle;
        EXPECT_EQ(destroyDisplay(&copy), ZKD_INVALID_HANDLE);
    }
    // A null window yields no handle, and a null handle pointer is an argument error, not a handle
    // error.
    EXPECT_EQ(createDisplay(nullptr), 0);
    EXPECT_EQ(destroyDisplay(nullptr), ZKD_INVALID_ARGUMENT);
}

TEST(DisplayHandles, MissingOutputsAreRefused) {
    QWidget window;
    zkDisplayHandle display = createDisplay(&window);
    const void* data = nullptr;
    int n = 0;
    // A null data output and a null pitch output are each refused, even when the other outputs are
    // valid.
    EXPECT_EQ(getImage(display, nullptr, &n, &n, &n, &n), ZKD_INVALID_ARGUMENT);
    EXPECT_EQ(getImage(display, &data, &n, &n, &n, nullptr), ZKD_INVALID_ARGUMENT);
    EXPECT_EQ(destroyDisplay(&display), ZKD_OK);
}

// The dialog may lose its window before it destroys the display.
TEST(DisplayHandles, ADisplayOutlivesItsWindow) {
    auto* window = new QWidget;
    zkDisplayHandle display = createDisplay(window);
    // The window is deleted before any drawing call.
    delete window;
    const GreyFrame frame(4, 2);
    EXPECT_EQ(setImage(display, frame.bytes.data(), 4, 2, 8, 4), ZKD_OK);
    EXPECT_EQ(setDisplayRectangle(display, 0, 0, 4, 2), ZKD_OK);
    EXPECT_EQ(updateDisplay(display), ZKD_OK);
    const void* data = nullptr;
    int n = 0;
    EXPECT_EQ(getImage(display, &data, &n, &n, &n, &n), ZKD_OK);
    // getImage hands back the very address that was given to setImage.
    EXPECT_EQ(data, frame.bytes.data());
    EXPECT_EQ(destroyDisplay(&display), ZKD_OK);
}

} // namespace
