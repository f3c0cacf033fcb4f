#!/usr/bin/env bash
# Wake-ups and CPU of the real program while its window is shown, unmapped, minimised and
# covered, under its own Xvfb server (unseen.py says how each is done and what is counted).
#
#   bash bench/unseen/run.sh [--seconds S] [TINTALO...]    default: build/app/tintalo, 10 s
#
# Give two executables (an older build first) to see them side by side. About a minute each.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
args=()
programs=()
while (($#)); do
    case $1 in
    --seconds | --settle) args+=("$1" "$2"); shift 2 ;;
    *) programs+=("$(realpath "$1")"); shift ;;
    esac
done
((${#programs[@]})) || programs=("$root/build/app/tintalo")
for p in "${programs[@]}"; do
    [[ -x $p ]] || { echo "$p is not built" >&2; exit 1; }
done
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (apt-get install xvfb xdotool)" >&2; exit 1; }
done
/usr/bin/python3 -c 'import Xlib' 2>/dev/null ||
    { echo "missing: python3-xlib (apt-get install python3-xlib)" >&2; exit 1; }

source "$root/bench/privatexvfb.sh"
unset QT_QPA_PLATFORM
/usr/bin/python3 "$here/unseen.py" "${args[@]}" "${programs[@]}"
