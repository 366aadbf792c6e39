// Converts the dialog units in which window templates give sizes into pixels for a font, the
// way classic dialog managers do: a horizontal unit is a quarter of the font's average
// character width, a vertical unit an eighth of its height.
#pragma once

#include <QFont>
#include <QRect>

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);

    // The average width of the letters a-z and A-Z, rounded to the nearest pixel.
    int AverageCharWidth() const { return m_charWidth; }
    int CharHeight() const { return m_charHeight; }

    // A template rectangle (x, y, width, height in dialog units), each value on its own: x and
    // width as dlu * AverageCharWidth() / 4, y and height as dlu * CharHeight() / 8, rounding
    // toward zero. Values are held within +-2^29 pixels, so that the rectangle's far edges stay
    // representable.
    QRect ToPixels(int x, int y, int width, int height) const;

private:
    int m_charWidth;
    int m_charHeight;
};
