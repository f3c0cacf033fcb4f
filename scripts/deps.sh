#!/usr/bin/env bash
# Installs the Debian 12 packages that tintalo needs. Only missing packages are installed, so
# running it again costs a few dpkg queries.
#
#   bash scripts/deps.sh           what building and running need (scripts/run.sh)
#   bash scripts/deps.sh --test    that, and the tools of the tests and benchmarks (scripts/test.sh)
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev libfontconfig-dev
    # The rasteriser's vector path, one source for every instruction set (headers only).
    libhwy-dev
    # Run time: Qt's own Japanese texts, a font for the window's Japanese captions and the
    # native platform plugin on a Wayland desktop.
    qt6-translations-l10n fonts-noto-cjk qt6-wayland
    # The shell asks a Wayland compositor whether it draws window frames (app/platform/waylandframes.h).
    libwayland-dev
    # ... and the X server whether the window is wholly covered (app/platform/x11coverage.h).
    libxcb1-dev
    # The run command without a display: a virtual X screen and the picture taken of it.
    xvfb xauth python3 python3-xlib
)

test_packages=(
    # The fuzz run: clang's libFuzzer and sanitizers.
    clang-14 libclang-rt-14-dev
    # Validators of the menu entry and the metainfo; building, checking and hardening-checking
    # the .deb.
    desktop-file-utils appstream dpkg-dev lintian devscripts
    # Conversion core: the parser test compiles de_DE (a comma decimal point) with localedef.
    locales
    # The Wayland smoke test: a headless compositor.
    weston
    # Benchmarks (bench/) and the README picture (scripts/screenshot.sh).
    dbus-daemon valgrind xdotool
)

case "${1:-}" in
    "") ;;
    --test) packages+=("${test_packages[@]}") ;;
    *) echo "usage: deps.sh [--test]" >&2; exit 2 ;;
esac

# On a machine with foreign architectures (the ARM cross builds add arm64 and armhf) dpkg
# answers for each architecture; only the machine's own or an architecture-independent one counts.
native=$(dpkg --print-architecture)
missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Architecture} ${Status}\n' "$p" 2>/dev/null || true)
    grep -qE "^($native|all) install ok installed$" <<<"$status" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
