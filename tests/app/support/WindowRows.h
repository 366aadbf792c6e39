// What the window tests reach as a user does: the devices offered, the grid's rows by their
// labels, where a row's value shows, and the grid's row menu.
#pragma once

#include "dialog/CQuorinDlg.h"

#include <QPoint>
#include <QStringList>

class COptionTreeItem;

namespace window_rows {

QStringList DeviceEntries(const CQuorinDlg& dialog);
// Chooses a device in the selector as a user does; false when it is not offered.
bool ChooseDevice(CQuorinDlg& dialog, const QString& serial);

// The row reached through the labels of its ancestors and its own, expanding the ancestors on
// the way as a click on their boxes does; nullptr when there is none.
COptionTreeItem* FindRow(CQuorinDlg& dialog, const QStringList& path);
// Expands or collapses a row as a click on its box does; the refresh the window runs after an
// expansion is handled before this returns.
void Toggle(CQuorinDlg& dialog, COptionTreeItem& row);
// The window that shows the grid's rows.
QWidget& RowsWindow(const CQuorinDlg& dialog);
// Where the row's value shows in RowsWindow, once scrolled into view; (-1, -1) when the row
// is not shown.
QPoint ValuePoint(CQuorinDlg& dialog, COptionTreeItem& row);
// Right-clicks the row's value and chooses the first entry of the grid's menu; answers the
// entries offered. When the click misses the grid, the window's own menu opens and is closed
// untouched.
QStringList RightClickAndChoose(CQuorinDlg& dialog, COptionTreeItem& row);

} // namespace window_rows
