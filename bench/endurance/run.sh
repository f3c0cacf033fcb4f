#!/usr/bin/env bash
# Endurance run of the real program under its own Xvfb server (endurance.py says what it
# checks): resident memory over SECONDS of animation, then a 30 s SIGSTOP/SIGCONT, then a
# conversion by keyboard and mouse.
#
#   bash bench/endurance/run.sh [BUILD_DIR [SECONDS [INTERVAL]]]    defaults: build, 600, 10
#
# Not a test: ten minutes is far beyond what the test command may take.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../common.sh" "$@"
seconds=${args[0]:-600}
interval=${args[1]:-10}

tintalo=$build/app/tintalo
[[ -x $tintalo ]] || { echo "$tintalo is not built" >&2; exit 1; }
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (apt-get install xvfb xdotool)" >&2; exit 1; }
done
/usr/bin/python3 -c 'import Xlib' 2>/dev/null ||
    { echo "missing: python3-xlib (apt-get install python3-xlib)" >&2; exit 1; }

set --  # privatexvfb.sh hands its arguments to Xvfb
source "$root/bench/privatexvfb.sh"
unset QT_QPA_PLATFORM
/usr/bin/python3 "$here/endurance.py" "$tintalo" --seconds "$seconds" --interval "$interval"
