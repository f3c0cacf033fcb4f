/*
 * Turns a colour value into three code texts, and parses CSS-style colour text back into
 * components. ColorToCodeTexts puts three prefixes on one hex text. ParseCssColorText trims ASCII
 * whitespace from both ends, then sends text that starts with '#' to the hex parser and anything
 * else to the rgb() parser. Both parsers return nullopt on any malformed input. They build
 * Components with the channels in the reverse of their written order.
 */
#include "colorcode.h"

#include "numbertext_p.h"

namespace tintalo {

namespace {

bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

std::u16string_view Trimmed(std::u16string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

using detail::HexDigitValue;

std::optional<Components> ParseHashForm(std::u16string_view digits)
{
    if (digits.size() != 3 && digits.size() != 6)
        return std::nullopt;
    int values[6];
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const unsigned value = HexDigitValue(digits[i]);
        // A value above 15 means the character is not a hex digit.
        if (value > 15)
            return std::nullopt;
        values[i] = static_cast<int>(value);
    }
    // For example, "1a2" gives the values 1, 10 and 2, which are returned last digit first as
    // Components{34, 170, 17}.
    if (digits.size() == 3) // #RGB is #RRGGBB with each digit doubled
        return Components{values[2] * 17, values[1] * 17, values[0] * 17};
    return Components{values[4] * 16 + values[5], values[2] * 16 + values[3],
                      values[0] * 16 + values[1]};
}

// One value of rgb(): spaces, 1 to 3 decimal digits making 0 to 255, spaces.
std::optional<std::int32_t> ParseChannel(std::u16string_view text)
{
    text = Trimmed(text);
    if (text.empty() || text.size() > 3)
        return std::nullopt;
    std::int32_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    // Three digits can reach 999, so "256" fails here, while "007" passes as 7.
    if (value > 255)
        return std::nullopt;
    return value;
}

bool StartsWithRgbCaseless(std::u16string_view text)
{
    if (text.size() < 4)
        return false;
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; };
    return lower(text[0]) == u'r' && lower(text[1]) == u'g' && lower(text[2]) == u'b' &&
           text[3] == u'(';
}

std::optional<Components> ParseRgbForm(std::u16string_view text)
{
    if (!StartsWithRgbCaseless(text) || text.back() != u')')
        return std::nullopt;
    std::u16string_view inside = text.substr(4, text.size() - 5);
    std::int32_t channels[3];
    for (int i = 0; i < 3; ++i) {
        const std::size_t comma = inside.find(u',');
        // The first two values must end at a comma and the third must not, so both "1,2" and
        // "1,2,3,4" fail.
        if ((comma == std::u16string_view::npos) != (i == 2))
            return std::nullopt;
        const auto channel = ParseChannel(inside.substr(0, comma));
        if (!channel)
            return std::nullopt;
        channels[i] = *channel;
        if (comma != std::u16string_view::npos)
            inside.remove_prefix(comma + 1);
    }
    return Components{channels[2], channels[1], channels[0]};
}

} // namespace

CodeTexts ColorToCodeTexts(ColorValue value)
{
    const std::u16string hex = ColorToHexText(value);
    // The '#' form drops the hex text's first two characters.
    return CodeTexts{u"0x" + hex, u"$" + hex, u"#" + hex.substr(2)};
}

std::optional<Components> ParseCssColorText(std::u16string_view text)
{
    text = Trimmed(text);
    if (!text.empty() && text.front() == u'#')
        return ParseHashForm(text.substr(1));
    return ParseRgbForm(text);
}

} // namespace tintalo
