#pragma once

// The command line: conversions for scripts and editor macros, without a window.
//
//   tintalo --to-number B G R   prints "HEX DECIMAL", the number the upper half of the window
//                               gives for the three texts: "255 0 0" -> "FF0000FF 4278190335"
//   tintalo --to-rgb TEXT       prints "B G R HEX", and " DECIMAL" after it for hexadecimal
//                               input, as the lower half shows them:
//                               "0xFF102030" -> "48 32 16 FF102030 4279246896"
//   tintalo --help, --version   print and end
//
// The texts go to the window's own commands exactly as given, so results and messages cannot
// differ from the window's. The three texts after --to-number are taken as they stand, even
// when they start with "-" ("--to-number -1 256 300"). A text that is not a number prints the
// message the window's box shows to stderr, and the status is 1; a wrong command line prints
// the reason and the status is 2. Nothing here needs a display: the run makes no GUI
// application, only Qt's core one.

// Whether the arguments ask for a run without the window: any of the options above. The
// window's own start-up takes every other argument (Qt's -platform, say) as before.
bool isCommandLineRun(int argc, const char *const *argv);

// Runs that command line and returns the exit status. Never throws.
int runCommandLine(int argc, char *argv[]) noexcept;
