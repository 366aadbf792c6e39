#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite headless, the
# screen tests under Xvfb, the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, the threaded tests under ThreadSanitizer, and each fuzz target
# for a short while.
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

# Every test but the screen tests, with any sanitizer report fatal (see the asan presets).
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs" -LE xcb

cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan -j "$jobs"

# Each fuzz target for 30 s on its seeds; a finding fails the run.
./scripts/fuzz.sh 30
