#pragma once

#include <exception>
#include <string>

namespace tintalo {

// The program's general error: carries the text the user sees.
class Exception : public std::exception
{
public:
    explicit Exception(std::u16string message);
    const char *what() const noexcept override;

    std::u16string Message;

private:
    std::string m_utf8;
};

// Raised by the two parsers for a text that is not a number of their kind.
class ConversionError : public Exception
{
public:
    using Exception::Exception;
};

} // namespace tintalo
