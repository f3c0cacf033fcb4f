#!/usr/bin/python3
"""Reads tintalo's window the way a screen reader does, over AT-SPI, and prints what it finds.

Run by dump_atspi.sh, which starts a private D-Bus session, the AT-SPI bus and an Xvfb server
and launches the program with Qt's AT-SPI bridge switched on. This script waits for the
application to appear on the accessibility bus and prints its tree: one line per object with its
role, name and description, the objects it is labelled by, and the screen extents of the shapes.

With --convert it also types a colour into the B box through AT-SPI's editable-text interface,
presses the button through its action interface, and prints the sphere's description and the
result labels' names again, and the name and description changes announced meanwhile, so the
change of colour can be seen as a reader sees it.
"""

import sys
import time

import pyatspi

APP_NAME = "tintalo"
TIMEOUT_S = 20.0


def find_application():
    deadline = time.monotonic() + TIMEOUT_S
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == APP_NAME and app.childCount > 0:
                return app
        time.sleep(0.2)
    sys.exit(f"{APP_NAME} did not appear on the accessibility bus within {TIMEOUT_S:.0f} s")


def labelled_by(accessible):
    names = []
    for relation in accessible.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for i in range(relation.getNTargets()):
                names.append(relation.getTarget(i).name)
    return names


def describe(accessible):
    line = f"[{accessible.getRoleName()}] {accessible.name!r}"
    if accessible.description:
        line += f" description={accessible.description!r}"
    labels = labelled_by(accessible)
    if labels:
        line += f" labelled-by={labels!r}"
    if accessible.getRole() in (pyatspi.ROLE_IMAGE, pyatspi.ROLE_CANVAS):
        extents = accessible.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        line += f" extents=({extents.x}, {extents.y}, {extents.width}x{extents.height})"
    return line


def dump(accessible, depth=0):
    print("  " * depth + describe(accessible))
    for child in accessible:
        if child is not None:
            dump(child, depth + 1)


def find(root, predicate):
    if predicate(root):
        return root
    for child in root:
        if child is not None:
            found = find(child, predicate)
            if found is not None:
                return found
    return None


def convert(app):
    """B 255, G 0, R 0, then the RGB-to-number button, all through AT-SPI; prints the name and
    description changes that the program announces meanwhile."""
    from gi.repository import GLib

    announced = []

    def on_change(event):
        if event.source is not None and event.source.getApplication().name == APP_NAME:
            announced.append(f"{event.type}: {describe(event.source)}")

    for kind in ("accessible-name", "accessible-description"):
        pyatspi.Registry.registerEventListener(on_change, f"object:property-change:{kind}")
    by_name = lambda role, name: find(
        app, lambda a: a.getRole() == role and a.name == name)
    for caption, text in (("B", "255"), ("G", "0"), ("R", "0")):
        entry = by_name(pyatspi.ROLE_TEXT, caption)
        editable = entry.queryEditableText()
        editable.setTextContents(text)
    button = by_name(pyatspi.ROLE_PUSH_BUTTON, "ＲＧＢ→数値")
    action = button.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click"):
            action.doAction(i)
            break
    else:
        action.doAction(0)
    # Let the events arrive.
    GLib.timeout_add(1000, lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()
    sphere = by_name(pyatspi.ROLE_IMAGE, "ＲＧＢ→数値の色")
    hex_label = find(app, lambda a: a.getRole() == pyatspi.ROLE_LABEL
                     and a.name.startswith("１６進 "))
    decimal_label = find(app, lambda a: a.getRole() == pyatspi.ROLE_LABEL
                         and a.name.startswith("10進 "))
    print("after B 255, G 0, R 0 and ＲＧＢ→数値:")
    print("  " + describe(sphere))
    for label in (hex_label, decimal_label):
        print("  " + (describe(label) if label is not None else "(result label not found)"))
    print("announced meanwhile:")
    for line in announced:
        print("  " + line)


def main():
    app = find_application()
    dump(app)
    if "--convert" in sys.argv[1:]:
        convert(app)


if __name__ == "__main__":
    main()
