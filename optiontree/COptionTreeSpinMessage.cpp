/*
 * Maps a QEvent type back to its PGM code, refusing every type outside the PGM range.
 */
#include "optiontree/COptionTreeSpinMessage.h"

#include "optiontree/OptionTreeDefs.h"

int COptionTreeSpinMessage::MessageOf(QEvent::Type type) {
    const int message = int(type) - int(QEvent::User);
    return (message >= PGM_SPINCHANGED && message <= PGM_SPINENDEDIT) ? message : 0;
}
