#pragma once

// Control ids of the main window. The grid's notifications name it by its id; the layout
// rules and the button states name the other controls by theirs.
enum DialogId : int {
    IDC_GRID = 101,
    IDC_GRID_PLACEHOLDER = 1001,
    IDC_INIT = 1006,
    IDC_DEVICE_COMBO = 1007,
    IDC_SNAP = 1009,
    IDC_DISPLAY = 1010,
    IDC_LIVE = 1011,
    IDC_EXPORT = 1018,
    IDC_SAVE_BMP = 1019,
    IDC_CONNECTED_ONLY = 1021,
    IDC_IMPORT = 1022,
    IDC_SAVE = 1023,
    IDC_DEFAULT = 1024,
    IDC_DEVICE_GROUP = 1026,
    IDC_DISPLAY_GROUP = 1029,
    IDC_SETTING_GROUP = 1030,
    IDC_STATUS = 1031,
    IDC_ABORT = 1032,
    IDC_DISPLAY_MODE = 1035,
};

// The message an acquisition worker posts when a new image is ready; also posted by the
// window itself to show the newest image of a newly selected device.
constexpr int WM_APP = 0x8000;
constexpr int kSnapResultLParam = 1234;

// Period of the refresh tick (timer 1) and of the status line (timer 2).
constexpr int kTimerPeriod_ms = 500;
