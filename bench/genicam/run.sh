#!/bin/sh
# Runs bench_genicam against Aravis's fake GigE camera inside a private network namespace whose
# only interface is loopback, so that GigE Vision discovery reaches no network. Needs root (or
# a user allowed to unshare the network namespace) and aravis-tools. Arguments go to the
# benchmark program. The build tree is build/release unless BENCH_BUILD_DIR says otherwise.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${BENCH_BUILD_DIR:-$here/../../build/release}
program=$build/bin/bench_genicam
if [ ! -x "$program" ]; then
    echo "no $program: build the bench_genicam target first (or set BENCH_BUILD_DIR)" >&2
    exit 1
fi
exec unshare -n sh -c '
    ip link set lo up || exit 1
    arv-fake-gv-camera-0.8 -i 127.0.0.1 &
    camera=$!
    trap "kill \$camera 2>/dev/null; wait \$camera 2>/dev/null" EXIT
    "$@"
' sh "$program" "$@"
