#pragma once

// The desktop's Japanese sans-serif family, which the window's texts are set in: every caption
// is then one font, with its Latin letters, instead of a Latin default family and Qt's fallback
// search for each Japanese caption. Asks fontconfig where it is there; uses Qt only for the text.

#include <QString>

// Fontconfig's choice for "sans-serif" in the language ja, honouring the user's own font
// configuration, whatever the process locale. Empty when fontconfig is not there or its choice
// has no Japanese in it (then Qt's default family and its fallback fonts are the best there is).
QString japaneseSansSerifFamily();
