#pragma once

#include "optiontree/OptionTreeDefs.h"

#include <functional>
#include <string>

class COptionTreeDeviceManager;

// Passes the grid's notifications on to the data objects behind the rows: an expanding row
// remembers its new state and a refresh tick runs once the grid has expanded it; a committed
// edit is written and the shown device's branches are read back.
class GridNotifyRelay : public COptionTreeNotifyTarget {
public:
    // refreshTick runs after every expansion; by default it refreshes the grid's branches.
    explicit GridNotifyRelay(COptionTreeDeviceManager& grid,
                             std::function<void()> refreshTick = {});

    // Handles PGN_EXPANDING and PGN_VALUECHANGED; 0 for every code (nothing is vetoed).
    int OnOptionTreeNotify(int controlId, const PGNOTIFY& notify) override;

    // Serial of the shown device, read back after every committed edit.
    void SetCurrentSerial(const std::string& serial) { m_currentSerial = serial; }
    const std::string& CurrentSerial() const { return m_currentSerial; }

private:
    COptionTreeDeviceManager& m_grid;
    std::function<void()> m_refreshTick;
    std::string m_currentSerial;
};
