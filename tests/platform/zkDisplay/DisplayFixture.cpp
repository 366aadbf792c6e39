/*
 * Shared pieces of the zkDisplay tests: a fixture that opens a small window, puts a display on it
 * with a known background brush and destroys it afterwards, a way to hand the display an 8-bit
 * grey frame, and a pixel-by-pixel comparison of a grabbed window against a function of position.
 * Show sets the planes, then the mode, then the rectangle, and only then calls updateDisplay,
 * asserting ZKD_OK at each step.
 */
#include "DisplayFixture.h"

#include <QBrush>
#include <QTest>

#include <cstdlib>

namespace {

std::string Hex(QRgb colour) {
    return QColor(colour).name().toStdString();
}

bool Near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace

std::string Mismatches(const QImage& image, const ExpectedPixel& expected, int tolerance) {
    std::string report;
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb got = image.pixel(x, y);
            const QRgb want = expected(x, y);
            // The count rises only for mismatching pixels, and the report stops after the tenth of
            // them in row-major order; later pixels are still compared but no longer reported.
            if (!Near(got, want, tolerance) && ++count <= 10) {
                report += std::to_string(x) + "," + std::to_string(y) + ": got " + Hex(got) +
                          ", want " + Hex(want) + "\n";
            }
        }
    }
    return report;
}

GreyFrame::GreyFrame(int width, int height, int pitch)
    : width(width), height(height), pitch(pitch == 0 ? width : pitch),
      bytes(static_cast<std::size_t>(this->pitch * height)) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bytes[static_cast<std::size_t>(y * this->pitch + x)] =
                static_cast<std::uint8_t>(qRed(Level(x, y)));
        }
    }
}

QRgb GreyFrame::Level(int x, int y) {
    // For example, (1, 2) gives (7 + 11 + 58) % 256 = 76, so pixels along a line or a column
    // differ, and an image shown shifted or mirrored produces mismatches.
    const int level = (7 + 11 * x + 29 * y) % 256;
    return qRgb(level, level, level);
}

void DisplayTest::SetUp() {
    window_.resize(kWindowSize);
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    display_ = createDisplay(&window_);
    ASSERT_NE(display_, 0);
    ASSERT_EQ(setBackgroundBrush(display_, QBrush(QColor(kBackground))), ZKD_OK);
}

void DisplayTest::TearDown() {
    // A SetUp that failed before createDisplay leaves the handle at 0, and then nothing is
    // destroyed.
    if (display_ != 0) {
        EXPECT_EQ(destroyDisplay(&display_), ZKD_OK);
    }
}

QImage DisplayTest::Grab() {
    return window_.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void DisplayTest::Show(const GreyFrame& frame, int mode, const QRect& destination) {
    const void* planes[3] = {frame.bytes.data(), nullptr, nullptr};
    ASSERT_EQ(setImagePlanes(display_, planes, 3, ZKD_FORMAT_MONO, frame.width, frame.height, 8,
                             frame.pitch),
              ZKD_OK);
    ASSERT_EQ(setDisplayMode(display_, mode), ZKD_OK);
    ASSERT_EQ(setDisplayRectangle(display_, destination.x(), destination.y(), destination.width(),
                                  destination.height()),
              ZKD_OK);
    ASSERT_EQ(updateDisplay(display_), ZKD_OK);
}

ExpectedPixel DisplayTest::Within(const QRect& inside, const ExpectedPixel& pixel) {
    return
        [inside, pixel](int x, int y) { return inside.contains(x, y) ? pixel(x, y) : kBackground; };
}
