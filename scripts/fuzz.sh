#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang, ASan + UBSan) and runs each for SECONDS
# (default 60) on its seeds in fuzz/corpus/<name> (and, for descriptions, the test fixtures of
# tests/data/zkDeviceManager) and what earlier runs found in
# build/fuzz/corpus/<name>, with its dictionary. The seeds stay as they are. A finding stops
# the run with the fuzzer's report; the input is kept as build/fuzz/<kind>-<hash>.
#   scripts/fuzz.sh [SECONDS] [NAME...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(descriptions settings values commandline)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc 2>/dev/null || echo 2)"

for name in "${targets[@]}"; do
    # A command line may be long: inputs up to 64 KiB let a parser that is slower than linear
    # run into the per-input time limit.
    max_len=4096
    [ "$name" = commandline ] && max_len=65536
    # Any description loads, and every change of its device returns, in milliseconds: a
    # description that takes seconds (rules that set each other off) is a finding.
    timeout=10
    [ "$name" = descriptions ] && timeout=5
    options=(-max_total_time="$seconds" -max_len="$max_len" -timeout="$timeout" -rss_limit_mb=2048
             -print_final_stats=1 -artifact_prefix=build/fuzz/)
    [ -f "fuzz/$name.dict" ] && options+=(-dict="fuzz/$name.dict")
    seeds=("fuzz/corpus/$name")
    # The device descriptions of the library's tests seed the descriptions target too.
    [ "$name" = descriptions ] && seeds+=(tests/data/zkDeviceManager)
    mkdir -p "build/fuzz/corpus/$name"
    echo "== fuzz_$name for $seconds s"
    "build/fuzz/bin/fuzz_$name" "build/fuzz/corpus/$name" "${seeds[@]}" "${options[@]}"
done
