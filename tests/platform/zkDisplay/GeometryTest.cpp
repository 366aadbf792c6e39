// Where the image lands: unscaled and clipped, stretched, or nowhere; and the window around it.

#include "DisplayFixture.h"

#include <QBrush>

#include <memory>

namespace {

struct GeometryCase {
    const char* name;
    int mode;
    QSize image;
    QRect destination;
    // Where the window shows image pixels, and which image pixel each shows.
    QRect shown;
    ExpectedPixel pixel;
};

const GeometryCase kCases[] = {
    // A frame larger than the window is drawn from the top-left corner and clipped.
    {"UnscaledLargerThanWindow",
     ZKD_MODE_UNSCALED,
     {20, 12},
     {0, 0, 16, 10},
     {0, 0, 16, 10},
     GreyFrame::Level},
    // A destination smaller than the frame shows the frame's top-left part only.
    {"UnscaledClippedToDestination",
     ZKD_MODE_UNSCALED,
     {20, 12},
     {3, 2, 4, 3},
     {3, 2, 4, 3},
     [](int x, int y) { return GreyFrame::Level(x - 3, y - 2); }},
    // A destination larger than the frame: the rest of it is background.
    {"UnscaledSmallerThanDestination",
     ZKD_MODE_UNSCALED,
     {5, 3},
     {1, 1, 10, 8},
     {1, 1, 5, 3},
     [](int x, int y) { return GreyFrame::Level(x - 1, y - 1); }},
    // Twice the size, reaching outside the window on three sides.
    {"StretchedBeyondTheWindow",
     ZKD_MODE_STRETCH,
     {10, 5},
     {-4, -2, 20, 10},
     {0, 0, 16, 8},
     [](int x, int y) { return GreyFrame::Level((x + 4) / 2, (y + 2) / 2); }},
    // A third of the size: each window pixel takes the frame pixel under its centre.
    {"StretchedDown",
     ZKD_MODE_STRETCH,
     {12, 9},
     {2, 3, 4, 3},
     {2, 3, 4, 3},
     [](int x, int y) { return GreyFrame::Level(3 * (x - 2) + 1, 3 * (y - 3) + 1); }},
    // An empty destination shows no image in either mode.
    {"StretchedEmptyDestination", ZKD_MODE_STRETCH, {5, 3}, {4, 4, 0, 0}, {}, GreyFrame::Level},
    {"UnscaledEmptyDestination", ZKD_MODE_UNSCALED, {5, 3}, {4, 4, 6, 0}, {}, GreyFrame::Level},
};

void PrintTo(const GeometryCase& c, std::ostream* out) {
    *out << c.name;
}

class GeometryTest : public DisplayTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(GeometryTest, ShowsTheImageWhereItLands) {
    const GeometryCase& c = GetParam();
    const GreyFrame frame(c.image.width(), c.image.height());
    // Painted first with another geometry: nothing of it may linger.
    Show(frame, ZKD_MODE_STRETCH, QRect(1, 1, 15, 9));
    Grab();
    Show(frame, c.mode, c.destination);
    EXPECT_EQ(Mismatches(Grab(), Within(c.shown, c.pixel)), "");
}

INSTANTIATE_TEST_SUITE_P(Placements, GeometryTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DisplayTest, WithoutAnImageShowsOnlyTheBackground) {
    ASSERT_EQ(setImage(display_, nullptr, 0, 0, 8, 0), ZKD_OK);
    ASSERT_EQ(setDisplayRectangle(display_, 0, 0, 16, 10), ZKD_OK);
    for (const int mode : {ZKD_MODE_STRETCH, ZKD_MODE_UNSCALED}) {
        ASSERT_EQ(setDisplayMode(display_, mode), ZKD_OK);
        EXPECT_EQ(Mismatches(Grab(), [](int, int) { return kBackground; }), "") << "mode " << mode;
    }
}

// After closing a device the dialog empties the rectangle but keeps the image, whose memory
// is gone: painting must not read it (the address sanitizer sees it if it does), even for a
// format converted only when drawn.
TEST_F(DisplayTest, AnEmptyRectangleReadsNothingOfTheImage) {
    auto words = std::make_unique<std::uint16_t[]>(16 * 10);
    const void* planes[3] = {words.get(), nullptr, nullptr};
    ASSERT_EQ(setImagePlanes(display_, planes, 3, ZKD_FORMAT_MONO, 16, 10, 12, 32), ZKD_OK);
    ASSERT_EQ(setDisplayRectangle(display_, 0, 0, 0, 0), ZKD_OK);
    words.reset();
    EXPECT_EQ(Mismatches(Grab(), [](int, int) { return kBackground; }), "");
}

// A hatch brush leaves gaps between its lines; they show the window's palette colour, never
// what was painted there before.
TEST_F(DisplayTest, HatchBackgroundIsLaidOverThePaletteColour) {
    const QRgb hatch = qRgb(200, 0, 0);
    const QRgb base = window_.palette().color(QPalette::Window).rgb();
    ASSERT_NE(hatch, base);
    ASSERT_EQ(setBackgroundBrush(display_, QBrush(QColor(hatch), Qt::DiagCrossPattern)), ZKD_OK);
    const QImage shown = Grab();
    int hatched = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb pixel = shown.pixel(x, y);
            ASSERT_TRUE(pixel == hatch || pixel == base) << x << "," << y;
            hatched += pixel == hatch ? 1 : 0;
        }
    }
    EXPECT_GT(hatched, 0);
    EXPECT_LT(hatched, shown.width() * shown.height());
}

// The display covers its window as the window grows, and a click on it reaches the window
// (the dialog toggles its layout on a double click there).
TEST_F(DisplayTest, CoversTheWindowAndLetsTheMouseThrough) {
    window_.resize(40, 30);
    EXPECT_EQ(Mismatches(Grab(), [](int, int) { return kBackground; }), "");
    EXPECT_EQ(window_.childAt(20, 15), nullptr);
}

} // namespace
