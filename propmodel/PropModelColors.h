#pragma once

// The colours the property model gives rows, as 0x00BBGGRR values.

#include <QColor>

inline constexpr quint32 kDefaultValueColor = 0x12710F; // value equals the default
inline constexpr quint32 kListContentColor = 0xFF0000;  // a list's content text, untagged
inline constexpr quint32 kListBackColor = 0xE6E6E6;     // label and value of a list row
inline constexpr quint32 kTagRed = 0x0000FF;
inline constexpr quint32 kTagGreen = 0x00FF00;
inline constexpr quint32 kTagBlue = 0xFF0000;
inline constexpr quint32 kTagOther = 0x000000;

// The value colour of a property: the default colour when its value is the default, else
// the window text colour.
QColor ValueColor(bool isDefault);
// The window text colour, which a value takes right after it was written.
QColor WindowTextColor();
