/*
 * Builds the program's error type: the UTF-16 message is converted to UTF-8 once, in the
 * constructor, so what() only returns a pointer into the stored copy.
 */
#include "exception.h"

#include <utility>

namespace tintalo {

namespace {

// Encodes by code point: a high surrogate directly followed by a low one is combined first, e.g.
// D83D DE00 -> 1F600, then written in four bytes.
std::string ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD; // a lone surrogate has no UTF-8 form
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace

// Message is declared before m_utf8, so it is initialised first and ToUtf8 reads the moved-in
// text, not the emptied parameter.
Exception::Exception(std::u16string message) : Message(std::move(message)), m_utf8(ToUtf8(Message))
{}

const char *Exception::what() const noexcept
{
    return m_utf8.c_str();
}

} // namespace tintalo
