// libFuzzer target for the conversion core: both parsers and both commands on any text.
//
// Besides crashes and sanitizer reports it checks what must hold for every text: the fast
// decimal path (the colour straight from the digits) agrees with the general one (stage 1's
// rounded value, then stage 2 on its bits), stage 1 gives strtold_l's bits where glibc and the
// x87 format make that an outside reference, ParseIntegerText agrees with a plain reference
// reading of its syntax, every error carries the whole text in the fixed message, the commands'
// records agree with the primitives, and a failed command leaves the conversion state alone.
//
// Input bytes become UTF-16 code units one to one, so corpus files are readable text; bytes
// F0 to FF stand for code units that the rules single out (blanks that are not blanks,
// full-width forms, a lone surrogate, NUL).

#include "commands.h"
#include "decimal_checks.h"
#include "decimalreference.h"
#include "exception.h"
#include "numbertext.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

using namespace tintalo;
using fuzz::Attempt;
using fuzz::Check;
using fuzz::CheckDecimal;

namespace {

std::u16string ToText(const std::uint8_t *data, std::size_t size)
{
    static constexpr char16_t kSpecial[16] = {
        u'\u3000', u'\u00A0',        u'\t', u'\uFF10', u'\uFF11', u'\uFF58', u'\uFF0D',
        u'\uFF45', char16_t{0xD800}, u'\0', u'\u066B', u'\uFF0E', u'\uFFFF', u'\u0660',
        u'\uFF04', char16_t{0xDC00}};
    std::u16string text;
    text.reserve(size);
    for (std::size_t i = 0; i < size; ++i)
        text += data[i] >= 0xF0 ? kSpecial[data[i] - 0xF0] : static_cast<char16_t>(data[i]);
    return text;
}

// ParseIntegerText read the slow, obvious way: syntax first, then the value in 64 bits.
std::optional<std::int32_t> ReferenceInteger(std::u16string_view t)
{
    std::size_t i = 0;
    while (i < t.size() && t[i] == u' ')
        ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        negative = t[i++] == u'-';
    const std::u16string_view rest = t.substr(i);
    auto hexValue = [](char16_t c) -> int {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        return -1;
    };
    std::size_t prefix = 0;
    if (rest.starts_with(u"0x") || rest.starts_with(u"0X"))
        prefix = 2;
    else if (!rest.empty() && (rest[0] == u'$' || rest[0] == u'x' || rest[0] == u'X'))
        prefix = 1;
    std::u16string_view digits = rest.substr(prefix);
    if (digits.empty())
        return std::nullopt;
    if (prefix != 0) {
        for (char16_t c : digits)
            if (hexValue(c) < 0)
                return std::nullopt;
        while (digits.size() > 1 && digits[0] == u'0')
            digits.remove_prefix(1);
        if (digits.size() > 8)
            return std::nullopt;
        std::uint32_t bits = 0;
        for (char16_t c : digits)
            bits = bits * 16 + static_cast<std::uint32_t>(hexValue(c));
        return static_cast<std::int32_t>(negative ? 0u - bits : bits);
    }
    for (char16_t c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    while (digits.size() > 1 && digits[0] == u'0')
        digits.remove_prefix(1);
    if (digits.size() > 10)
        return std::nullopt;
    std::int64_t value = 0;
    for (char16_t c : digits)
        value = value * 10 + (c - u'0');
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

void CheckInteger(const std::u16string &text)
{
    std::u16string message;
    const auto value = Attempt([&] { return ParseIntegerText(text); }, &message);
    Check(value == ReferenceInteger(text));
    if (!value)
        Check(message == u"''" + text + u"'' は整数ではありません");
}

void CheckNumberToRgb(const std::u16string &text)
{
    LastBlue = 1;
    LastGreen = 2;
    LastRed = 3;
    LastNumber = 4;
    const auto result = Attempt([&] { return NumberToRgb(text); });
    const bool hex = IsHexNumberText(text);
    const auto expected =
        hex ? Attempt([&] { return static_cast<ColorValue>(ParseIntegerText(text)); })
            : Attempt([&] { return ParseDecimalNumberText(text); });
    Check(result.has_value() == expected.has_value());
    if (!result) {
        Check(LastBlue == 1 && LastGreen == 2 && LastRed == 3 && LastNumber == 4);
        return;
    }
    const NumberToRgbResult &r = *result;
    Check(r.Number == *expected);
    Check(r.DecimalText == (hex ? ColorToDecimalText(r.Number) : u""));
    const Components c = ColorToComponents(r.Number);
    Check(r.Blue == c.Blue && r.Green == c.Green && r.Red == c.Red);
    Check(r.BlueText == ComponentToText(c.Blue) && r.GreenText == ComponentToText(c.Green) &&
          r.RedText == ComponentToText(c.Red));
    Check(r.HexText == ColorToHexText(r.Number) && r.HexText.size() == 8);
    Check(LastBlue == r.Blue && LastGreen == r.Green && LastRed == r.Red && LastNumber == r.Number);
}

void CheckRgbToNumber(const std::u16string &text)
{
    // ';' splits the input into the blue, green and red texts; missing ones are "0".
    std::u16string parts[3] = {u"0", u"0", u"0"};
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t end = i < 2 ? text.find(u';', start) : std::u16string::npos;
        parts[i] = text.substr(start, end - start); // npos - start reaches the end
        if (end == std::u16string::npos)
            break;
        start = end + 1;
    }
    LastBlue = 1;
    LastGreen = 2;
    LastRed = 3;
    LastNumber = 4;
    const auto result = Attempt([&] { return RgbToNumber(parts[0], parts[1], parts[2]); });
    std::optional<std::int32_t> values[3];
    for (int i = 0; i < 3; ++i)
        values[i] = Attempt([&] { return ParseIntegerText(parts[i]); });
    Check(result.has_value() == (values[0] && values[1] && values[2]));
    if (!result) {
        // Each integer is stored as soon as it parses, and parsing stops at the first failure;
        // the number only at the end.
        Check(LastBlue == (values[0] ? *values[0] : 1));
        Check(LastGreen == (values[0] && values[1] ? *values[1] : 2));
        Check(LastRed == 3);
        Check(LastNumber == 4);
        return;
    }
    Check(result->Number == ComponentsToColor(*values[0], *values[1], *values[2]));
    Check(result->Number >> 24 == 0xFF);
    Check(result->HexText == ColorToHexText(result->Number));
    Check(result->DecimalText == ColorToDecimalText(result->Number));
    Check(LastBlue == *values[0] && LastGreen == *values[1] && LastRed == *values[2] &&
          LastNumber == result->Number);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::u16string text = ToText(data, size);
    CheckInteger(text);
    for (char16_t separator : {u'.', u','}) {
        SetDecimalSeparator(separator);
        CheckDecimal(text, separator);
    }
    SetDecimalSeparator(u'.');
    CheckNumberToRgb(text);
    CheckRgbToNumber(text);
    return 0;
}
