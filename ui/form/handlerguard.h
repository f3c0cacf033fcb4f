#pragma once

#include <exception>
#include <functional>
#include <utility>

// The error boundary for handler code. The toolkit catches whatever leaves the handling of one
// message (a click, a clock tick) and hands it to the application's HandleException, which shows
// it and lets the loop go on. Qt's signal, slot and event machinery is not built to carry
// exceptions, so every entry from Qt into our handlers goes through runHandler instead, and the
// error is handed over right there.
//
// ui/ cannot see the application shell; the shell installs its HandleException here at start-up.
// Without one, an error is written to the debug output and dropped, so a window made in a test
// without the shell still never lets an exception into Qt.
using ExceptionHandler = std::function<void(std::exception_ptr)>;

// Returns the handler that was installed before.
ExceptionHandler setExceptionHandler(ExceptionHandler handler);

// Hands the exception now being handled to the installed handler. Call only inside catch (...).
void handleCurrentException() noexcept;

template <typename Handler> void runHandler(Handler &&handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        handleCurrentException();
    }
}
