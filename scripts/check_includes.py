#!/usr/bin/env python3
"""Reads every #include "..." of the program's own sources and fails on a cycle or a back edge.

Two graphs are checked:

- units: a header, its private _p.h and its .cpp are one unit (tshape3d.h + tshape3d.cpp); an edge runs from a
  unit to each unit whose header it includes. A cycle here is two classes that need each other,
  even when no header includes itself through the others.
- rooms: the folders of ui/, app/ and tests/ and the libraries beside them; an edge runs from the room of a file
  to the room of each header it includes, and every edge must be one that ALLOWED names.

Headers made by the build (ui_form1.h, moc files) and system headers are not ours and are
skipped. Usage: check_includes.py [SOURCE_DIR]
"""

import pathlib
import re
import sys

SOURCE_DIRS = ["core", "render", "ui", "app", "tests/support"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)

# Which room may include which; a room may always include itself.
ALLOWED = {
    "core": set(),
    "render": set(),
    "ui/form": {"core"},
    "ui/controls": {"ui/form"},
    "ui/scene": {"ui/form", "render"},
    "ui/animation": {"ui/form"},
    "ui/accessibility": {"ui/form", "ui/controls", "ui/scene", "render", "core"},
    "ui": {"ui/form", "ui/controls", "ui/scene", "ui/animation", "render", "core"},
    "app/platform": {"ui/form"},
    "app": {"app/platform", "ui", "ui/form", "ui/accessibility", "core"},
    "tests/support": {"core"},
}


def unit_of(path: pathlib.Path, root: pathlib.Path) -> str:
    """A private header (rasterizer_p.h) belongs to the unit of the public one it serves."""
    return re.sub(r"_p$", "", str(path.relative_to(root).with_suffix("")))


def room_of(path: pathlib.Path, root: pathlib.Path) -> str:
    relative = path.relative_to(root)
    return str(relative.parent) if relative.parts[0] in ("ui", "app", "tests") else relative.parts[0]


def strongly_connected(graph):
    """Tarjan's algorithm; returns the components of more than one node or with a self-loop."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for target in graph.get(node, ()):
            if target not in index:
                visit(target)
                low[node] = min(low[node], low[target])
            elif target in on_stack:
                low[node] = min(low[node], index[target])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1 or node in graph.get(node, ()):
                found.append(sorted(component))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return found


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    files = [p for d in SOURCE_DIRS if (root / d).is_dir()
             for p in sorted((root / d).rglob("*")) if p.suffix in (".h", ".cpp")]
    headers = {}
    for path in files:
        if path.suffix == ".h":
            if path.name in headers:
                print(f"two headers named {path.name}: {headers[path.name]} and {path}")
                return 1
            headers[path.name] = path

    units, rooms, problems = {}, {}, []
    for path in files:
        unit = unit_of(path, root)
        room = room_of(path, root)
        units.setdefault(unit, set())
        for name in INCLUDE.findall(path.read_text(encoding="utf-8")):
            target = headers.get(pathlib.Path(name).name)
            if target is None:
                continue  # made by the build, or not ours
            target_unit = unit_of(target, root)
            if target_unit != unit:
                units[unit].add(target_unit)
            target_room = room_of(target, root)
            if target_room != room:
                rooms.setdefault(room, set()).add(target_room)
                if target_room not in ALLOWED.get(room, set()):
                    problems.append(f"{path.relative_to(root)} includes {name}: "
                                    f"{room} may not use {target_room}")

    for cycle in strongly_connected(units):
        problems.append("include cycle between units: " + " -> ".join(cycle))
    for cycle in strongly_connected(rooms):
        problems.append("cycle between rooms: " + " -> ".join(cycle))

    for problem in problems:
        print(problem)
    if not problems:
        edges = sum(len(t) for t in units.values())
        print(f"{len(units)} units, {edges} include edges, no cycle; room edges:")
        for room in sorted(rooms):
            print(f"  {room} -> {', '.join(sorted(rooms[room]))}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
