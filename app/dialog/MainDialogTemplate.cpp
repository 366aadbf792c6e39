/*
 * Builds the main window's controls from a fixed table. Each row gives a control's id, kind, text
 * and a rectangle in dialog units. CreateControls makes a Qt widget of the matching kind for each
 * row, converts its rectangle to pixels with the parent's font, and returns the widgets keyed by
 * id so that callers can find them.
 */
#include "dialog/MainDialogTemplate.h"

#include "dialog/DialogIds.h"

#include "core/DialogUnits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

// Rectangles are x, y, width and height in dialog units, not pixels; the heights given for
// drop-down rows are not used.
constexpr ControlTemplate kMainDialog[] = {
    {IDC_DEVICE_GROUP, ControlKind::GroupBox, "Device", 7, 3, 269, 33},
    {IDC_DEVICE_COMBO, ControlKind::DropDownList, "", 13, 14, 74, 79},
    {IDC_CONNECTED_ONLY, ControlKind::CheckBox, "Connected Only", 93, 16, 68, 10},
    {IDC_INIT, ControlKind::PushButton, "Init", 162, 14, 25, 14},
    {IDC_SNAP, ControlKind::PushButton, "Snap", 190, 14, 25, 14},
    {IDC_LIVE, ControlKind::PushButton, "Live", 218, 14, 25, 14},
    {IDC_ABORT, ControlKind::PushButton, "Abort", 246, 14, 25, 14},
    {IDC_SETTING_GROUP, ControlKind::GroupBox, "Setting", 7, 38, 158, 31},
    {IDC_IMPORT, ControlKind::PushButton, "Import", 15, 48, 34, 14},
    {IDC_EXPORT, ControlKind::PushButton, "Export", 51, 48, 34, 14},
    {IDC_SAVE, ControlKind::PushButton, "Save ", 87, 48, 34, 14},
    {IDC_DEFAULT, ControlKind::PushButton, "Default", 123, 48, 34, 14},
    {IDC_DISPLAY_GROUP, ControlKind::GroupBox, "Display", 171, 39, 105, 30},
    {IDC_DISPLAY_MODE, ControlKind::DropDownList, "", 177, 49, 48, 42},
    {IDC_SAVE_BMP, ControlKind::PushButton, "Save BMP", 229, 48, 40, 14},
    {IDC_GRID_PLACEHOLDER, ControlKind::GroupBox, "", 7, 75, 270, 54},
    {IDC_DISPLAY, ControlKind::DisplayWindow, "", 281, 7, 76, 123},
    {IDC_STATUS, ControlKind::StatusLine, "Statisch", 7, 135, 350, 11},
};

QWidget* MakeControl(QWidget& parent, const ControlTemplate& control) {
    // The text is read as Latin-1; combo boxes and display windows ignore it.
    const QString text = QString::fromLatin1(control.text);
    switch (control.kind) {
    case ControlKind::GroupBox:
        return new QGroupBox(text, &parent);
    case ControlKind::DropDownList:
        return new QComboBox(&parent);
    case ControlKind::CheckBox:
        return new QCheckBox(text, &parent);
    case ControlKind::PushButton: {
        auto* button = new QPushButton(text, &parent);
        // Return in the window reaches the focused control only; no button is pressed for it.
        button->setAutoDefault(false);
        return button;
    }
    case ControlKind::DisplayWindow:
        // The display window is a plain widget with no content of its own.
        return new QWidget(&parent);
    case ControlKind::StatusLine: {
        auto* label = new QLabel(text, &parent);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        return label;
    }
    }
    return nullptr;
}

} // namespace

std::span<const ControlTemplate> MainDialogTemplate() {
    return kMainDialog;
}

std::map<int, QWidget*> CreateControls(QWidget& parent, std::span<const ControlTemplate> controls) {
    // The conversion follows the parent's current font, so the same table gives larger pixel
    // rectangles with a larger font.
    const DialogUnits units(parent.font());
    std::map<int, QWidget*> made;
    for (const ControlTemplate& control : controls) {
        QWidget* widget = MakeControl(parent, control);
        QRect rect = units.ToPixels(control.x, control.y, control.width, control.height);
        if (control.kind == ControlKind::DropDownList) {
            // A drop-down's closed height comes from the widget itself, so only the template's
            // position and width are kept. Example: IDC_DEVICE_COMBO keeps x 13, y 14 and width
            // 74, but its height of 79 is replaced.
            rect.setHeight(widget->sizeHint().height());
        }
        widget->setGeometry(rect);
        // Example: the device combo, whose id is 1007, is named "control1007".
        widget->setObjectName(QStringLiteral("control%1").arg(control.id));
        // Widgets are made in table order, so where controls overlap, later rows are stacked above
        // earlier ones.
        made[control.id] = widget;
    }
    return made;
}
