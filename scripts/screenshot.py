#!/usr/bin/python3
"""Starts tintalo on the X display in $DISPLAY, saves a PNG of its window and ends it.

    screenshot.py TINTALO OUT.png [--convert]

With --convert the picture shows the window after the README's two worked examples, typed and
clicked as a user would (xdotool): B 255, G 0, R 0 and "ＲＧＢ→数値"; 0xFF102030 and "数値→ＲＧＢ".

Meant for a display of its own with no window manager (xvfb-run; scripts/run.sh and
scripts/screenshot.sh start one), where the window opens at the top-left corner without a frame,
so the picture is the window's client area. Exits with status 1, saying why, when the program
ends by itself or its window does not appear.
"""

import argparse
import struct
import subprocess
import sys
import tempfile
import time
import zlib

from Xlib import X, display

from xwindow import find_window

# Window coordinates of the controls typed into and clicked (the form definition's geometry).
EDIT1_CENTRE = (114, 43)
BUTTON1_CENTRE = (524, 143)
EDIT4_CENTRE = (168, 291)
BUTTON2_CENTRE = (532, 319)


def grab_rgb(window):
    """The window's pixels as rows of RGB bytes."""
    geometry = window.get_geometry()
    width, height = geometry.width, geometry.height
    data = window.get_image(0, 0, width, height, X.ZPixmap, 0xFFFFFFFF).data
    step = len(data) // (width * height)  # 4 on a 24-bit screen: B, G, R, unused
    rows = []
    for y in range(height):
        line = bytearray(width * 3)
        start = y * width * step
        line[0::3] = data[start + 2:start + width * step:step]
        line[1::3] = data[start + 1:start + width * step:step]
        line[2::3] = data[start:start + width * step:step]
        rows.append(bytes(line))
    return width, height, rows


def painted(rows):
    """Qt makes its windows without a background: until the first paint the window shows the
    black root of a server started with -br. Painted when most of it is no longer black."""
    black = sum(row.count(b"\0\0\0") for row in rows)
    total = sum(len(row) for row in rows) // 3
    return black * 2 < total


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    # Filter type "Up" for each row: the window is mostly flat areas, which it turns into zeros.
    raw = bytearray()
    previous = bytes(width * 3)
    for row in rows:
        raw.append(2)
        raw.extend((a - b) & 0xFF for a, b in zip(row, previous))
        previous = row
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        out.write(chunk(b"IEND", b""))


def convert(window):
    def xdotool(*args):
        subprocess.run(["xdotool", *map(str, args)], check=True)

    def type_into(centre, text):
        xdotool("mousemove", "--window", window.id, *centre, "click", 1)
        xdotool("key", "ctrl+a")
        xdotool("type", text)

    type_into(EDIT1_CENTRE, "255")
    xdotool("mousemove", "--window", window.id, *BUTTON1_CENTRE, "click", 1)
    type_into(EDIT4_CENTRE, "0xFF102030")
    xdotool("mousemove", "--window", window.id, *BUTTON2_CENTRE, "click", 1)
    # Off the window, so that no button shows its hover look.
    xdotool("mousemove", 1200, 1000)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("tintalo")
    parser.add_argument("out")
    parser.add_argument("--convert", action="store_true")
    args = parser.parse_args()

    disp = display.Display()
    # Its messages go to a file, not a pipe that nobody reads while it runs.
    errors = tempfile.TemporaryFile(mode="w+")
    process = subprocess.Popen([args.tintalo], stderr=errors)
    try:
        window = find_window(disp, timeout=30, alive=lambda: process.poll() is None)
        if window is None:
            status = process.poll()
            if status is None:
                print("screenshot.py: tintalo opened no window in 30 s", file=sys.stderr)
            else:
                errors.seek(0)
                sys.stderr.write(errors.read())
                print(f"screenshot.py: tintalo ended with status {status}", file=sys.stderr)
            return 1
        if args.convert:
            convert(window)
        # Wait for a painted window, then give the last conversion's repaint a moment.
        deadline = time.monotonic() + 20
        while not painted(grab_rgb(window)[2]) and time.monotonic() < deadline:
            time.sleep(0.1)
        time.sleep(0.5)
        write_png(args.out, *grab_rgb(window))
        return 0
    finally:
        if process.poll() is None:
            process.terminate()
            process.wait(10)


if __name__ == "__main__":
    sys.exit(main())
