# Sourced first by the bench scripts, with the script's own arguments:
#
#   source "$(dirname "$0")/../common.sh" "$@"
#
# Installs what is missing of the test tools, which hold every benchmark's (scripts/deps.sh
# --test). Sets `root` (the source tree), `build` (the first argument when there is one and it is
# not an option, else $root/build, as an absolute path) and `args` (the arguments after it), and
# defines `require_built TARGET...`, which stops unless each bench TARGET is built, and
# `start_xvfb [XVFB_ARGUMENT...]`, which starts an Xvfb of the script's own on a free display,
# exports DISPLAY and XDG_RUNTIME_DIR (a private folder, also $workdir) and stops the server and
# removes the folder when the script exits.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/deps.sh" --test
build=$root/build
args=("$@")
if [[ ${#args[@]} -gt 0 && ${args[0]} != --* ]]; then
    build=$(cd "${args[0]}" && pwd)
    args=("${args[@]:1}")
fi

require_built() {
    local target
    for target in "$@"; do
        [[ -x $build/bench/$target ]] || {
            echo "$build/bench/$target is missing: cmake --build $build --target $target" >&2
            exit 1
        }
    done
}

start_xvfb() {
    workdir=$(mktemp -d)
    exec 3>"$workdir/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp "$@" >"$workdir/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; rm -rf "$workdir"' EXIT
    for _ in $(seq 100); do
        [[ -s $workdir/display ]] && break
        sleep 0.05
    done
    [[ -s $workdir/display ]] || { cat "$workdir/xvfb.log" >&2; exit 1; }
    export DISPLAY=":$(head -n1 "$workdir/display")" XDG_RUNTIME_DIR=$workdir
}
