#pragma once

// A start without a usable window system ends with one line on stderr naming the cause and exit
// status 1, instead of Qt's plugin warnings, a fatal message of several lines and an abort
// (status 134, perhaps a core file).

#include <QtGlobal>

// Call before the QApplication is made: until Qt has its platform, Qt's messages are held back;
// if the platform fails (no display, a display that does not answer, a platform plugin that does
// not exist or does not load), the program writes its line and exits. Once the platform is up,
// the held messages go where they would have gone, and nothing else changes.
void exitCleanlyIfNoPlatform();

// The line written for a failed start, given the messages Qt wrote on the way (each one
// message, the fatal one last) and the environment's DISPLAY and WAYLAND_DISPLAY.
QString platformFailureLine(const QStringList &messages, const QString &display,
                            const QString &waylandDisplay);
