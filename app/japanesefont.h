#pragma once

#include <QString>

// The family the desktop shows Japanese sans-serif text in: fontconfig's choice for
// "sans-serif" in the language ja, honouring the user's own font configuration, whatever the
// process locale. Empty when fontconfig is not there or its choice has no Japanese in it (then
// Qt's default family and its fallback fonts are the best there is). On Windows (its own file)
// the system's Japanese interface face instead; asked once the QGuiApplication exists.
QString JapaneseSansSerifFamily();

// Starts the search above on a thread of its own; the next JapaneseSansSerifFamily() takes its
// answer. The search makes fontconfig read its configuration and font caches, the largest single
// part of the program's start: begun before the QApplication is made, it runs on another core
// while Qt loads its display plugin and connects to the display. Without a thread to be had, the
// search is simply done later, where it is asked for.
void PrefetchJapaneseSansSerifFamily();
