#!/usr/bin/python3
"""Reads the first painted frame of programs' windows, to show that a change to the start-up left
that frame's pixels as they were.

    firstshot.py RUNS NAME=PROGRAM [NAME=PROGRAM ...]

Each program is launched RUNS times, alternating, under the X server of DISPLAY (run by shot.sh:
its own Xvfb with a black root and no window manager). The moment Damage reports that half of its
window has been drawn (as firstframe.py sees a paint), the program is stopped (SIGSTOP) and the
window read. A busy machine may let the program draw its next frame (the animations move) before
it stops, so each program's commonest picture is taken as its first frame; it prints the pictures'
hashes with their counts, and whether the commonest ones agree.
"""

import collections
import hashlib
import os
import select
import signal
import subprocess
import sys
import time

from Xlib import X, display
from Xlib.ext import damage

from firstframe import Coverage

TIMEOUT_S = 20.0


def first_frame(disp, root, argv, env):
    """The raw pixels of argv's window once half of it has been drawn."""
    disp.sync()
    while disp.pending_events():
        disp.next_event()
    process = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    damages, coverage, window, size = {}, {}, None, None
    t0 = time.monotonic()
    try:
        while time.monotonic() - t0 < TIMEOUT_S:
            if not disp.pending_events():
                select.select([disp.fileno()], [], [], 0.005)
                continue
            event = disp.next_event()
            candidate = False
            if event.type == X.CreateNotify and event.parent == root:
                damage_id = event.window.damage_create(damage.DamageReportRawRectangles)
                damages[damage_id] = event.window.id
                coverage[event.window.id] = Coverage()
            elif event.type == X.MapNotify and event.event == root and window is None:
                window = event.window
                geometry = window.get_geometry()
                size = (geometry.width, geometry.height)
                candidate = True
            elif event.type == disp.extension_event.DamageNotify and event.damage in damages:
                area = event.area
                coverage[damages[event.damage]].add(area.x, area.y, area.width, area.height)
                candidate = window is not None and damages[event.damage] == window.id
            if candidate and coverage[window.id].covers_half(*size):
                process.send_signal(signal.SIGSTOP)
                disp.sync()
                return window.get_image(0, 0, size[0], size[1], X.ZPixmap, 0xFFFFFFFF).data
        raise RuntimeError(f"{argv[0]}: no painted window after {TIMEOUT_S:.0f} s")
    finally:
        process.kill()
        process.wait()
        for d in damages:
            disp.damage_destroy(d)
        disp.sync()


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: firstshot.py RUNS NAME=PROGRAM [NAME=PROGRAM ...]")
    runs = int(sys.argv[1])
    programs = [arg.split("=", 1) for arg in sys.argv[2:]]
    disp = display.Display()
    disp.damage_query_version()
    disp.set_error_handler(lambda *args: None)
    root = disp.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    env = dict(os.environ, QT_QPA_PLATFORM="xcb")
    seen = {name: collections.Counter() for name, _ in programs}
    for _ in range(runs):
        for name, program in programs:
            pixels = first_frame(disp, root, [program], env)
            seen[name][hashlib.sha256(pixels).hexdigest()[:16]] += 1
    for name, _ in programs:
        print(f"{name}: " + ", ".join(f"{h} x{n}" for h, n in seen[name].most_common()))
    commonest = {seen[name].most_common(1)[0][0] for name, _ in programs}
    print("first frames: " + ("identical" if len(commonest) == 1 else "DIFFERENT"))


if __name__ == "__main__":
    main()
