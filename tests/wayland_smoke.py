#!/usr/bin/python3
"""Runs the real tintalo as a native Wayland client and uses it as a user would.

    wayland_smoke.py TINTALO_EXECUTABLE

A Wayland compositor takes input only from its own seat: no outside program may type into
another client, and weston's headless backend has no input devices at all (nor does Debian ship
weston's test module, which could make some). So the compositor here is weston with its X11
backend and pixman renderer, inside an Xvfb server of its own: XTest key presses and clicks sent
to Xvfb reach weston's output window, and weston hands them to tintalo as wl_keyboard and
wl_pointer events, the path they take on a desktop. Everything checked is read from outside
the program: where weston placed the window and what it shows come from weston's scene graph
(weston-debug, with weston started with --debug), the pixels from the X server, and the exit
status from the process.

The checks: the window appears with a client area of 640x558; B 255, G 0, R 0 typed with the
keyboard and RGB->number pressed with the keyboard turn the first sphere from yellow to blue;
the text xyz, copied, then converted as a number brings a second window, the message box, which
Return dismisses; a click on the exit button ends the program with status 0 (the program owns the
clipboard as it exits).

Everything runs in a private XDG_RUNTIME_DIR with DISPLAY unset for the program, so it cannot
fall back to X11; the servers are stopped and the folder removed however the test ends. A
missing tool makes the test skip (exit status 77), never pass or fail.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
CLIENT_SIZE = (640, 558)
APP_ID = "io.github.tintalo"
# Points in the window's client area, from the form definition: the middle of Edit1, Edit4,
# Button2 and the exit button (CornerButton1), and a point well inside the first sphere.
EDIT1 = (114, 43)
EDIT4 = (168, 291)
BUTTON2 = (532, 319)
EXIT_BUTTON = (400, 484)
SPHERE1 = (182, 463)
# A point of the X screen (1024x768) outside weston's output window (800x640 at its top left).
OUTSIDE_WESTON = (1000, 740)

# weston's own desktop, without the panel (its clock would only cost time) and without the
# on-screen keyboard client, which weston otherwise starts for text input.
WESTON_INI = """\
[shell]
panel-position=none
[input-method]
path=
"""


def skip(reason):
    print(f"SKIP: {reason}")
    sys.exit(SKIP)


def wait_for(what, probe, timeout=20.0):
    """Polls probe() until it returns something true, and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(0.05)


class Session:
    """Xvfb, weston inside it, and the program, all stopped by close()."""

    def __init__(self, tintalo):
        self.tintalo = tintalo
        self.processes = []
        self.runtime = tempfile.mkdtemp(prefix="tintalo-wayland-")  # mode 0700
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("WAYLAND_", "QT_")) and k != "DISPLAY"}
        self.env["XDG_RUNTIME_DIR"] = self.runtime
        self.last_scene_graph = ""

    def start(self):
        read_end, write_end = os.pipe()
        self.xvfb = self.spawn(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
                                "-screen", "0", "1024x768x24"], pass_fds=(write_end,),
                               log="xvfb.log")
        os.close(write_end)
        with os.fdopen(read_end) as display_number:
            self.display_name = ":" + display_number.readline().strip()
        from Xlib import display
        self.x = display.Display(self.display_name)

        ini = os.path.join(self.runtime, "weston.ini")
        with open(ini, "w") as f:
            f.write(WESTON_INI)
        self.socket = "wayland-tintalo-test"
        self.weston = self.spawn(
            ["weston", "--backend=x11-backend.so", "--use-pixman", "--width=800",
             "--height=640", "--idle-time=0", f"--socket={self.socket}", f"--config={ini}",
             "--debug", f"--log={self.runtime}/weston.log"],
            env=dict(self.env, DISPLAY=self.display_name), log="weston.stderr")
        wait_for("weston's socket",
                 lambda: os.path.exists(os.path.join(self.runtime, self.socket)))
        # weston maps its output window at the top left of the otherwise empty X screen.
        self.origin = (0, 0)

        program_env = dict(self.env, WAYLAND_DISPLAY=self.socket, QT_QPA_PLATFORM="wayland")
        # Under AddressSanitizer: full allocation stacks, through Qt's libraries (built without
        # frame pointers), so that tests/lsan.supp can name the Qt functions whose leaks it keeps.
        if "ASAN_OPTIONS" in program_env:
            program_env["ASAN_OPTIONS"] += ":fast_unwind_on_malloc=0"
        self.program = self.spawn([self.tintalo], env=program_env)

    def spawn(self, argv, env=None, pass_fds=(), log=None):
        output = open(os.path.join(self.runtime, log), "w") if log else None
        process = subprocess.Popen(argv, env=env or self.env, pass_fds=pass_fds,
                                   stdin=subprocess.DEVNULL, stdout=output, stderr=output)
        if output:
            output.close()
        self.processes.append(process)
        return process

    def logs(self):
        text = ""
        for name in ("xvfb.log", "weston.log", "weston.stderr"):
            path = os.path.join(self.runtime, name)
            if os.path.exists(path):
                with open(path, errors="replace") as f:
                    text += f"--- {name}\n{f.read()}"
        return text

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)

    # What weston shows.

    def windows(self):
        """The program's top-level windows in weston's scene graph, each as
        (title, (x, y) of its client area, (width, height) of its client area)."""
        dump = subprocess.run(["weston-debug", "scene-graph"], capture_output=True, text=True,
                              env=dict(self.env, WAYLAND_DISPLAY=self.socket), timeout=10).stdout
        self.last_scene_graph = dump
        found = []
        pattern = (r"role xdg_toplevel, PID (\d+), [^\n]*top-level window '(.*)' of (\S+), "
                   r"[^\n]*\n\s*position: [^\n]*\n\s*\[opaque: \((-?\d+), (-?\d+)\) -> "
                   r"\((-?\d+), (-?\d+)\)\]")
        for pid, title, app_id, x1, y1, x2, y2 in re.findall(pattern, dump):
            if int(pid) == self.program.pid and app_id == APP_ID:
                x1, y1, x2, y2 = map(int, (x1, y1, x2, y2))
                # Qt marks exactly the client area opaque; the frame around it is not.
                found.append((title, (x1, y1), (x2 - x1, y2 - y1)))
        return found

    def pixel(self, point):
        from Xlib import X
        x, y = self.screen_point(point)
        data = self.x.screen().root.get_image(x, y, 1, 1, X.ZPixmap, 0xffffffff).data
        return data[2], data[1], data[0]

    # Input, as XTest events to weston's X window.

    def screen_point(self, point):
        return (self.origin[0] + self.client[0] + point[0],
                self.origin[1] + self.client[1] + point[1])

    def click(self, point):
        from Xlib import X
        from Xlib.ext import xtest
        x, y = self.screen_point(point)
        # weston's X11 backend moves its pointer by the differences between X's motion events,
        # and a motion that comes as its window is first mapped can be missed, leaving its
        # pointer off by that much for good. A crossing event carries the absolute position: the
        # pointer leaves weston's window for the free corner of the X screen and comes back.
        xtest.fake_input(self.x, X.MotionNotify, x=OUTSIDE_WESTON[0], y=OUTSIDE_WESTON[1])
        xtest.fake_input(self.x, X.MotionNotify, x=x, y=y)
        xtest.fake_input(self.x, X.ButtonPress, 1)
        xtest.fake_input(self.x, X.ButtonRelease, 1)
        self.x.sync()

    def key(self, name, *modifiers):
        from Xlib import X, XK
        from Xlib.ext import xtest
        codes = [self.x.keysym_to_keycode(XK.string_to_keysym(k)) for k in (*modifiers, name)]
        for code in codes:
            xtest.fake_input(self.x, X.KeyPress, code)
        for code in reversed(codes):
            xtest.fake_input(self.x, X.KeyRelease, code)
        self.x.sync()

    def type(self, text):
        for character in text:
            self.key(character)


