#!/usr/bin/env bash
# The preview benchmark: bench_preview on an X server of its own (Xvfb), which it pins to one CPU
# and measures beside the programs, in a private D-Bus session as on a desktop. Arguments after
# the build directory go to bench_preview (see the top of bench_preview.cpp):
#
#   bash bench/preview/run.sh                                about six minutes
#   bash bench/preview/run.sh build --rounds 5 --seconds 20   steadier CPU figures
#
# CPU figures move with the machine's load (printed beside them); instruction counts do not.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../common.sh" "$@"
require_built bench_preview

start_xvfb
export QT_QPA_PLATFORM=xcb
dbus-run-session -- "$build/bench/bench_preview" --x-server "$xvfb_pid" "${args[@]}" \
    2> >(grep -v 'Failed to set fd limit' >&2)
