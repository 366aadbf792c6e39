#include "propmodel/GridNotifyRelay.h"

#include "propmodel/COptionTreeDeviceManager.h"
#include "propmodel/CPropData.h"

#include "devaccess/TolvexRevavazException.h"
#include "prompt/PromptService.h"

#include <QMetaObject>

void GridNotifyRelay::Guarded(const std::function<void()>& action) {
    try {
        action();
    } catch (const Tolvex::revavaz::TolvexRevavazException& error) {
        m_grid.GetPrompts().ShowMessage(QString::fromStdString(std::string(error.what()) + " (" +
                                                               error.errorCodeName() + ", " +
                                                               error.origin() + ")"),
                                        PromptIcon::Warning, PromptButtons::Ok);
    }
}

int GridNotifyRelay::OnOptionTreeNotify(int, const PGNOTIFY& notify) {
    CPropData* data = CPropData::FromItem(notify.item);
    switch (notify.code) {
    case PGN_EXPANDING:
        m_grid.ResetChangedCounters();
        if (data != nullptr) {
            data->OnExpanding();
        }
        // The forced refresh runs after the grid has toggled the row: a refresh inside the
        // notification would expand the row first and the grid's toggle would undo it.
        QMetaObject::invokeMethod(
            &m_grid, [this] { Guarded([this] { m_grid.Refresh(); }); }, Qt::QueuedConnection);
        break;
    case PGN_VALUECHANGED:
        if (data != nullptr) {
            data->OnItemChanged(m_grid.GetPrompts());
            Guarded([this] { m_grid.SelectDevice(m_currentSerial); });
        }
        break;
    default:
        break;
    }
    return 0;
}
