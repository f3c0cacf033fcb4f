#!/usr/bin/env bash
# The preview benchmark: bench_preview on an X server of its own (Xvfb), which it pins to one CPU
# and measures beside the programs; a private D-Bus session as on a desktop. Arguments after the
# build directory go to bench_preview (see the top of bench_preview.cpp), for instance
#
#   bash bench/preview/run.sh                                about six minutes
#   bash bench/preview/run.sh build --rounds 5 --seconds 20   longer, steadier CPU figures
#
# A benchmark, not a test: CPU figures move with the machine's load (the load average is printed
# beside them); the instruction counts do not.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../common.sh" "$@"
install_missing "the preview benchmark" Xvfb:xvfb valgrind:valgrind taskset:util-linux \
    dbus-run-session:dbus-daemon

require_built bench_preview
bench=$build/bench/bench_preview

# The sourced script hands its arguments to Xvfb; ours are bench_preview's.
set --
source "$root/bench/privatexvfb.sh"
export QT_QPA_PLATFORM=xcb
dbus-run-session -- "$bench" --x-server "$xvfb_pid" "${args[@]}" 2> >(grep -v 'Failed to set fd limit' >&2)
