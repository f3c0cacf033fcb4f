#!/usr/bin/python3
"""Long run of the real program: resident memory while the animations run, a 30 s SIGSTOP, and
whether the program afterwards still animates, takes input and converts.

Run by run.sh against its own Xvfb server (no window manager). Three phases:

1. Memory. tintalo runs for SECONDS; VmRSS is read from /proc every INTERVAL seconds. Printed:
   every sample, the first, last and largest, and the least-squares slope in kB per minute over
   the whole run and after the first minute (start-up settles in that minute: fonts, caches).

2. Pause. The yellow sphere's pixel count in the left part of the preview (away from the exit
   button, whose fading would disturb it) follows its animated width: it shrinks towards the
   smallest count as the width falls to 0 at the end of a backward direction. The script watches
   one cycle to learn the counts, stops the process with SIGSTOP while the width is falling, keeps
   it stopped for PAUSE seconds, and continues it. The clock rule says a pause longer than what
   is left of a direction ends that direction at its end value and turns: so the first new frame
   shows width 0 (about the smallest count seen while watching) and the count rises from
   there. Carrying the pause into the next direction, or wrapping it around the cycle, would
   show a wide sphere instead; ignoring the pause would keep the count falling.

3. Input. The B box gets 255 by the keyboard and the RGB-to-number button a click (xdotool);
   the sphere must turn blue.

Exit status 0 when the program survived and both checks held, 1 otherwise.
"""

import argparse
import os
import signal
import subprocess
import sys
import time

from Xlib import X, display

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from xwindow import find_window  # noqa: E402

