#pragma once

// Text for the terminal the command line was typed in. Linux tools write the locale's encoding,
// and so does this one. A Windows program in a console writes UTF-16 to it, whatever the console's
// code page, and UTF-8 with LF line ends to a pipe or file (the locale's code page would turn
// the Japanese messages into question marks); and a window program, as tintalo is there, has no
// standard handles when started from a console, so it takes its parent's.

#include <QString>

#include <cstdio>

// Before the first write. Windows: attaches to the parent process's console when the program has
// no standard output or error of its own. Elsewhere nothing.
void attachToParentTerminal();

// Writes `text` whole to `stream` (stdout or stderr) and flushes it.
void writeToTerminal(std::FILE *stream, const QString &text);
