#!/bin/sh
# Runs a command in a private network namespace whose only interface is loopback, up, so that
# what the command sends, GigE Vision discovery broadcasts included, reaches no network.
# Exits 77 (the test is skipped) where this machine allows no network namespace.
if ! unshare -n true 2>/dev/null; then
    echo "skipped: no private network namespace here (unshare -n is not allowed); the GigE" \
        "Vision path runs only inside one" >&2
    exit 77
fi
exec unshare -n sh -c 'ip link set lo up && exec "$@"' sh "$@"
