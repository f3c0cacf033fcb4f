#!/usr/bin/env bash
# Makes the README's picture, docs/screenshot.png: the real program on a virtual X screen of its
# own, after the two worked examples typed and clicked by xdotool (see screenshot.py).
#
#   bash scripts/screenshot.sh [OUT.png]       default docs/screenshot.png
#
# Needs a built tree (build/) and the test tools (bash scripts/deps.sh --test).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshot.png}
[[ -x build/app/tintalo ]] || { echo "build/app/tintalo is not built" >&2; exit 1; }
command -v xdotool >/dev/null || { echo "missing: xdotool (bash scripts/deps.sh --test)" >&2; exit 1; }
env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x1024x24 -br -nolisten tcp" \
    /usr/bin/python3 scripts/screenshot.py build/app/tintalo "$out" --convert
echo "$out"
