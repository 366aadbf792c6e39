#pragma once

#include <QString>
#include <QWidget>

#include <map>
#include <span>

// The controls of the main window as a table in dialog units, and the widgets made from it.
enum class ControlKind { GroupBox, DropDownList, CheckBox, PushButton, DisplayWindow, StatusLine };

struct ControlTemplate {
    int id;
    ControlKind kind;
    const char* text;
    int x, y, width, height; // dialog units
};

// Size of the main window's client area in dialog units.
constexpr int kMainDialogWidthDlu = 364;
constexpr int kMainDialogHeightDlu = 148;

std::span<const ControlTemplate> MainDialogTemplate();

// Makes the template's controls as children of parent, placed by the parent's font, and
// returns them by id. Drop-down heights in a template are those of the open list; the closed
// box keeps its natural height.
std::map<int, QWidget*> CreateControls(QWidget& parent, std::span<const ControlTemplate> controls);
