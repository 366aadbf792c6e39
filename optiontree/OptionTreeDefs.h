#pragma once

// Constants, the notification record and the notify-target interface of the property grid.

#include <QtGlobal>

class COptionTree;
class COptionTreeItem;

// Grid options (bits of the option word given to COptionTree::Create).
inline constexpr quint32 PGO_INFOPANEL = 0x1;
inline constexpr quint32 PGO_NOTIFY = 0x2;
inline constexpr quint32 PGO_DEFAULTINFO = 0x4;
inline constexpr quint32 PGO_SHADEMARGIN = 0x8;
inline constexpr quint32 PGO_SHADECATEGORIES = 0x10;

// Edit field options (COptionTreeItemEdit::Create).
inline constexpr quint32 PGE_NUMBER = 0x200;
inline constexpr quint32 PGE_PASSWORD = 0x400;
inline constexpr quint32 PGE_MULTILINE = 0x40000;
// Extra style of an edit field: Enter does not confirm (a multi-line field takes a line break).
inline constexpr quint32 PGE_WANTRETURN = 0x1000;

// Spinner options (COptionTreeItemSpinner::Create).
inline constexpr quint32 PGS_USEREDIT = 0x400;
inline constexpr quint32 PGS_WRAP = 0x40000;

// Hit codes of COptionTree::HitTestPoint.
inline constexpr int PGHT_LABEL = 2024;
inline constexpr int PGHT_DIVIDER = 2025;
inline constexpr int PGHT_EXPANDBOX = 2026;
inline constexpr int PGHT_VALUE = 2027;
inline constexpr int PGHT_NOWHERE = 2028;

// Notification codes sent to the notify target.
inline constexpr int PGN_INSERTED = -1101;
inline constexpr int PGN_DELETING = -1102;
inline constexpr int PGN_VALUECHANGED = -1105;
inline constexpr int PGN_SELCHANGED = -1107;
inline constexpr int PGN_EXPANDING = -1108;
inline constexpr int PGN_DIVIDERDRAG = -1109;
inline constexpr int PGN_BEGINEDIT = -1110;
inline constexpr int PGN_DBLCLK = -1111;

// Private messages of the spinner window (user-message base 0x400 plus 0x102 to 0x106).
inline constexpr int PGM_SPINCHANGED = 0x502;
inline constexpr int PGM_SPINREDRAW = 0x503;
inline constexpr int PGM_SPINUP = 0x504;
inline constexpr int PGM_SPINDOWN = 0x505;
inline constexpr int PGM_SPINENDEDIT = 0x506;

// Item type codes (COptionTreeItem::GetItemType).
inline constexpr int PGIT_STATIC = 1;
inline constexpr int PGIT_COMBOBOX = 4;
inline constexpr int PGIT_EDIT = 6;
inline constexpr int PGIT_SPINNER = 9;

// What a notification carries to its target.
struct PGNOTIFY {
    COptionTree* window = nullptr; // the grid that sends
    int controlId = 0;             // the grid's control id
    int code = 0;                  // one of the PGN codes
    COptionTreeItem* item = nullptr;
};

// Receives the grid's notifications synchronously. For the codes that can be vetoed
// (PGN_EXPANDING, PGN_DIVIDERDRAG, PGN_BEGINEDIT) a non-zero result cancels the action.
class COptionTreeNotifyTarget {
public:
    virtual ~COptionTreeNotifyTarget() = default;
    virtual int OnOptionTreeNotify(int controlId, const PGNOTIFY& notify) = 0;
};
