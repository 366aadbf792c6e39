#!/usr/bin/env bash
# Soak run: the main window live on both virtual cameras for SECONDS (default 600, at least
# 120), switching cameras and writing settings, on Xvfb. Prints the resident memory at minute 1
# and at the end (fails when it grew by more than 1 %) and the frames the shown camera produced
# against those shown. Not part of ./test.sh: it takes minutes.
#   scripts/soak.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
./scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target soak_live
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bin/soak_live "$seconds"
