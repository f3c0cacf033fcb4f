#!/usr/bin/env bash
# Wayland beside X11: the CPU that tintalo takes while its window animates (percent of one core,
# user plus system time of all its threads over SECONDS) and its peak resident memory (VmHWM),
# the same build under three displays, all private to this script:
#
#   x11           Xvfb, Qt's xcb plugin
#   wayland       weston's headless backend with the pixman renderer, Qt's wayland plugin with
#                 its own window frame: what GNOME and weston give, where the compositor leaves
#                 frames to the client (Qt 6.4 then sets EGL up, see app/platform/waylandframes.h)
#   wayland-ssd   the same weston, with the window frame left to the compositor: the state the
#                 program puts itself in where the compositor offers to draw frames (KDE Plasma,
#                 sway...). weston draws none, so the variable is set from outside here.
#
# The three run one after the other in each round, ROUNDS times, and the medians are printed
# with the ratios to x11 (targets: wayland RSS below 50 MB, CPU within 1.3x of x11). The llvm
# column says whether libLLVM was mapped into the process.
#
#   bash bench/wayland/run.sh [BUILD_DIR [ROUNDS [SECONDS]]]      defaults: build, 5, 20
#
# A benchmark, not a test: its figures vary with the load of the machine.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../common.sh" "$@"
rounds=${args[0]:-5}
seconds=${args[1]:-20}
settle=3
tintalo=$build/app/tintalo
[[ -x $tintalo ]] || { echo "$tintalo is not built" >&2; exit 1; }
for tool in Xvfb weston; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (bash scripts/deps.sh)" >&2; exit 1; }
done

set --  # privatexvfb.sh hands its arguments to Xvfb
source "$root/bench/privatexvfb.sh"
printf '[shell]\npanel-position=none\n[input-method]\npath=\n' >"$workdir/weston.ini"
weston --backend=headless-backend.so --use-pixman --width=1024 --height=768 \
    --idle-time=0 --socket=wayland-bench --config="$workdir/weston.ini" \
    --log="$workdir/weston.log" &
weston_pid=$!
trap 'kill "$weston_pid" "$xvfb_pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$workdir"' EXIT
for _ in $(seq 100); do
    [[ -S $workdir/wayland-bench ]] && break
    sleep 0.05
done
if [[ ! -S $workdir/wayland-bench ]]; then
    echo "weston did not start:" >&2
    cat "$workdir/weston.log" >&2
    exit 1
fi

ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# measure NAME ENV... : prints "NAME CPU% RSS_MB LLVM" for one run.
measure() {
    local name=$1
    shift
    env "$@" "$tintalo" >/dev/null 2>&1 &
    local pid=$!
    sleep "$settle"
    local t0 t1
    t0=$(cpu_ticks "$pid")
    sleep "$seconds"
    t1=$(cpu_ticks "$pid")
    local hwm llvm
    hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status")
    llvm=$(grep -q libLLVM "/proc/$pid/maps" && echo yes || echo no)
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    awk -v n="$name" -v t=$((t1 - t0)) -v hz="$ticks_per_second" -v s="$seconds" -v kb="$hwm" \
        -v l="$llvm" 'BEGIN { printf "%-12s %6.2f %7.1f  %s\n", n, 100 * t / hz / s, kb / 1024, l }'
}

x11=(-u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "DISPLAY=$DISPLAY")
wayland=(-u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=wayland-bench)
results=$workdir/results
echo "tintalo on X11 and Wayland: $rounds rounds of $seconds s each," \
    "machine load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-12s %6s %7s  %s\n' display "cpu%" "RSS MB" llvm
for round in $(seq "$rounds"); do
    measure x11 "${x11[@]}" | tee -a "$results"
    measure wayland "${wayland[@]}" | tee -a "$results"
    measure wayland-ssd "${wayland[@]}" QT_WAYLAND_DISABLE_WINDOWDECORATION=1 | tee -a "$results"
done

median() {
    awk -v n="$1" -v c="$2" '$1 == n { print $c }' "$results" | sort -g |
        awk '{ v[NR] = $1 }
             END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
echo
echo "medians        cpu%  RSS MB   cpu/x11  RSS/x11"
x11_cpu=$(median x11 2)
x11_rss=$(median x11 3)
for name in x11 wayland wayland-ssd; do
    awk -v n="$name" -v c="$(median "$name" 2)" -v r="$(median "$name" 3)" -v xc="$x11_cpu" \
        -v xr="$x11_rss" \
        'BEGIN { printf "%-12s %6.2f %7.1f   %6.2fx  %6.2fx\n", n, c, r, c / xc, r / xr }'
done
