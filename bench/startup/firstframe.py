#!/usr/bin/python3
"""Times programs from launch until their first window is on screen and painted.

Run by run.sh against an Xvfb server with a black root window and no window manager; it
launches the programs in turn, RUNS times each, and prints the medians and their ratios (each
program's to every one after it; the target is the first program's ratio to the last).

How a run is timed, from outside the program:
  t0      just before the program is spawned;
  mapped  the MapNotify of its top-level window (root's SubstructureNotify), i.e. show();
  painted the first moment after mapping that fewer than half of the window's pixels are still
          the black of the root behind it. Qt creates its windows without a background, so until
          the program draws, the window shows the black root.

How "painted" is seen. Reading the window back (GetImage, 1.4 MB through python-xlib) takes some
7 ms, as long as a good part of what is measured; reading it on every event would make the time
of a paint depend on whether a read was under way when it came, which is more often so for the
program that takes longer. So the reads are kept off the clock: every Damage event reports its
rectangle, the damaged area of the window is added up, and the moment the damage first covers at
least half of the mapped window is the candidate; only then is the window read, once, to confirm
that fewer than half of its pixels are still black (a program that painted black would not count,
and the next damage gives the next candidate). A paint that Damage does not report (e.g. into a
child window) is caught by reading the window when nothing has come for 200 ms; such a time is
late by up to that much.
"""

import os
import select
import signal
import statistics
import subprocess
import sys
import time

from Xlib import X, display
from Xlib.ext import damage

TIMEOUT_S = 20.0
FALLBACK_POLL_S = 0.2


def is_painted(disp, window):
    try:
        geometry = window.get_geometry()
        image = window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF)
    except Exception:  # the window went away or is not viewable yet
        return False
    data = image.data
    pixel_count = geometry.width * geometry.height
    bytes_per_pixel = len(data) // pixel_count
    black = data.count(b"\0" * bytes_per_pixel) if bytes_per_pixel else pixel_count
    return black * 2 < pixel_count


class Coverage:
    """The damaged pixels of one window, row by row."""

    def __init__(self):
        self.rows = {}

    def add(self, x, y, width, height):
        for row in range(max(0, y), y + height):
            line = self.rows.setdefault(row, bytearray())
            end = x + width
            if len(line) < end:
                line.extend(bytes(end - len(line)))
            line[max(0, x):end] = b"\1" * (end - max(0, x))

    def covers_half(self, width, height):
        covered = sum(line.count(1, 0, width) for row, line in self.rows.items() if row < height)
        return covered * 2 >= width * height


def time_one(disp, root, argv, env):
    """Returns (ms to mapped, ms to painted) for one launch of argv."""
    disp.sync()
    while disp.pending_events():
        disp.next_event()

    t0 = time.monotonic()
    process = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    damages = {}  # damage id -> window id
    coverage = {}  # window id -> Coverage
    mapped_window = None
    mapped_size = None
    t_mapped = None
    t_painted = None
    last_event = t0
    try:
        while t_painted is None:
            now = time.monotonic()
            if now - t0 > TIMEOUT_S:
                raise RuntimeError(f"{argv[0]}: no painted window after {TIMEOUT_S:.0f} s")
            if process.poll() is not None:
                raise RuntimeError(f"{argv[0]}: exited with {process.returncode} before painting")
            if not disp.pending_events():
                readable, _, _ = select.select([disp.fileno()], [], [], 0.005)
                if not readable:
                    if mapped_window is not None and now - last_event > FALLBACK_POLL_S:
                        last_event = now
                        if is_painted(disp, mapped_window):
                            t_painted = time.monotonic()
                    continue
            event = disp.next_event()
            received = time.monotonic()
            last_event = received
            candidate = False
            if event.type == X.CreateNotify and event.parent == root:
                # Watch every new top-level window from its creation, so that no paint between
                # mapping and our noticing it can be missed.
                damage_id = event.window.damage_create(damage.DamageReportRawRectangles)
                damages[damage_id] = event.window.id
                coverage[event.window.id] = Coverage()
            elif event.type == X.MapNotify and event.event == root and mapped_window is None:
                t_mapped = received
                mapped_window = event.window
                geometry = mapped_window.get_geometry()
                mapped_size = (geometry.width, geometry.height)
                candidate = True  # it may have been painted before it was mapped
            elif event.type == disp.extension_event.DamageNotify and event.damage in damages:
                window_coverage = coverage[damages[event.damage]]
                area = event.area
                window_coverage.add(area.x, area.y, area.width, area.height)
                candidate = mapped_window is not None and damages[event.damage] == mapped_window.id
            if candidate and coverage.get(mapped_window.id, Coverage()).covers_half(*mapped_size):
                if is_painted(disp, mapped_window):
                    t_painted = received
    finally:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        for d in damages:
            disp.damage_destroy(d)
        disp.sync()
    return (t_mapped - t0) * 1000.0, (t_painted - t0) * 1000.0


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: firstframe.py RUNS NAME=PROGRAM [NAME=PROGRAM ...]")
    runs = int(sys.argv[1])
    programs = [arg.split("=", 1) for arg in sys.argv[2:]]

    disp = display.Display()
    if not disp.has_extension("DAMAGE"):
        sys.exit("the X server has no DAMAGE extension")
    disp.damage_query_version()  # the protocol wants this before any other Damage request
    disp.set_error_handler(lambda *args: None)  # windows may vanish while we look at them
    root = disp.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)

    env = dict(os.environ)
    env["QT_QPA_PLATFORM"] = "xcb"

    # One unmeasured launch each fills the page cache and the font caches.
    for _, program in programs:
        time_one(disp, root, [program], env)

    mapped = {name: [] for name, _ in programs}
    painted = {name: [] for name, _ in programs}
    for _ in range(runs):
        for name, program in programs:  # alternating, so drifts in machine load hit all alike
            m, p = time_one(disp, root, [program], env)
            mapped[name].append(m)
            painted[name].append(p)

    print(f"start-up, {runs} runs each, alternating (milliseconds from launch)")
    print(f"{'program':<16}{'mapped median':>15}{'painted median':>16}{'painted min':>13}"
          f"{'painted max':>13}")
    for name, _ in programs:
        print(f"{name:<16}{statistics.median(mapped[name]):>15.1f}"
              f"{statistics.median(painted[name]):>16.1f}{min(painted[name]):>13.1f}"
              f"{max(painted[name]):>13.1f}")
    # Each program against every later one; the target is the first program's ratio to the last.
    if len(programs) >= 2:
        print("ratios of the painted medians")
        names = [name for name, _ in programs]
        base = names[-1]
        for i, first in enumerate(names[:-1]):
            for other in names[i + 1:]:
                ratio = statistics.median(painted[first]) / statistics.median(painted[other])
                line = f"  {first + '/' + other:<30}{ratio:>6.2f}"
                if i == 0 and other == base:
                    line += f"  (target <= 1.15: {'met' if ratio <= 1.15 else 'NOT met'})"
                print(line)


if __name__ == "__main__":
    main()
