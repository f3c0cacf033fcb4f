#pragma once

// What the processor the program runs on can do, for the choice of the rasteriser's vector path:
// the platform-specific part of that choice, kept here.

#include <QtGlobal>

// Whether this processor, and the system for its registers, runs the code that Highway compiles
// for `target` (one of its target bits: HWY_AVX2, HWY_NEON...). False for a target this
// platform does not know, and wherever it cannot be told.
bool processorRuns(qint64 target);
