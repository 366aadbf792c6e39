#include "propmodel/GridNotifyRelay.h"

#include "propmodel/COptionTreeDeviceManager.h"
#include "propmodel/CPropData.h"
#include "propmodel/FailureReport.h"

#include <QMetaObject>

GridNotifyRelay::GridNotifyRelay(COptionTreeDeviceManager& grid, std::function<void()> refreshTick)
    : m_grid(grid), m_refreshTick(std::move(refreshTick)) {
    if (!m_refreshTick) {
        m_refreshTick = [this] { RunReported(m_grid.GetPrompts(), [this] { m_grid.Refresh(); }); };
    }
}

int GridNotifyRelay::OnOptionTreeNotify(int, const PGNOTIFY& notify) {
    CPropData* data = CPropData::FromItem(notify.item);
    switch (notify.code) {
    case PGN_EXPANDING:
        m_grid.ResetChangedCounters();
        if (data != nullptr) {
            data->OnExpanding();
            // The tick runs after the grid has toggled the row: a refresh inside the
            // notification would expand the row first and the grid's toggle would undo it.
            QMetaObject::invokeMethod(&m_grid, m_refreshTick, Qt::QueuedConnection);
        }
        break;
    case PGN_VALUECHANGED:
        if (data != nullptr) {
            data->OnItemChanged(m_grid.GetPrompts());
        }
        RunReported(m_grid.GetPrompts(), [this] { m_grid.SelectDevice(m_currentSerial); });
        break;
    default:
        break;
    }
    return 0;
}
