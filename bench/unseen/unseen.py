#!/usr/bin/python3
"""What the program wakes up for while its window cannot be seen.

Run by run.sh against its own Xvfb server (no window manager, no compositor). Each program given
on the command line is started in turn, and its window is taken through five phases of SECONDS
each, one second's settling before each measurement:

  shown        mapped and on top;
  unmapped     the window withdrawn (xdotool windowunmap), then mapped again;
  minimised    what a window manager does to iconify a window, done by this script since there
               is none: WM_STATE set to IconicState and the window unmapped; then undone;
  covered      a second X client's window mapped on top of it, covering it wholly, then
               destroyed;
  shown again  as the first phase, after all that.

For each phase it reads, from /proc/PID/task/*/, the context switches (voluntary and not) of
every thread of the process, which count its wake-ups, and the CPU time the kernel booked to it
(schedstat). Printed per second: wake-ups of the main thread (where the animation clock's timer
and every paint run), of all threads, and CPU as % of one core. Wake-ups are counts and hold
still on a busy machine; the CPU figures do not.
"""

import argparse
import os
import subprocess
import sys
import time

from Xlib import X, Xatom, display

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from xwindow import find_window  # noqa: E402


def sample(pid):
    """{thread id: (context switches, CPU ns)} for every thread of the process."""
    threads = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            switches = 0
            with open(f"/proc/{pid}/task/{tid}/status") as status:
                for line in status:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        switches += int(line.split()[1])
            with open(f"/proc/{pid}/task/{tid}/schedstat") as schedstat:
                cpu = int(schedstat.read().split()[0])
        except FileNotFoundError:  # a thread that ended meanwhile
            continue
        threads[int(tid)] = (switches, cpu)
    return threads


def measure(pid, seconds, settle):
    """Per second: main-thread wake-ups, all threads' wake-ups, CPU % of one core. A thread that
    ends during the phase (a pool thread retiring) is left out: its last counts are gone."""
    time.sleep(settle)
    before = sample(pid)
    start = time.monotonic()
    time.sleep(seconds)
    after = sample(pid)
    elapsed = time.monotonic() - start
    delta = {tid: (s - before.get(tid, (0, 0))[0], c - before.get(tid, (0, 0))[1])
             for tid, (s, c) in after.items()}
    main = delta.get(pid, (0, 0))[0]
    total = sum(s for s, _ in delta.values())
    cpu = sum(c for _, c in delta.values())
    return main / elapsed, total / elapsed, cpu / elapsed / 1e7


def iconify(disp, window, iconic):
    wm_state = disp.intern_atom("WM_STATE")
    window.change_property(wm_state, wm_state, 32, [3 if iconic else 1, X.NONE])
    if iconic:
        window.unmap()
    else:
        window.map()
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


def connect(timeout=10.0):
    # A server that has only just written its display number may still turn connections away.
    deadline = time.monotonic() + timeout
    while True:
        try:
            return display.Display()
        except Exception:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.2)


def run(program, seconds, settle):
    disp = connect()
    proc = subprocess.Popen([program], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = find_window(disp, timeout=20)
        if window is None:
            raise RuntimeError(f"{program}: no window")
        time.sleep(1)  # start-up settles
        pid = proc.pid
        rows = [("shown", measure(pid, seconds, settle))]
        subprocess.run(["xdotool", "windowunmap", str(window.id)], check=True)
        rows.append(("unmapped", measure(pid, seconds, settle)))
        subprocess.run(["xdotool", "windowmap", str(window.id)], check=True)
        iconify(disp, window, True)
        rows.append(("minimised", measure(pid, seconds, settle)))
        iconify(disp, window, False)
        lid = cover(disp, window)
        rows.append(("covered", measure(pid, seconds, settle)))
        lid.destroy()
        disp.sync()
        rows.append(("shown again", measure(pid, seconds, settle)))
        if proc.poll() is not None:
            raise RuntimeError(f"{program} ended early")
        return rows
    finally:
        proc.terminate()
        proc.wait()
        disp.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("programs", nargs="+")
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--settle", type=float, default=1)
    args = parser.parse_args()
    results = [(p, run(p, args.seconds, args.settle)) for p in args.programs]
    load = os.getloadavg()[0]
    print(f"{args.seconds:g} s a phase; load average {load:.1f} at the end; per second:")
    print()
    print("| phase | " + " | ".join(
        f"{i + 1}: main-thread wake-ups | {i + 1}: all threads | {i + 1}: CPU"
        for i in range(len(results))) + " |")
    print("|---" * (1 + 3 * len(results)) + "|")
    for r, (phase, _) in enumerate(results[0][1]):
        cells = []
        for _, rows in results:
            main_s, total_s, cpu = rows[r][1]
            cells += [f"{main_s:.1f}", f"{total_s:.1f}", f"{cpu:.2f} %"]
        print(f"| {phase} | " + " | ".join(cells) + " |")
    print()
    for i, (program, _) in enumerate(results):
        print(f"{i + 1}: {program}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
