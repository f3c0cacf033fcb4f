#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <utility>

namespace tintalo {

// The program's general error. Message is the UTF-16 text meant for the user, kept exactly as
// built (typed text inside it is never interpreted). what() gives a UTF-8 copy for code that
// only knows std::exception; an unpaired surrogate in Message becomes U+FFFD there.
class Exception : public std::exception
{
public:
    explicit Exception(std::u16string message);
    const char *what() const noexcept override;

    std::u16string Message;
    // Where Message quotes text that came from the user, in code units; the rest of it is the
    // program's own words. A display that lays the message out keeps the quoted text from
    // changing how those words read (a typed right-to-left override, say). Both 0 when the
    // message quotes nothing.
    std::size_t QuotedStart = 0;
    std::size_t QuotedLength = 0;

private:
    std::string m_utf8;
};

// Raised by ParseIntegerText and ParseDecimalNumberText for a text that is not a number of
// their kind; the message names the whole text (see numbertext.h).
class ConversionError : public Exception
{
public:
    using Exception::Exception;
    ConversionError(std::u16string message, std::size_t quotedStart, std::size_t quotedLength)
        : Exception(std::move(message))
    {
        QuotedStart = quotedStart;
        QuotedLength = quotedLength;
    }
};

} // namespace tintalo
