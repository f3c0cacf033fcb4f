#include "terminal.h"

#include <QByteArray>

#include <windows.h>

#include <fcntl.h>
#include <io.h>

namespace {
bool hasHandle(DWORD which)
{
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}
} // namespace

void attachToParentTerminal()
{
    if (hasHandle(STD_OUTPUT_HANDLE) || hasHandle(STD_ERROR_HANDLE))
        return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return; // started from Explorer: nobody to read it
    // The C library's streams were set up before there was a console.
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
}

void writeToTerminal(std::FILE *stream, const QString &text)
{
    std::fflush(stream);
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        const auto *units = reinterpret_cast<const wchar_t *>(text.utf16());
        DWORD left = static_cast<DWORD>(text.size());
        while (left > 0) {
            DWORD written = 0;
            if (!WriteConsoleW(handle, units, left, &written, nullptr) || written == 0)
                return;
            units += written;
            left -= written;
        }
        return;
    }
    // Bytes as they are: text mode would make each LF a CR LF.
    const QByteArray bytes = text.toUtf8();
    const int previous = _setmode(_fileno(stream), _O_BINARY);
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
    if (previous != -1)
        _setmode(_fileno(stream), previous);
}
