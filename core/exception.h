#pragma once

#include <exception>
#include <string>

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

private:
    std::string m_utf8;
};

// Raised by ParseIntegerText and ParseDecimalNumberText for a text that is not a number of
// their kind; the message names the whole text (see numbertext.h).
class ConversionError : public Exception
{
public:
    using Exception::Exception;
};

} // namespace tintalo
