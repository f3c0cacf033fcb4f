#!/usr/bin/env bash
# Builds tintalo with Debian's cross compilers and runs its tests under qemu's user-mode
# emulator: every suite for 64-bit ARM (arm64), the conversion core's and the renderer's suites
# for 32-bit ARM hard-float (armhf), whose long double is plain double. Installs what is missing first, the
# target architectures' packages included, so it is safe to run again.
#
#     bash scripts/test-cross.sh [arm64] [armhf]      # both when none is named
#
# The benchmarks are left out of these builds (their times under an emulator mean nothing) but for
# bench_rasterizer, whose instructions bench/rasterizer/count-arm.sh counts there.
set -euo pipefail
cd "$(dirname "$0")/.."

presets=("$@")
[[ ${#presets[@]} -gt 0 ]] || presets=(arm64 armhf)

declare -A packages=(
    # The whole window and its offscreen suite: Qt (with the offscreen platform plugin),
    # fontconfig for the shell's font look-up. The fonts and fontconfig's configuration are the
    # build machine's (architecture-independent, from scripts/deps.sh).
    # Highway's headers for the rasteriser's vector path.
    [arm64]="crossbuild-essential-arm64 qt6-base-dev:arm64 qt6-qpa-plugins:arm64
             libgl-dev:arm64 libfontconfig-dev:arm64 libhwy-dev:arm64"
    # The core's and the renderer's suites need only QtCore, QtGui and QtTest, which Debian ships
    # in qt6-base-dev.
    [armhf]="crossbuild-essential-armhf qt6-base-dev:armhf libhwy-dev:armhf"
)
declare -A qemu=([arm64]=qemu-aarch64 [armhf]=qemu-arm) # for the log: the toolchain finds it

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
installing=$SECONDS
echo "== packages"
for arch in "${presets[@]}"; do
    [[ -n "${packages[$arch]:-}" ]] || { echo "unknown architecture: $arch" >&2; exit 2; }
    dpkg --print-foreign-architectures | grep -qx "$arch" ||
        "${sudo[@]}" dpkg --add-architecture "$arch"
done
# The build machine's own (compiler, CMake, Ninja, Qt's moc and uic, fonts, dpkg-dev) and the
# targets'; python3-seccomp: cmake/qemu-user.py, which lets Qt start child processes under qemu.
bash scripts/deps.sh qemu-user python3-seccomp \
    $(for arch in "${presets[@]}"; do echo "${packages[$arch]}"; done)
echo "packages: $((SECONDS - installing)) s"

# Each architecture is built and tested even when the one before failed; the status says
# whether all passed.
jobs=$(nproc)
failed=()
for arch in "${presets[@]}"; do
    echo "== $arch build"
    start=$SECONDS
    cmake --preset "$arch" >/dev/null
    if ! cmake --build --preset "$arch" -j "$jobs"; then
        failed+=("$arch build")
        continue
    fi
    echo "$arch build: $((SECONDS - start)) s"
    echo "== $arch tests (${qemu[$arch]})"
    start=$SECONDS
    ctest --preset "$arch" -j "$jobs" || failed+=("$arch tests")
    echo "$arch tests: $((SECONDS - start)) s"
done
echo "cross total: $((SECONDS - installing)) s"
if [[ ${#failed[@]} -gt 0 ]]; then
    echo "FAILED: ${failed[*]}" >&2
    exit 1
fi
