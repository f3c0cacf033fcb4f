#!/usr/bin/env bash
# Start-up by step, natively: tintalo, the captions window (tintalo's first-frame texts alone) and
# the minimal Qt window, built with phases_hook.cpp as bench_phases_tintalo, bench_phases_captions
# and bench_phases_minimal, each launched RUNS times, alternating, under their own Xvfb and a
# private D-Bus session as in run.sh. Prints, for each step of the start (libraries loaded,
# application object made, window shown, first update request, window paint event, frame
# flushed), the medians of the time since launch and since the step before, of the main thread's
# CPU time and of its page faults in the step: where run.sh's wall time goes.
#
#   bash bench/startup/phases.sh [BUILD_DIR [RUNS]]      defaults: build, 31
#
# Wall times move with the machine's load as run.sh's do; the CPU times and page faults less.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../common.sh" "$@"
runs=${args[0]:-31}
install_missing "the start-up steps" Xvfb:xvfb dbus-run-session:dbus-daemon

require_built bench_phases_tintalo bench_phases_captions bench_phases_minimal
source "$root/bench/privatexvfb.sh" -br
dbus-run-session -- /usr/bin/python3 "$here/phases.py" "$runs" \
    "tintalo=$build/bench/bench_phases_tintalo" "captions=$build/bench/bench_phases_captions" \
    "minimal=$build/bench/bench_phases_minimal" \
    2> >(grep -v 'Failed to set fd limit' >&2)
