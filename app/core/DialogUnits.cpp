#include "core/DialogUnits.h"

#include <QFontMetrics>
#include <QString>

#include <algorithm>
#include <cstdint>

namespace {

const QString kAlphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");

// Small enough that a rectangle's far edge (x + width) is representable.
constexpr std::int64_t kPixelLimit = std::int64_t{1} << 29;

int Scale(int units, int base, int divisor) {
    const std::int64_t pixels = std::int64_t{units} * base / divisor;
    return static_cast<int>(std::clamp(pixels, -kPixelLimit, kPixelLimit));
}

} // namespace

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // The classic mapping halves the width of 26 letters and rounds, from the advance of all
    // 52 letters.
    m_charWidth = (metrics.horizontalAdvance(kAlphabet) / 26 + 1) / 2;
    m_charHeight = metrics.height();
}

QRect DialogUnits::ToPixels(int x, int y, int width, int height) const {
    return QRect(Scale(x, m_charWidth, 4), Scale(y, m_charHeight, 8), Scale(width, m_charWidth, 4),
                 Scale(height, m_charHeight, 8));
}
