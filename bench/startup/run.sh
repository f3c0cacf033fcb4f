#!/usr/bin/env bash
# Start-up benchmark: tintalo's time from launch to its first flushed frame beside a minimal Qt
# Widgets window of the same size, and the instructions of each up to that frame (startup.py says
# how). Both are built with a hook that ends them there (bench_firstpaint_tintalo,
# bench_firstpaint_minimal) and run on an Xvfb of their own inside a private D-Bus session, as on
# a desktop: without a session bus Qt's accessibility bridge makes libdbus autolaunch one through
# X11, some 7 ms a launch that no desktop pays.
#
#   bash bench/startup/run.sh [BUILD_DIR [RUNS]]      defaults: build, 31; a few minutes
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../common.sh" "$@"
runs=${args[0]:-31}
require_built bench_firstpaint_tintalo bench_firstpaint_minimal

# A black root and no window manager: a window is mapped the moment the program shows it.
start_xvfb -br
dbus-run-session -- /usr/bin/python3 "$here/startup.py" "$runs" \
    "$build/bench/bench_firstpaint_tintalo" "$build/bench/bench_firstpaint_minimal" \
    2> >(grep -v 'Failed to set fd limit' >&2)
