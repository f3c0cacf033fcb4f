#pragma once

// The programs that bench_preview runs as modes of itself: the window and the two floors it is
// measured against, the rasteriser alone, and the screenshots. Each expects a QApplication and
// returns the process's exit status.

#include "rasterizer.h"

#include <QString>

// The window made by the program's loader, spheres "visible" or "hidden"; with ticks > 0 on a
// clock that moves exactly 30 ms a tick, for that many ticks bracketed for callgrind.
int runWindow(const QString &mode, int ticks);

// The least any Qt Widgets program of this kind pays: an empty window of the program's size
// woken every 30 ms ("timer"), and the same repainting a cached 545x145 image each time
// ("image": the preview with the drawing of the scene taken away). Ticks as for runWindow.
int runFloor(const QString &kind, int ticks);

// `frames` drawings of the scene at its widest on `path`, bracketed for callgrind; prints the
// path taken (an unavailable one falls back to the portable path).
int drawFrames(int frames, SoftwareRasterizer::Path path);

// PNGs of the window at chosen animation times and after two conversions, into `directory`.
int takeScreens(const QString &directory);

QString pathName(SoftwareRasterizer::Path path);
// The path of that name ("portable", "sse4", "avx2", "neon"...), or the portable one where this
// processor has none of that name.
SoftwareRasterizer::Path pathNamed(const QString &name);
