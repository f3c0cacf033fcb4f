"""Finds tintalo's window on an X display, for the scripts that drive the real program
(scripts/screenshot.py, bench/unseen/unseen.py). Needs python3-xlib."""

import time

from Xlib import X

# Part of the window title that no other window on a private display has.
TITLE_PART = "Ｖｅｒ1.00"


def find_window(disp, timeout, alive=lambda: True):
    """The first mapped top-level window whose title holds TITLE_PART, looked for every 0.1 s for
    at most `timeout` seconds while alive() holds; None when there is none by then."""
    root = disp.screen().root
    net_wm_name = disp.intern_atom("_NET_WM_NAME")
    utf8 = disp.intern_atom("UTF8_STRING")
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and alive():
        for window in root.query_tree().children:
            try:
                name = window.get_full_property(net_wm_name, utf8)
                if name and TITLE_PART in name.value.decode("utf-8", "replace") and \
                        window.get_attributes().map_state == X.IsViewable:
                    return window
            except Exception:  # a window that went away between the listing and the look
                pass
        time.sleep(0.1)
    return None
