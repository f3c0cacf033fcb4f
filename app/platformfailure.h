#pragma once

#include <QtGlobal>

// Where Qt finds no window system to work with (no display, a display that does not answer, a
// platform plugin that does not exist or does not load), it writes its plugins' warnings and a
// fatal message of several lines and aborts the process, leaving status 134 and perhaps a core
// file. Call this before the QApplication is made: until Qt has its platform, Qt's messages are
// held back; if the platform fails, the program writes one line on stderr naming the cause and
// exits with status 1. Once the platform is up, the held messages go where they would have
// gone, and nothing else changes.
void ExitCleanlyIfNoPlatform();

// The line written for a failed start, given the messages Qt and libwayland wrote on the way
// (each one message, the fatal one last) and the environment's DISPLAY, WAYLAND_DISPLAY and
// XDG_RUNTIME_DIR. It names, for each platform tried, the display or socket it could not reach
// (or that none was set), or the plugin that does not exist, in the order tried.
QString PlatformFailureLine(const QStringList &messages, const QString &display,
                            const QString &waylandDisplay, const QString &runtimeDirectory);
