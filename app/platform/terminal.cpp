/*
 * Attaching does nothing here; text goes to the stream in the locale's encoding, written whole and
 * flushed.
 */
#include "terminal.h"

#include <QByteArray>

void attachToParentTerminal() {}

void writeToTerminal(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}
