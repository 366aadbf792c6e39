/*
 * Maps each indexed system colour onto a role of a Qt palette, and turns a packed 0x00BBGGRR word
 * into a QColor. The one-argument lookup reads the application palette and passes it to the
 * palette overload, so both give the same answer for the same palette.
 */
#include "optiontree/OptionTreeColors.h"

#include <QGuiApplication>
#include <QPalette>

QColor OptionTreeSysColor(SysColor index) {
    return OptionTreeSysColor(QGuiApplication::palette(), index);
}

QColor OptionTreeSysColor(const QPalette& palette, SysColor index) {
    switch (index) {
    case SysColor::Window:
        return palette.color(QPalette::Active, QPalette::Base);
    case SysColor::WindowText:
        return palette.color(QPalette::Active, QPalette::Text);
    case SysColor::Highlight:
        return palette.color(QPalette::Active, QPalette::Highlight);
    case SysColor::ButtonFace:
        return palette.color(QPalette::Active, QPalette::Button);
    case SysColor::ButtonShadow:
        return palette.color(QPalette::Active, QPalette::Mid);
    case SysColor::GrayText:
        // GrayText is the only index read from the Disabled group; every other index reads the
        // Active group.
        return palette.color(QPalette::Disabled, QPalette::Text);
    case SysColor::ButtonText:
        return palette.color(QPalette::Active, QPalette::ButtonText);
    case SysColor::ButtonHighlight:
        return palette.color(QPalette::Active, QPalette::HighlightedText);
    }
    // A SysColor value that no case names falls through to a default-constructed, invalid QColor.
    return {};
}

QColor ColorFromBgr(quint32 bgr) {
    // Red sits in the low byte and blue in the third byte, and the top byte is ignored, so
    // 0xFF0000 gives red 0, green 0, blue 255.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}
