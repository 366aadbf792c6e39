/*
 * Maps a property's default state to its value colour, converting the stored BGR constant.
 */
#include "propmodel/PropModelColors.h"

#include "optiontree/OptionTreeColors.h"

QColor ValueColor(bool isDefault) {
    return isDefault ? ColorFromBgr(kDefaultValueColor) : WindowTextColor();
}

QColor WindowTextColor() {
    return OptionTreeSysColor(SysColor::WindowText);
}
