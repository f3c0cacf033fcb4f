#include "handlerguard.h"

#include <QDebug>

namespace {
ExceptionHandler &installedHandler()
{
    static ExceptionHandler handler;
    return handler;
}
} // namespace

ExceptionHandler setExceptionHandler(ExceptionHandler handler)
{
    return std::exchange(installedHandler(), std::move(handler));
}

void handleCurrentException() noexcept
{
    const std::exception_ptr error = std::current_exception();
    try {
        if (installedHandler()) {
            installedHandler()(error);
            return;
        }
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        qWarning("Unhandled error in a handler: %s", e.what());
    } catch (...) {
        // The display of an error failed too (or the error is no std::exception): there is no
        // one left to tell, and unwinding into Qt would be worse.
        qWarning("Unhandled error in a handler");
    }
}
