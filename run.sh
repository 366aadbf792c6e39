#!/usr/bin/env bash
# Installs what is missing, builds zkQuorin and starts it on the built-in virtual cameras.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev
bin=build/dev/bin
"$bin/zkdmctl" list
first=$("$bin/zkdmctl" list --serials | head -n 1)
"$bin/zkdmctl" tree "$first"
