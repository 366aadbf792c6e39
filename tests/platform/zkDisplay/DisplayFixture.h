#pragma once

#include "zkDisplay.h"

#include <QImage>
#include <QRgb>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The colour a window pixel should have, by window position.
using ExpectedPixel = std::function<QRgb(int x, int y)>;

// The pixels of `image` that are not within `tolerance` (per channel) of `expected`, one
// "x,y: got #rrggbb, want #rrggbb" line each (at most 10); empty when all match.
std::string Mismatches(const QImage& image, const ExpectedPixel& expected, int tolerance = 0);

// An 8-bit grey frame whose level at (x, y) is 7 + 11 x + 29 y (mod 256), with `pitch` bytes
// a line (the width when 0).
struct GreyFrame {
    GreyFrame(int width, int height, int pitch = 0);
    static QRgb Level(int x, int y);

    int width;
    int height;
    int pitch;
    std::vector<std::uint8_t> bytes;
};

// A shown 16 x 10 window with a display on it whose background is kBackground.
class DisplayTest : public ::testing::Test {
protected:
    static constexpr QRgb kBackground = 0xFFFF00FF;
    static constexpr QSize kWindowSize{16, 10};

    void SetUp() override;
    void TearDown() override;

    // The window as it is painted now, as RGB32.
    QImage Grab();

    // Shows `frame` in `mode` at `destination`, as the dialog does.
    void Show(const GreyFrame& frame, int mode, const QRect& destination);

    // The expected window when `inside` shows pixel(x, y) and everything else is background.
    static ExpectedPixel Within(const QRect& inside, const ExpectedPixel& pixel);

    QWidget window_;
    zkDisplayHandle display_ = 0;
};
