#!/usr/bin/python3
"""What the program wakes up for while its window cannot be seen, on an Xvfb with no window
manager and no compositor (bench/run.sh unseen). Each program's window goes through five phases
of SECONDS, after a second's settling: shown; unmapped; minimised (as a window manager iconifies:
WM_STATE Iconic and unmapped); covered wholly by a second client's window; shown again. Printed
per second, from /proc/PID/task/*/: the main thread's context switches (its wake-ups: the clock's
timer and every paint run there), all threads', and CPU as % of one core."""

import argparse
import os
import subprocess
import sys
import time

from Xlib import X, display

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from xwindow import find_window  # noqa: E402


def sample(pid):
    """{thread id: (context switches, CPU ns)}; a thread that ended meanwhile is left out."""
    threads = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as status:
                switches = sum(int(line.split()[1]) for line in status
                               if line.startswith(("voluntary_ctxt", "nonvoluntary_ctxt")))
            with open(f"/proc/{pid}/task/{tid}/schedstat") as schedstat:
                threads[int(tid)] = (switches, int(schedstat.read().split()[0]))
        except FileNotFoundError:
            pass
    return threads


def measure(pid, seconds):
    time.sleep(1)  # the phase settles
    before = sample(pid)
    start = time.monotonic()
    time.sleep(seconds)
    after = sample(pid)
    elapsed = time.monotonic() - start
    delta = {tid: (s - before.get(tid, (0, 0))[0], c - before.get(tid, (0, 0))[1])
             for tid, (s, c) in after.items()}
    return (delta.get(pid, (0, 0))[0] / elapsed, sum(s for s, _ in delta.values()) / elapsed,
            sum(c for _, c in delta.values()) / elapsed / 1e7)


def iconify(disp, window, iconic):
    wm_state = disp.intern_atom("WM_STATE")
    window.change_property(wm_state, wm_state, 32, [3 if iconic else 1, X.NONE])
    window.unmap() if iconic else window.map()
    disp.sync()


def cover(disp, window):
    geometry = window.get_geometry()
    origin = window.translate_coords(disp.screen().root, 0, 0)
    screen = disp.screen()
    lid = screen.root.create_window(-origin.x - 10, -origin.y - 10, geometry.width + 20,
                                    geometry.height + 20, 0, screen.root_depth, X.InputOutput,
                                    X.CopyFromParent, background_pixel=screen.black_pixel,
                                    override_redirect=True)
    lid.map()
    lid.configure(stack_mode=X.Above)
    disp.sync()
    return lid


def run(program, seconds):
    disp = display.Display()
    proc = subprocess.Popen([program], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = find_window(disp, timeout=20, alive=lambda: proc.poll() is None)
        if window is None:
            raise RuntimeError(f"{program}: no window")
        time.sleep(1)  # start-up settles
        rows = [("shown", measure(proc.pid, seconds))]
        window.unmap()
        disp.sync()
        rows.append(("unmapped", measure(proc.pid, seconds)))
        window.map()
        iconify(disp, window, True)
        rows.append(("minimised", measure(proc.pid, seconds)))
        iconify(disp, window, False)
        lid = cover(disp, window)
        rows.append(("covered", measure(proc.pid, seconds)))
        lid.destroy()
        disp.sync()
        rows.append(("shown again", measure(proc.pid, seconds)))
        if proc.poll() is not None:
            raise RuntimeError(f"{program} ended early")
        return rows
    finally:
        proc.terminate()
        proc.wait()
        disp.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("programs", nargs="*")
    parser.add_argument("--default", help="the program when none is given")
    parser.add_argument("--seconds", type=float, default=10)
    args = parser.parse_args()
    args.programs = args.programs or [args.default]
    results = [run(p, args.seconds) for p in args.programs]
    print(f"{args.seconds:g} s a phase; load average {os.getloadavg()[0]:.1f} at the end; "
          "per second, for each program: main-thread wake-ups, all threads', CPU %")
    for r, (phase, _) in enumerate(results[0]):
        cells = [f"{m:7.1f} {t:7.1f} {c:6.2f} %" for m, t, c in (rows[r][1] for rows in results)]
        print(f"  {phase:<12}" + "   |".join(cells))
    print("  ".join(f"{i + 1}: {program}" for i, program in enumerate(args.programs)))


if __name__ == "__main__":
    main()
