#pragma once

// The classic indexed system colours the grid paints with, mapped onto the application palette.

#include <QColor>

enum class SysColor {
    Window = 5,
    WindowText = 8,
    Highlight = 13,
    ButtonFace = 15,
    ButtonShadow = 16,
    GrayText = 17,
    ButtonText = 18,
    ButtonHighlight = 20,
};

class QPalette;

// The current value of a system colour, read from the application palette.
QColor OptionTreeSysColor(SysColor index);
// The value of a system colour in palette.
QColor OptionTreeSysColor(const QPalette& palette, SysColor index);

// A colour given as a 32-bit 0x00BBGGRR value.
QColor ColorFromBgr(quint32 bgr);
