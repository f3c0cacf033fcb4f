#!/usr/bin/env bash
# Installs the Debian 12 packages that tintalo needs. Only missing packages are installed, so
# running it again costs a few dpkg queries.
#
#   bash scripts/deps.sh           what building and running need (scripts/run.sh)
#   bash scripts/deps.sh --test    that, and the tools of the tests and benchmarks (scripts/test.sh)
#   bash scripts/deps.sh [--test] PACKAGE...    and these too (the Windows and ARM scripts'; a
#                                               name may carry its architecture: qt6-base-dev:arm64)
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

if [[ ${1:-} == --test ]]; then
    packages+=("${test_packages[@]}")
    shift
fi
for p in "$@"; do
    [[ $p =~ ^[a-z0-9][a-z0-9.+-]+(:[a-z0-9]+)?$ ]] ||
        { echo "usage: deps.sh [--test] [PACKAGE[:ARCHITECTURE]...]" >&2; exit 2; }
    packages+=("$p")
done

# On a machine with foreign architectures (the ARM cross builds add arm64 and armhf) dpkg
# answers for each architecture; only the one asked for (the machine's own unless the name says)
# or an architecture-independent one counts.
native=$(dpkg --print-architecture)
missing=()
for p in "${packages[@]}"; do
    arch=$native
    [[ $p != *:* ]] || arch=${p#*:}
    status=$(dpkg-query -W -f='${Architecture} ${Status}\n' "$p" 2>/dev/null || true)
    grep -qE "^($arch|all) install ok installed$" <<<"$status" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
echo "Installing: ${missing[*]}"
# Another apt-get (a second script started at the same time) is waited for, not failed on.
apt_get() { DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 "$@"; }
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
