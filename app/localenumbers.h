#pragma once

// The decimal separator of typed numbers is the user's, read once from the locale: the window
// and the command line read numbers alike.
void useLocaleDecimalSeparator();
