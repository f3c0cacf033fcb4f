#!/usr/bin/env bash
# The rasteriser's instructions a frame on ARM, counted under qemu's user-mode emulator with its
# instruction-counting plugin: bench_rasterizer from the cross builds draws N and then 2N frames
# of the preview at its widest, and the difference over N is one frame's, start-up and exit
# cancelling out: the NEON vector path beside the portable reference, on arm64 and on armhf.
#
#   bash bench/rasterizer/count-arm.sh [FRAMES]      N, 20 when left out; about a minute
#
# Run scripts/test-cross.sh once first: it installs the cross compilers and the target
# architectures' packages. The plugin (tests/plugin/insn.c) is built from Debian's own qemu
# source, for the qemu-user installed, against its plugin header and glib; the source is fetched
# once (scripts/debian-source.sh) into build-qemu-plugin/.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
frames=${1:-20}
work=$root/build-qemu-plugin
plugin=$work/libinsn.so

for tool in qemu-aarch64 qemu-arm aarch64-linux-gnu-g++ arm-linux-gnueabihf-g++; do
    command -v "$tool" >/dev/null || { echo "no $tool: run scripts/test-cross.sh first" >&2; exit 1; }
done
bash "$root/scripts/deps.sh" dpkg-dev xz-utils pkg-config libglib2.0-dev

if [[ ! -f $plugin ]]; then
    echo "== the plugin, from Debian's qemu source"
    version=$(dpkg-query -W -f='${source:Version}' qemu-user)
    bash "$root/scripts/debian-source.sh" "qemu=$version" "$work/source"
    # Only the plugin and its header, from the upstream tarball.
    tarball=$(ls "$work"/source/qemu_*.orig.tar.*)
    tar -xf "$tarball" -C "$work/source" --wildcards '*/tests/plugin/insn.c' \
        '*/include/qemu/qemu-plugin.h'
    top=$(ls -d "$work"/source/qemu-*/)
    gcc -shared -fPIC -O2 -I "$top/include/qemu" $(pkg-config --cflags glib-2.0) \
        "$top/tests/plugin/insn.c" -o "$plugin" $(pkg-config --libs glib-2.0)
fi

# Instructions of `frames` frames: the plugin's total at exit.
count() {
    local qemu=$1 program=$2 path=$3 n=$4
    "$qemu" -plugin "$plugin,inline=on" -d plugin "$program" "$n" "$path" 2>&1 >/dev/null |
        sed -n 's/^insns: *//p'
}

declare -A qemus=([arm64]=qemu-aarch64 [armhf]=qemu-arm)
echo "== instructions a frame at the widest state, $frames and $((2 * frames)) frames under qemu"
printf '  %-6s %10s %12s %10s\n' "" "NEON" "reference" "ratio"
for arch in arm64 armhf; do
    cmake --preset "$arch" >/dev/null
    cmake --build --preset "$arch" --target bench_rasterizer >/dev/null
    program=$root/build-$arch/bench/rasterizer/bench_rasterizer
    declare -A perFrame=()
    for path in neon portable; do
        taken=$("${qemus[$arch]}" "$program" 0 "$path")
        [[ $taken == "$path" ]] || { echo "$arch: bench_rasterizer took the $taken path" >&2; exit 1; }
        once=$(count "${qemus[$arch]}" "$program" "$path" "$frames")
        twice=$(count "${qemus[$arch]}" "$program" "$path" $((2 * frames)))
        perFrame[$path]=$(awk -v a="$once" -v b="$twice" -v n="$frames" \
            'BEGIN { printf "%.3f M", (b - a) / n / 1e6 }')
    done
    ratio=$(awk -v v="${perFrame[neon]% M}" -v r="${perFrame[portable]% M}" \
        'BEGIN { printf "%.2f", r / v }')
    printf '  %-6s %10s %12s %10s\n' "$arch" "${perFrame[neon]}" "${perFrame[portable]}" "$ratio"
done
