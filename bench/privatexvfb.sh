# Sourced by the bench scripts: starts an Xvfb server of our own on a free display, exports
# DISPLAY and XDG_RUNTIME_DIR (a private temporary folder, also in $workdir) and stops the
# server and removes the folder when the script exits. Extra Xvfb arguments may be passed.
#
#   source "$root/bench/privatexvfb.sh" [-br ...]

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
[[ -s $workdir/display ]] || {
    echo "Xvfb did not start:" >&2
    cat "$workdir/xvfb.log" >&2
    exit 1
}
export DISPLAY=":$(head -n1 "$workdir/display")"
export XDG_RUNTIME_DIR=$workdir
