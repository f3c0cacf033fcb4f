#!/usr/bin/env bash
# The Windows zip as a user gets it: made by CPack, unpacked into an empty folder, and the
# program in it started under wine with nothing added to the PATH and no Qt variables, on a
# virtual X screen with Qt's windows platform. It must find every DLL and plugin beside itself
# and open its window (scripts/screenshot.py waits for it and takes its picture).
#
#     windows_zip.sh BUILD_DIR WINE_PREFIX [PICTURE.png]
set -euo pipefail
build=$1 prefix=$2 picture=${3:-}
source_dir=$(cd "$(dirname "$0")/.." && pwd)

if ! command -v xvfb-run >/dev/null || ! /usr/bin/python3 -c 'import Xlib' 2>/dev/null; then
    echo "SKIP: xvfb-run and python3-xlib are needed (scripts/deps.sh installs them)"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! (cd "$build" && cpack -G ZIP -B "$work/cpack" >"$work/cpack.log" 2>&1); then
    cat "$work/cpack.log"
    exit 1
fi
zip=$(echo "$work"/cpack/*.zip)
echo "$(basename "$zip"): $(stat -c %s "$zip") bytes"
mkdir "$work/user"
/usr/bin/python3 -m zipfile -e "$zip" "$work/user"
exe=$(echo "$work"/user/*/tintalo.exe)

# What the user double-clicks: the program alone, no WINEPATH.
cat >"$work/start" <<EOF
#!/bin/sh
exec env -u WINEPATH $(printf %q "$source_dir/cmake/wine-run.sh") --prefix $(printf %q "$prefix") -- $(printf %q "$exe")
EOF
chmod +x "$work/start"
env -u QT_QPA_PLATFORM -u QT_SCALE_FACTOR -u QT_QPA_FONTDIR \
    xvfb-run -a -s "-screen 0 1280x1024x24 -br -nolisten tcp" \
    /usr/bin/python3 "$source_dir/scripts/screenshot.py" "$work/start" "${picture:-$work/window.png}" \
    ${picture:+--convert}
echo "started from $(dirname "$exe") and opened its window"
