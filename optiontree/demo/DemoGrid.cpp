/*
 * Builds a sample property grid. Each helper makes one row object, sets its label and info text,
 * attaches it to the grid under a parent with AddItem, and only then runs the setup for that kind
 * of row (Create, options, value). FillDemoGrid turns redraw off while it adds four top-level
 * categories with nested rows. It then turns redraw back on, recomputes the layout and leaves the
 * exposure spinner selected and focused.
 */
#include "DemoGrid.h"

#include "optiontree/COptionTree.h"
#include "optiontree/COptionTreeItemComboBox.h"
#include "optiontree/COptionTreeItemEdit.h"
#include "optiontree/COptionTreeItemSpinner.h"
#include "optiontree/COptionTreeItemStatic.h"
#include "optiontree/OptionTreeColors.h"

namespace {

// A category is a static row with a null parent, so it sits at the top level, and it is expanded
// as soon as it is added. It is returned as the base type because callers only use it as a parent.
COptionTreeItem* AddCategory(COptionTree& grid, const QString& label, const QString& info) {
    auto* item = new COptionTreeItemStatic;
    item->SetLabel(label);
    item->SetInfoText(info);
    grid.AddItem(item, nullptr, false);
    item->Expand(true);
    return item;
}

// SetOption(0) runs before the fixed text is set. The typed pointer is returned so callers can
// make the row read-only, colour it or expand it.
COptionTreeItemStatic* AddStatic(COptionTree& grid, COptionTreeItem* parent, const QString& label,
                                 const QString& value, const QString& info) {
    auto* item = new COptionTreeItemStatic;
    item->SetLabel(label);
    item->SetInfoText(info);
    grid.AddItem(item, parent, false);
    item->SetOption(0);
    item->SetStaticText(value);
    return item;
}

// The PGE option bits go to Create, so 0 gives a plain one-line field, and the starting text is
// set only after Create.
COptionTreeItemEdit* AddEdit(COptionTree& grid, COptionTreeItem* parent, const QString& label,
                             quint32 options, const QString& value, const QString& info) {
    auto* item = new COptionTreeItemEdit;
    item->SetLabel(label);
    item->SetInfoText(info);
    grid.AddItem(item, parent, false);
    item->Create(options);
    item->setText(value);
    return item;
}

COptionTreeItemSpinner* AddSpinner(COptionTree& grid, COptionTreeItem* parent, const QString& label,
                                   double value, double minimum, double maximum, double step,
                                   const QString& format, const QString& info) {
    auto* item = new COptionTreeItemSpinner;
    item->SetLabel(label);
    item->SetInfoText(info);
    grid.AddItem(item, parent, false);
    // Create gets 0.0 as its starting value, then SetRange adds the step, SetFormat the
    // printf-style format, and SetValue sets the real value last. For example, Gain_dB gets 6.5
    // within 0 to 32, step 0.5, and shows as 6.500 under "%.3f".
    item->Create(PGS_USEREDIT, 0.0, minimum, maximum);
    item->SetRange(minimum, maximum, step);
    item->SetFormat(format);
    item->SetValue(value);
    return item;
}

} // namespace

