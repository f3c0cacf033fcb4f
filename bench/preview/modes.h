#pragma once

// The programs that bench_preview runs as modes of itself. Each expects a QApplication and
// returns the process's exit status.

#include <QString>

// The window made by the program's loader, spheres "visible" or "hidden"; with ticks > 0 on a
// clock that moves exactly 30 ms a tick, for that many ticks bracketed for callgrind.
int runWindow(const QString &mode, int ticks);

// The least any Qt Widgets program of this kind pays: an empty window of the program's size
// woken every 30 ms ("timer"), and the same repainting a cached 545x145 image each time
// ("image": the preview with the drawing of the scene taken away). Ticks as for runWindow.
int runFloor(const QString &kind, int ticks);

// `frames` drawings of the scene at its widest on the path of that name ("portable", "sse4",
// "avx2", "neon"...), bracketed for callgrind; prints the path taken (the portable one where the
// processor has none of that name).
int drawFrames(int frames, const QString &pathName);

// PNGs of the window at chosen animation times and after two conversions, into `directory`.
int takeScreens(const QString &directory);
