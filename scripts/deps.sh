#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing tintalo need.
# Only missing packages are installed, so running it again costs a few dpkg queries.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev libfontconfig-dev
    qt6-translations-l10n
    fonts-noto-cjk
    xvfb xauth
    clang-14 libclang-rt-14-dev
    desktop-file-utils appstream dpkg-dev
    # The include graph check (scripts/check_includes.py).
    python3
    # Conversion core: the parser test compiles de_DE (a comma decimal point) with localedef.
    locales
    # Start-up benchmark (bench/startup): the watcher, the session bus, the instruction counts.
    python3-xlib dbus-daemon valgrind
)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
