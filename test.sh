#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite headless, the
# screen tests under Xvfb, then the threaded tests again under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc 2>/dev/null || echo 2)

cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs" -LE xcb

# The grid's tests and the window's screen tests once more on a real X server (Xvfb, the xcb
# platform), where popups and live images are read back from the screen.
xvfb-run -a -s "-screen 0 1280x1024x24" sh -c \
    'QT_QPA_PLATFORM=xcb build/dev/bin/optiontree_tests --gtest_brief=1 && ctest --preset dev -L xcb'

cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan -j "$jobs"
