#!/usr/bin/env bash
# Start-up instruction counts: tintalo, the captions window (tintalo's first-frame texts alone)
# and the minimal Qt window (the same sources as run.sh times, built as bench_firstpaint_tintalo,
# bench_firstpaint_captions and bench_firstpaint_minimal with a hook that ends the program once its
# first window has been painted), each run once under callgrind on its own Xvfb. Prints the
# instructions up to the first frame, their ratios, and where tintalo's go; and the same for the
# main thread alone. tintalo looks up its font on a thread of its own while the main thread
# starts Qt, and waits for it before it makes the window: what runs on the main thread after that
# wait is what the window's first frame waits for, so only the main thread's work after it shows
# on a quiet machine with two cores, while all of it counts on a busy one.
#
#   bash bench/startup/count.sh [BUILD_DIR]      default: build
#
# Unlike run.sh's times, the counts hardly move with the machine's load, so they show the effect
# of a change on a busy machine; what the user waits for is still run.sh's figure.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../common.sh" "$@"
install_missing "the start-up count" valgrind:valgrind xvfb-run:xvfb xauth:xauth \
    dbus-run-session:dbus-daemon

require_built bench_firstpaint_tintalo bench_firstpaint_captions bench_firstpaint_minimal

workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT
declare -A total main
for name in tintalo captions minimal; do
    # The first run fills the page cache and fontconfig's caches, as run.sh's unmeasured launch.
    for out in "$workdir/warm-$name.out" "$workdir/$name.out"; do
        # A session bus as on a desktop, as run.sh has. One file per thread: NAME.out-01 is the
        # main thread's.
        QT_QPA_PLATFORM=xcb dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
            valgrind --tool=callgrind --separate-threads=yes --callgrind-out-file="$out" \
            "$build/bench/bench_firstpaint_$name" >"$workdir/$name.log" 2>&1 || {
            cat "$workdir/$name.log" >&2
            exit 1
        }
    done
    total[$name]=$(cat "$workdir/$name.out"-* | sed -n 's/^summary: //p' | awk '{ s += $1 } END { print s }')
    main[$name]=$(sed -n 's/^summary: //p' "$workdir/$name.out-01")
done

echo "instructions from launch to the first painted frame (callgrind, one run each)"
awk -v t="${total[tintalo]}" -v c="${total[captions]}" -v m="${total[minimal]}" \
    -v tm="${main[tintalo]}" -v cm="${main[captions]}" -v mm="${main[minimal]}" 'BEGIN {
    printf "  %-44s %14s %14s\n", "", "all threads", "main thread"
    printf "  %-44s %12.1f M %12.1f M\n", "tintalo", t / 1e6, tm / 1e6
    printf "  %-44s %12.1f M %12.1f M\n", "captions", c / 1e6, cm / 1e6
    printf "  %-44s %12.1f M %12.1f M\n", "minimal", m / 1e6, mm / 1e6
    printf "  %-44s %14.2f %14.2f\n", "ratio tintalo/captions", t / c, tm / cm
    printf "  %-44s %14.2f %14.2f\n", "ratio tintalo/minimal", t / m, tm / mm
    printf "  %-44s %14.2f %14.2f\n", "ratio captions/minimal", c / m, cm / mm
}'

# Inclusive counts of the steps of tintalo's start, in the order they run, and of those of them
# that the captions window has too.
for name in tintalo captions; do
    echo
    echo "$name, inclusive, by step:"
    for thread in "$workdir/$name.out"-*; do
        callgrind_annotate --inclusive=yes --threshold=100 "$thread" 2>/dev/null
    done |
        awk '
        function show(label, pattern) {
            for (i = 1; i <= n; ++i)
                if (lines[i] ~ pattern) {
                    split(lines[i], f, " ")
                    gsub(",", "", f[1])
                    printf "  %-44s %14.1f M\n", label, f[1] / 1e6
                    return
                }
        }
        { lines[++n] = $0 }
        END {
            show("QApplication constructor", "QApplication::QApplication\\(int&")
            show("TApplication::Initialize (font, translations)", "TApplication::Initialize\\(\\) \\[")
            show("fontconfig start-up (own thread; minimal: main)", "FcInitLoadConfigAndFonts \\[")
            show("setupUi (the definition)", "Ui_TForm1::setupUi\\(TForm\\*\\) \\[")
            show("  font database (also in minimal)", "QFontDatabasePrivate::ensureFontDatabase\\(\\) \\[")
            show("TForm::finishLoading (Loaded())", "TForm::finishLoading\\(\\) \\[")
            show("first paint (paintAndFlush)", "QWidgetRepaintManager::paintAndFlush\\(\\) \\[")
            show("  labels", "QLabel::paintEvent\\(QPaintEvent\\*\\) \\[")
            show("  buttons", "QPushButton::paintEvent\\(QPaintEvent\\*\\) \\[")
            show("  3D viewports", "TViewport3D::paintEvent\\(QPaintEvent\\*\\) \\[")
            # Below full opacity the exit button is painted by the preview beneath it, in its pass.
            show("  exit button, painted over the preview", "TCornerButton::paintOver\\(QPainter&\\) \\[")
        }'
done
