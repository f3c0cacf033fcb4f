#!/usr/bin/env bash
# The benchmarks that drive a real window, each on an Xvfb of its own (a free display and a
# private runtime folder, both gone when it ends), after installing what is missing of the test
# tools (scripts/deps.sh --test). BUILD_DIR defaults to build.
#
#   bash bench/run.sh preview [BUILD_DIR] [OPTION...]    about six minutes
#   bash bench/run.sh startup [BUILD_DIR [RUNS]]         31 runs by default; a few minutes
#   bash bench/run.sh unseen [--seconds S] [TINTALO...]  about a minute a program
#
# preview: bench_preview and its options (see its source), the X server pinned to one CPU.
# startup: startup/startup.py, on a black root with no window manager, so that a window is mapped
#   the moment it is shown.
# unseen: unseen/unseen.py; TINTALO is an executable or a build directory (default:
#   build/app/tintalo); give two, an older one first, to see them side by side.
# preview and startup run in a private D-Bus session, as on a desktop: without a session bus Qt's
# accessibility bridge makes libdbus autolaunch one through X11, some 7 ms a launch.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
what=${1:-}
[[ $what =~ ^(preview|startup|unseen)$ ]] || { sed -n '6,8p' "$0" >&2; exit 2; }
shift
bash "$root/scripts/deps.sh" --test
build=$root/build
if [[ $what != unseen && $# -gt 0 && $1 != --* ]]; then
    build=$(cd "$1" && pwd)
    shift
fi

targets=(bench_preview)
[[ $what == startup ]] && targets=(bench_firstpaint_tintalo bench_firstpaint_minimal)
for target in "${targets[@]}"; do
    [[ $what == unseen || -x $build/bench/$target ]] || {
        echo "$build/bench/$target is missing: cmake --build $build --target $target" >&2
        exit 1
    }
done

quiet_bus() { # dbus-run-session's complaint is no benchmark's
    dbus-run-session -- "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
}

workdir=$(mktemp -d)
exec 3>"$workdir/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp $([[ $what == startup ]] && echo -br) \
    >"$workdir/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; rm -rf "$workdir"' EXIT
for _ in $(seq 100); do
    [[ -s $workdir/display ]] && break
    sleep 0.05
done
[[ -s $workdir/display ]] || { cat "$workdir/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$workdir/display")" XDG_RUNTIME_DIR=$workdir

case $what in
preview)
    QT_QPA_PLATFORM=xcb quiet_bus "$build/bench/bench_preview" --x-server "$xvfb_pid" "$@"
    ;;
startup)
    quiet_bus /usr/bin/python3 "$here/startup/startup.py" "${1:-31}" \
        "$build/bench/bench_firstpaint_tintalo" "$build/bench/bench_firstpaint_minimal"
    ;;
unseen)
    programs=()
    for arg in "$@"; do
        [[ -d $arg ]] && arg=$arg/app/tintalo
        programs+=("$arg")
    done
    unset QT_QPA_PLATFORM
    /usr/bin/python3 "$here/unseen/unseen.py" --default "$build/app/tintalo" \
        ${programs[@]+"${programs[@]}"}
    ;;
esac
