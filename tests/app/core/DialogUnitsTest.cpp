// Dialog units to pixels: one average character is four horizontal units and the font height
// eight vertical ones; parts of a pixel are dropped toward zero.
#include "core/DialogUnits.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

namespace {

TEST(DialogUnits, AverageOfTheLettersAndFontHeight) {
    QFont font;
    font.setPixelSize(13);
    const DialogUnits units(font);
    const QFontMetrics metrics(font);

    int narrowest = INT_MAX;
    int widest = 0;
    for (const QChar c : QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
        const int advance = metrics.horizontalAdvance(c);
        narrowest = std::min(narrowest, advance);
        widest = std::max(widest, advance);
    }
    EXPECT_GE(units.AverageCharWidth(), narrowest);
    EXPECT_LE(units.AverageCharWidth(), widest);
    EXPECT_EQ(units.CharHeight(), metrics.height());
}

TEST(DialogUnits, TemplateRectangles) {
    QFont font;
    font.setPixelSize(13);
    const DialogUnits units(font);
    const int w = units.AverageCharWidth();
    const int h = units.CharHeight();
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);

    EXPECT_EQ(units.ToPixels(4, 8, 4, 8), QRect(w, h, w, h));
    EXPECT_EQ(units.ToPixels(400, 800, 40, 80), QRect(100 * w, 100 * h, 10 * w, 10 * h));
    EXPECT_EQ(units.ToPixels(-4, -8, 0, 0), QRect(-w, -h, 0, 0));
    // Parts of a pixel are dropped toward zero on both sides of 0.
    EXPECT_EQ(units.ToPixels(3, 5, -3, -5),
              QRect(3 * w / 4, 5 * h / 8, -(3 * w / 4), -(5 * h / 8)));
}

TEST(DialogUnits, HugeValuesSaturate) {
    QFont font;
    font.setPixelSize(13);
    const DialogUnits units(font);
    const QRect r = units.ToPixels(INT_MAX, INT_MIN, INT_MAX, INT_MAX);
    EXPECT_EQ(r.x(), 1 << 29);
    EXPECT_EQ(r.y(), -(1 << 29));
    EXPECT_EQ(r.width(), 1 << 29);
    EXPECT_EQ(r.height(), 1 << 29);
}

} // namespace
