#!/usr/bin/env bash
# Start-up benchmark: how long tintalo takes from launch until its window is shown and painted,
# next to a minimal Qt Widgets window of the same size (bench_minimal_window) and to a window
# that shows only tintalo's first-frame texts, as labels in its fonts (bench_captions_window: the
# floor for any program that shows them). All run under their own Xvfb server, timed from
# outside by firstframe.py (its header says how), alternating, RUNS times each; it prints medians
# and the ratios tintalo/captions, tintalo/minimal and captions/minimal (target: tintalo at most
# 1.15x the minimal).
#
# They run inside a private D-Bus session, as programs on a desktop do. Without a session bus,
# Qt's accessibility bridge makes libdbus autolaunch one through X11: every launch then forks
# dbus-launch and waits some 7 ms for it, a cost no desktop session has, which would be added to
# every figure alike and flatten the ratios.
#
#   bash bench/startup/run.sh [BUILD_DIR [RUNS]]      defaults: build, 15
#
# A benchmark, not a test: it needs a quiet machine, and its figures vary with the load.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../common.sh" "$@"
runs=${args[0]:-15}

# Xvfb for the server, python3-xlib for the watcher.
install_missing "the start-up benchmark" Xvfb:xvfb dbus-run-session:dbus-daemon \
    python:Xlib.ext.damage:python3-xlib

require_built bench_minimal_window
minimal=$build/bench/bench_minimal_window
captions=$build/bench/bench_captions_window
tintalo=$build/app/tintalo
programs=()
if [[ -x $tintalo ]]; then
    programs+=("tintalo=$tintalo")
else
    echo "note: $tintalo is not built; timing it is left out" >&2
fi
if [[ -x $captions ]]; then
    programs+=("captions=$captions")
else
    echo "note: $captions is not built; timing it is left out" >&2
fi
programs+=("minimal=$minimal")

# A black root (-br) is what firstframe.py tells an unpainted window by; no window manager, so
# a window is mapped the moment the program shows it.
source "$root/bench/privatexvfb.sh" -br
# Where the daemon may not raise its file limit (a container, say) it says so on stderr; harmless.
dbus-run-session -- /usr/bin/python3 "$here/firstframe.py" "$runs" "${programs[@]}" \
    2> >(grep -v 'Failed to set fd limit' >&2)
