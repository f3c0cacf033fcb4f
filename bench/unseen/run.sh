#!/usr/bin/env bash
# Wake-ups and CPU of the real program while its window is shown, unmapped, minimised and
# covered, under its own Xvfb server (unseen.py says how each is done and what is counted).
#
#   bash bench/unseen/run.sh [--seconds S] [TINTALO...]    default: build/app/tintalo, 10 s
#
# TINTALO is an executable or a build directory; give two (an older build first) to see them side
# by side. About a minute each.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
own=("$@")
set -- # common.sh would take the first argument for a build directory
source "$here/../common.sh"
programs=()
for arg in ${own[@]+"${own[@]}"}; do
    [[ -d $arg ]] && arg=$arg/app/tintalo
    programs+=("$arg")
done

start_xvfb
unset QT_QPA_PLATFORM
/usr/bin/python3 "$here/unseen.py" --default "$build/app/tintalo" "${programs[@]}"
