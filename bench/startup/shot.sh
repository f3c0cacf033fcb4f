#!/usr/bin/env bash
# First-frame pictures of two builds of tintalo compared (see firstshot.py): a change that moves
# work out of the start-up must leave the first frame's pixels as they were.
#
#   bash bench/startup/shot.sh BUILD_DIR_BEFORE BUILD_DIR_AFTER [RUNS]      default RUNS: 6
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
before=$(cd "$1" && pwd)/app/tintalo
after=$(cd "$2" && pwd)/app/tintalo
runs=${3:-6}
source "$root/bench/privatexvfb.sh" -br
dbus-run-session -- /usr/bin/python3 "$here/firstshot.py" "$runs" "before=$before" \
    "after=$after" 2> >(grep -v 'Failed to set fd limit' >&2)
