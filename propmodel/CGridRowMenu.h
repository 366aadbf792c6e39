// The right-click menu of the grid's rows: "&Call" for a method row, "&Set To Default" for a
// property or list row. Setting a list asks first; a read-only row is refused with a warning.
// Questions and warnings go through the grid's prompt service.
#pragma once

#include <QPoint>

class COptionTreeDeviceManager;
class QWidget;

class CGridRowMenu {
public:
    explicit CGridRowMenu(COptionTreeDeviceManager& grid) : m_grid(grid) {}

    // Shows the menu of the row at globalPos, if there is one there, and carries out what is
    // chosen; whether a row was there. Failures of the device manager are thrown.
    bool Show(const QPoint& globalPos, QWidget* parent) const;

private:
    COptionTreeDeviceManager& m_grid;
};
