#!/usr/bin/env bash
# Installs what is missing, builds, and starts tintalo.
#
# Without a display (neither DISPLAY nor WAYLAND_DISPLAY set: an ssh session, a container, a CI
# job) there is nowhere to show the window. Rather than leave an invisible window running, it
# says so, starts tintalo on a virtual X screen (Xvfb), saves a picture of the window to
# build/tintalo-screenshot.png, ends the program and returns.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target tintalo

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
    exec build/app/tintalo
fi

picture=$PWD/build/tintalo-screenshot.png
echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset), so the window cannot be shown;"
echo "run.sh: starting tintalo on a virtual screen for a picture of its window instead."
# -br: a black root, against which screenshot.py sees the window's first paint.
env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x1024x24 -br -nolisten tcp" \
    /usr/bin/python3 scripts/screenshot.py build/app/tintalo "$picture"
echo "run.sh: tintalo started and drew its window; stopped it again. Picture: $picture"
