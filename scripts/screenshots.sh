#!/usr/bin/env bash
# Pictures of zkQuorin on the virtual cameras, taken on Xvfb: the main window live on the
# colour camera, an open drop-down in the grid, and the display-only layout.
#   scripts/screenshots.sh [FOLDER]   (default build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
folder=$(realpath -m "${1:-build/screenshots}")
mkdir -p "$folder"
cmake --preset dev >/dev/null
cmake --build --preset dev --target quorindlg_xcb_tests
ZKQ_SCREENSHOT_DIR="$folder" xvfb-run -a -s "-screen 0 1280x1024x24" \
    build/dev/bin/quorindlg_xcb_tests --gtest_brief=1 \
    --gtest_filter='ScreenTest.LiveImageChangesOnScreen:ScreenTest.DropDownListIsPaintedByMouseAndByKeyboard'
ls "$folder"/*.png
