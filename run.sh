#!/usr/bin/env bash
# Installs what is missing, builds zkQuorin and starts it on the built-in virtual cameras.
# Arguments go to the program, e.g. `./run.sh device=VD000002` opens the colour camera live.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev
exec build/dev/bin/zkquorin "$@"
