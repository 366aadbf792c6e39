#pragma once

#include "optiontree/OptionTreeDefs.h"

#include <functional>
#include <string>

class COptionTreeDeviceManager;

// Passes the grid's notifications on to the data objects behind the rows: an expanding row
// remembers its new state and the branches are refreshed once the grid has expanded it; a
// committed edit is written and the shown device's branches are read back.
class GridNotifyRelay : public COptionTreeNotifyTarget {
public:
    explicit GridNotifyRelay(COptionTreeDeviceManager& grid) : m_grid(grid) {}

    // Handles PGN_EXPANDING and PGN_VALUECHANGED; 0 for every code (nothing is vetoed).
    int OnOptionTreeNotify(int controlId, const PGNOTIFY& notify) override;

    // Serial of the shown device, read back after every committed edit.
    void SetCurrentSerial(const std::string& serial) { m_currentSerial = serial; }
    const std::string& CurrentSerial() const { return m_currentSerial; }

private:
    // Runs action; a library failure is shown in a warning naming code and origin.
    void Guarded(const std::function<void()>& action);

    COptionTreeDeviceManager& m_grid;
    std::string m_currentSerial;
};