void FillDemoGrid(COptionTree& grid) {
    // Redraw stays off while rows are added and is turned back on before the layout is recomputed
    // at the end.
    grid.SetRedrawEnabled(false);

    COptionTreeItem* device = AddCategory(grid, QStringLiteral("Device"),
                                          QStringLiteral("The camera and how it is reached."));
    AddStatic(grid, device, QStringLiteral("Product"), QStringLiteral("VirtualCam Mono 1280"),
              QStringLiteral("Product name reported by the device."));
    AddStatic(grid, device, QStringLiteral("Serial"), QStringLiteral("VC000101"),
              QStringLiteral("Serial number; the program names the device by it."));
    auto* family = AddStatic(grid, device, QStringLiteral("Family"), QStringLiteral("VirtualCam"),
                             QStringLiteral("Device family."));
    family->SetReadOnly(true);
    AddEdit(grid, device, QStringLiteral("User data"), 0, QStringLiteral("line 3, bench left"),
            QStringLiteral("Free text stored in the device."));
    AddEdit(grid, device, QStringLiteral("Access code"), PGE_PASSWORD, QStringLiteral("secret"),
            QStringLiteral("Drawn as one star per character."));

    COptionTreeItem* setting = AddCategory(
        grid, QStringLiteral("Setting"),
        QStringLiteral("Acquisition settings of the camera. Changes take effect with the next "
                       "image request."));
    auto* exposure =
        AddSpinner(grid, setting, QStringLiteral("Exposure_us"), 20000, 10, 1000000, 10,
                   QStringLiteral("%.0f"), QStringLiteral("Exposure time in microseconds."));
    // 0x12710F read as 0x00BBGGRR gives red 15, green 113, blue 18.
    exposure->SetValueTextColor(ColorFromBgr(0x12710F));
    AddSpinner(grid, setting, QStringLiteral("Gain_dB"), 6.5, 0, 32, 0.5, QStringLiteral("%.3f"),
               QStringLiteral("Analogue gain in decibel."));

    auto* pixelFormat = new COptionTreeItemComboBox;
    pixelFormat->SetLabel(QStringLiteral("PixelFormat"));
    pixelFormat->SetInfoText(QStringLiteral("Format of the pixels the camera delivers."));
    grid.AddItem(pixelFormat, setting, false);
    pixelFormat->Create();
    pixelFormat->addItems({QStringLiteral("Mono8"), QStringLiteral("Mono10"),
                           QStringLiteral("Mono12"), QStringLiteral("RGB888Packed")});
    pixelFormat->setCurrentIndex(0);

    auto* binning = AddStatic(grid, setting, QStringLiteral("Binning"), QStringLiteral("[1, 1]"),
                              QStringLiteral("Pixels combined horizontally and vertically."));
    // Binning is expanded so that its two spinner children show. Area of interest is not expanded
    // here.
    binning->Expand(true);
    AddSpinner(grid, binning, QStringLiteral("BinningHorizontal"), 1, 1, 4, 1,
               QStringLiteral("%.0f"), QStringLiteral("Horizontal binning factor."));
    AddSpinner(grid, binning, QStringLiteral("BinningVertical"), 1, 1, 4, 1, QStringLiteral("%.0f"),
               QStringLiteral("Vertical binning factor."));
    auto* area = AddStatic(grid, setting, QStringLiteral("Area of interest"),
                           QStringLiteral("0, 0, 1280, 1024"),
                           QStringLiteral("The part of the sensor that is read out."));
    AddStatic(grid, area, QStringLiteral("OffsetX"), QStringLiteral("0"), QString());
    // This long label shows how a label is cut at the divider.
    AddStatic(grid, setting, QStringLiteral("A label much too long for the label column"),
              QStringLiteral("fits with an ellipsis"),
              QStringLiteral("Long labels end in \"...\" where the divider cuts them."));

    COptionTreeItem* info =
        AddCategory(grid, QStringLiteral("Info"), QStringLiteral("What the driver reports."));
    auto* list = AddStatic(grid, info, QStringLiteral("Driver"), QStringLiteral("zkVirtual 1.0"),
                           QStringLiteral("Driver in charge of the device."));
    // In BGR order 0xFF0000 is pure blue, and 0xE6E6E6 is a grey of 230 in each channel, used for
    // both the value and the label background.
    list->SetValueTextColor(ColorFromBgr(0xFF0000));
    list->SetValueBackColor(ColorFromBgr(0xE6E6E6));
    list->SetLabelBackColor(ColorFromBgr(0xE6E6E6));
    AddEdit(grid, info, QStringLiteral("Notes"), PGE_MULTILINE,
            QStringLiteral("Mounted on the left bench.\nLens: 12 mm, f/2.8."),
            QStringLiteral("A multi-line note."));
    COptionTreeItem* statistics =
        AddCategory(grid, QStringLiteral("Statistics"), QStringLiteral("Frame counters."));
    // AddCategory expanded this category, so it is collapsed again here.
    statistics->Expand(false);
    AddStatic(grid, statistics, QStringLiteral("FramesPerSecond"), QStringLiteral("25.0"),
              QString());

    grid.SetRedrawEnabled(true);
    grid.RecalcLayout(true);

    // SelectSubtree is called with nullptr and false before the exposure row is selected and given
    // focus, so exposure ends as the selected, focused row.
    grid.SelectSubtree(nullptr, false);
    exposure->Select(true);
    grid.SetFocusedItem(exposure);
}
