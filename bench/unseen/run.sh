#!/usr/bin/env bash
# Wake-ups and CPU of the real program while its window is shown, unmapped, minimised and
# covered, under its own Xvfb server (unseen.py says how each is done and what is counted).
#
#   bash bench/unseen/run.sh [--seconds S] [TINTALO...]    default: build/app/tintalo, 10 s
#
# TINTALO is an executable or a build directory (its app/tintalo). Give two (an older build
# first) to see them side by side. About a minute each.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# Only for root, install_missing and the default build: the arguments are this script's own, and
# a sourced script without arguments would see them.
own=("$@")
set --
source "$here/../common.sh"
set -- "${own[@]}"
args=()
programs=()
while (($#)); do
    case $1 in
    --seconds | --settle) args+=("$1" "$2"); shift 2 ;;
    *)
        program=$(realpath "$1")
        [[ -d $program ]] && program=$program/app/tintalo
        programs+=("$program")
        shift
        ;;
    esac
done
((${#programs[@]})) || programs=("$build/app/tintalo")
for p in "${programs[@]}"; do
    [[ -f $p && -x $p ]] || { echo "$p is not built" >&2; exit 1; }
done
install_missing "the wake-up benchmark" Xvfb:xvfb xdotool:xdotool python:Xlib:python3-xlib

source "$root/bench/privatexvfb.sh"
unset QT_QPA_PLATFORM
/usr/bin/python3 "$here/unseen.py" "${args[@]}" "${programs[@]}"