# The preview in window coordinates, and the part of it left of the exit button.
PREVIEW = (24, 392, 545, 145)
WATCHED = (24, 392, 300, 145)
EDIT1_CENTRE = (114, 43)
BUTTON1_CENTRE = (524, 143)


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def process_state(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("State:"):
                    return line.split()[1]
    except FileNotFoundError:
        return "gone"
    return "?"


def slope_per_minute(samples):
    """Least-squares slope of (seconds, kB) samples, in kB per minute."""
    n = len(samples)
    if n < 2:
        return 0.0
    mean_t = sum(t for t, _ in samples) / n
    mean_v = sum(v for _, v in samples) / n
    var = sum((t - mean_t) ** 2 for t, _ in samples)
    cov = sum((t - mean_t) * (v - mean_v) for t, v in samples)
    return cov / var * 60.0 if var else 0.0


class Screen:
    def __init__(self, disp, window):
        self.disp = disp
        self.root = disp.screen().root
        origin = window.translate_coords(self.root, 0, 0)
        self.x0, self.y0 = -origin.x, -origin.y

    def count(self, rect, predicate):
        x, y, w, h = rect
        image = self.root.get_image(self.x0 + x, self.y0 + y, w, h, X.ZPixmap, 0xFFFFFFFF)
        data = image.data
        n = 0
        for i in range(0, len(data), 4):  # 32-bit BGRx
            if predicate(data[i + 2], data[i + 1], data[i]):
                n += 1
        return n


def is_yellow(r, g, b):
    return r > 200 and g > 200 and b < 80


def is_blue(r, g, b):
    return r < 60 and g < 60 and b > 200


def memory_phase(pid, seconds, interval):
    print(f"== memory: VmRSS every {interval:g} s for {seconds:g} s")
    samples = []
    start = time.monotonic()
    while True:
        t = time.monotonic() - start
        samples.append((t, rss_kb(pid)))
        print(f"  t={t:6.0f} s  VmRSS={samples[-1][1]} kB", flush=True)
        if t >= seconds:
            break
        time.sleep(max(0.0, min(interval, seconds - t) - (time.monotonic() - start - t)))
    values = [v for _, v in samples]
    settled = [(t, v) for t, v in samples if t >= 60]
    print(f"  first {values[0]} kB, last {values[-1]} kB, max {max(values)} kB, "
          f"last - first {values[-1] - values[0]:+d} kB")
    print(f"  slope {slope_per_minute(samples):+.2f} kB/min over the run, "
          f"{slope_per_minute(settled):+.2f} kB/min after the first minute")
    return samples


def pause_phase(pid, screen, pause):
    print(f"== pause: SIGSTOP for {pause:g} s while the sphere's width is falling")
    # One whole cycle (20 s) and a little: the smallest count is where the width is 0.
    seen = []
    end = time.monotonic() + 21
    while time.monotonic() < end:
        seen.append(screen.count(WATCHED, is_yellow))
        time.sleep(0.05)
    smallest, largest = min(seen), max(seen)
    print(f"  yellow pixels over one cycle: {smallest} to {largest}")
    # Wait for a falling count in the lower half: the backward direction near its end.
    previous = screen.count(WATCHED, is_yellow)
    deadline = time.monotonic() + 25
    while True:
        time.sleep(0.1)
        current = screen.count(WATCHED, is_yellow)
        if current < previous and current < (smallest + largest) / 2:
            break
        if time.monotonic() > deadline:
            print("  FAIL: never saw the width falling")
            return False
        previous = current
    os.kill(pid, signal.SIGSTOP)
    time.sleep(0.5)
    state = process_state(pid)
    # The program may have drawn a frame between the last look and the signal: the frame that
    # stays on the screen while it is stopped is the one to tell new frames from.
    current = screen.count(WATCHED, is_yellow)
    print(f"  stopped while the width was falling: count {current}")
    time.sleep(max(0.0, pause - 0.5))
    os.kill(pid, signal.SIGCONT)
    print(f"  state while stopped: {state}; continued")
    after = []
    end = time.monotonic() + 3
    while time.monotonic() < end:
        after.append((time.monotonic(), screen.count(WATCHED, is_yellow)))
        time.sleep(0.02)
    counts = [c for _, c in after]
    alive = process_state(pid) not in ("gone", "Z")
    changed = [(t, c) for t, c in after if c != current]
    first_new = changed[0][1] if changed else None
    # A screenshot takes a few clock ticks, so the first frame caught may be a little past the
    # turn: allow 5 % of the cycle's range (about half a second of growth).
    limit = smallest + 0.05 * (largest - smallest)
    print(f"  alive: {alive}; first new frame caught "
          f"{(changed[0][0] - after[0][0]) * 1000 if changed else float('nan'):.0f} ms after "
          f"SIGCONT, count {first_new} (width 0 is {smallest}, limit {limit:.0f}); "
          f"after 3 s: {counts[-1]}")
    ok = alive and state == "T" and first_new is not None
    if ok and first_new > limit:
        print(f"  FAIL: the first new frame ({first_new}) is not at width 0")
        ok = False
    if ok and counts[-1] <= first_new:
        print("  FAIL: the sphere did not grow again after the pause")
        ok = False
    if ok:
        print("  OK: the direction ended at its end value (width 0) and turned")
    return ok


def input_phase(pid, screen, window_id):
    print("== input: B = 255, G = R = 0 by keyboard, then a click on the RGB-to-number button")

    def xdotool(*args):
        subprocess.run(["xdotool", *map(str, args)], check=True)

    xdotool("mousemove", "--window", window_id, *EDIT1_CENTRE, "click", 1)
    xdotool("key", "ctrl+a")
    xdotool("type", "255")
    xdotool("mousemove", "--window", window_id, *BUTTON1_CENTRE, "click", 1)
    deadline = time.monotonic() + 5
    blue = yellow = 0
    while time.monotonic() < deadline:
        time.sleep(0.2)
        blue = screen.count(PREVIEW, is_blue)
        yellow = screen.count(PREVIEW, is_yellow)
        if blue > 0 and yellow == 0:
            break
    alive = process_state(pid) not in ("gone", "Z")
    ok = alive and blue > 0 and yellow == 0
    print(f"  alive: {alive}; blue pixels {blue}, yellow pixels {yellow}: "
          f"{'OK' if ok else 'FAIL'}")
    return ok


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tintalo")
    parser.add_argument("--seconds", type=float, default=600)
    parser.add_argument("--interval", type=float, default=10)
    parser.add_argument("--pause", type=float, default=30)
    args = parser.parse_args()

    disp = display.Display()
    process = subprocess.Popen([args.tintalo], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        window = find_window(disp, timeout=20)
        if window is None:
            print("FAIL: the window did not appear")
            return 1
        screen = Screen(disp, window)
        memory_phase(process.pid, args.seconds, args.interval)
        paused_ok = pause_phase(process.pid, screen, args.pause)
        input_ok = input_phase(process.pid, screen, window.id)
        print(f"== VmRSS at the end: {rss_kb(process.pid)} kB")
        return 0 if paused_ok and input_ok else 1
    finally:
        if process.poll() is None:
            process.send_signal(signal.SIGCONT)
            process.terminate()
            process.wait(10)


if __name__ == "__main__":
    sys.exit(main())
