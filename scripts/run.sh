#!/usr/bin/env bash
# Installs what is missing, builds, and starts tintalo (under xvfb-run when there is no display).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target tintalo
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" build/app/tintalo
fi
exec build/app/tintalo