def blue(rgb):
    r, g, b = rgb
    return b > 96 and r < 64 and g < 64


def yellow(rgb):
    r, g, b = rgb
    return r > 160 and g > 160 and b < 64


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    tintalo = sys.argv[1]
    for tool in ("Xvfb", "weston", "weston-debug"):
        if not shutil.which(tool):
            skip(f"{tool} is not installed (scripts/deps.sh installs it)")
    try:
        import Xlib.ext.xtest  # noqa: F401
    except ImportError:
        skip("python3-xlib is not installed (scripts/deps.sh installs it)")

    started = time.monotonic()
    session = Session(tintalo)
    try:
        session.start()

        def main_window():
            if session.program.poll() is not None:
                raise AssertionError(f"tintalo ended with status {session.program.returncode}"
                                     " before its window appeared (is qt6-wayland installed?)")
            windows = session.windows()
            return windows[0] if len(windows) == 1 else None

        title, session.client, size = wait_for("the window", main_window, timeout=30)
        assert size == CLIENT_SIZE, f"client area {size}, want {CLIENT_SIZE}"
        print(f"window {title!r}: client area {size[0]}x{size[1]} at {session.client}")

        # A conversion by keyboard: the boxes and the button are reached with Tab.
        assert wait_for("the first sphere in yellow",
                        lambda: yellow(session.pixel(SPHERE1)))
        session.click(EDIT1)
        for value in ("255", "0", "0"):
            session.key("a", "Control_L")
            session.type(value)
            session.key("Tab")
        session.key("space")
        wait_for("the first sphere to turn blue", lambda: blue(session.pixel(SPHERE1)))
        print("B 255, G 0, R 0 typed and converted: the sphere is blue")

        # A bad text brings the message box, a second window; Return closes it.
        # Copied first: the program then owns the clipboard as it exits.
        session.click(EDIT4)
        session.type("xyz")
        session.key("a", "Control_L")
        session.key("c", "Control_L")
        session.click(BUTTON2)
        box = wait_for("the message box",
                       lambda: [w for w in session.windows() if w[0] != title])
        print(f"message box {box[0][0]!r}: client area {box[0][2][0]}x{box[0][2][1]}")
        session.key("Return")
        wait_for("the message box to close", lambda: len(session.windows()) == 1)

        session.click(EXIT_BUTTON)
        status = session.program.wait(timeout=10)
        assert status == 0, f"exit status {status}, want 0"
        print(f"exit button: status 0 after {time.monotonic() - started:.1f} s")
    except Exception:
        print(session.logs() + "--- weston's last scene graph\n" + session.last_scene_graph,
              file=sys.stderr)
        raise
    finally:
        session.close()


if __name__ == "__main__":
    main()
