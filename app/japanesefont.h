#pragma once

#include <QString>

// The family the desktop shows Japanese sans-serif text in: fontconfig's choice for
// "sans-serif" in the language ja, honouring the user's own font configuration, whatever the
// process locale. Empty when fontconfig is not there or its choice has no Japanese in it (then
// Qt's default family and its fallback fonts are the best there is).
QString JapaneseSansSerifFamily();
