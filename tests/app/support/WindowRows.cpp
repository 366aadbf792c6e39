/*
 * Drives the window's device selector and property grid as a user would. A device is chosen
 * through the combo box's own signal. Rows are found by walking the item tree label by label from
 * the grid's root. A row's menu is opened by sending a context-menu event at the centre of the
 * row's value rectangle, with a queued callback that reads and answers the popup.
 */
#include "WindowRows.h"

#include "dialog/DialogIds.h"
#include "propmodel/COptionTreeDeviceManager.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace window_rows {
namespace {

QComboBox& DeviceCombo(const CQuorinDlg& dialog) {
    return *static_cast<QComboBox*>(dialog.Control(IDC_DEVICE_COMBO));
}

} // namespace

QStringList DeviceEntries(const CQuorinDlg& dialog) {
    QStringList entries;
    for (int i = 0; i < DeviceCombo(dialog).count(); ++i) {
        entries.append(DeviceCombo(dialog).itemText(i));
    }
    return entries;
}

bool ChooseDevice(CQuorinDlg& dialog, const QString& serial) {
    QComboBox& combo = DeviceCombo(dialog);
    const int index = combo.findText(serial);
    if (index < 0) {
        return false;
    }
    combo.setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, so it is emitted here to run the window's
    // handler for a user's choice.
    emit combo.activated(index);
    return true;
}

COptionTreeItem* FindRow(CQuorinDlg& dialog, const QStringList& path) {
    COptionTreeItem* parent = dialog.GetGrid()->GetRootItem();
    for (const QString& label : path) {
        COptionTreeItem* found = nullptr;
        for (COptionTreeItem* item = parent->GetFirstChild(); item; item = item->GetNextSibling()) {
            if (item->GetLabel() == label) {
                found = item;
                break;
            }
        }
        if (found == nullptr) {
            return nullptr;
        }
        // Only ancestors are expanded; the row reached by the last label keeps its state.
        if (label != path.back() && !found->IsExpanded()) {
            Toggle(dialog, *found);
        }
        parent = found;
    }
    return parent;
}

void Toggle(CQuorinDlg& dialog, COptionTreeItem& row) {
    dialog.GetGrid()->ToggleItem(row);
    QCoreApplication::processEvents();
}

QWidget& RowsWindow(const CQuorinDlg& dialog) {
    return *dialog.GetGrid()->GetList().viewport();
}

QPoint ValuePoint(CQuorinDlg& dialog, COptionTreeItem& row) {
    COptionTreeDeviceManager& grid = *dialog.GetGrid();
    grid.ScrollIntoView(&row);
    const COptionTreeRows::Row* shown = grid.FindRow(row);
    // FindRow gives null when the row has no shown place even after scrolling.
    return shown != nullptr ? grid.GetRowRects(*shown).value.center() : QPoint(-1, -1);
}

QStringList RightClickAndChoose(CQuorinDlg& dialog, COptionTreeItem& row) {
    QStringList offered;
    // The zero-delay timer runs from an event loop once the popup is up: either the menu's own
    // loop or the processEvents below.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr || menu->actions().isEmpty()) {
            return;
        }
        for (const QAction* action : menu->actions()) {
            offered.append(action->text());
        }
        // A first entry starting with "&About" marks the window's own menu, opened when the click
        // missed the grid; it is closed without a choice.
        if (offered.constFirst().startsWith("&About")) {
            menu->close();
            return;
        }
        menu->setActiveAction(menu->actions().constFirst());
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QWidget& rows = RowsWindow(dialog);
    const QPoint at = ValuePoint(dialog, row);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, rows.mapToGlobal(at));
    QApplication::sendEvent(&rows, &event);
    QCoreApplication::processEvents();
    return offered;
}

} // namespace window_rows
