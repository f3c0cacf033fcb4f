#!/usr/bin/env bash
# Launches tintalo with Qt's AT-SPI bridge on, under a private D-Bus session, the AT-SPI bus and
# an Xvfb server, and prints its accessibility tree as a screen reader reads it (dump_atspi.py).
#
#   bash bench/a11y/dump_atspi.sh [BUILD_DIR] [--convert]        default: build
#
# Needs at-spi2-core, python3-pyatspi, dbus-x11 and xvfb (apt-get install them); they are tools
# for looking at the program, not things it needs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../common.sh" "$@"
set -- "${args[@]}"
tintalo=$build/app/tintalo
[[ -x $tintalo ]] || { echo "$tintalo is not built" >&2; exit 1; }
for tool in dbus-run-session xvfb-run /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "missing: python3-pyatspi" >&2; exit 1; }

if [[ ${TINTALO_A11Y_INNER:-} != 1 ]]; then
    export TINTALO_A11Y_INNER=1
    exec dbus-run-session -- xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$build" "$@"
fi

# Inside the private session and display.
/usr/libexec/at-spi-bus-launcher --launch-immediately &
launcher=$!
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export QT_ACCESSIBILITY=1
unset QT_QPA_PLATFORM
"$tintalo" &
app=$!
trap 'kill $app $launcher 2>/dev/null; wait 2>/dev/null' EXIT
/usr/bin/python3 "$here/dump_atspi.py" "$@"
