#pragma once

// Inside view of ParseDecimalNumberText for the test-support library, which builds the general
// conversion that the program's shortcut is checked against on the same syntax check and the
// same error. Not part of the program's interface.

#include "colorvalue.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace tintalo::detail {

// A text that passed the syntax check: value = (-1)^Negative * 0.(IntegerDigits FractionDigits)
// * 10^(IntegerDigits.size() + Exponent). The digit views point into the parsed text.
struct DecimalDigits
{
    bool Negative = false;
    std::u16string_view IntegerDigits;
    std::u16string_view FractionDigits;
    std::int64_t Exponent = 0; // as read: -4999..4999
    // IntegerDigits and FractionDigits read as one integer, when there are at most 19 of them
    // (10^19 - 1 < 2^64); otherwise meaningless.
    std::uint64_t Mantissa = 0;
};

// The syntax check of ParseDecimalNumberText; false for an invalid text.
bool ScanDecimal(std::u16string_view text, char16_t separator, DecimalDigits &digits);

// ParseDecimalNumberText without its shortcut for bare whole numbers: the syntax check, then
// the colour straight from the digits, for every text.
ColorValue ParseDecimalNumberTextInFull(std::u16string_view text);

// Stage 2 for an exact integer magnitude: 0 from 2^63 up, else the low 32 bits, negated when
// `negative`.
ColorValue WholeToColor(bool negative, std::uint64_t magnitude);

// The ConversionError of an invalid decimal text.
[[noreturn]] void ThrowNotDecimal(std::u16string_view text);

inline constexpr std::array<unsigned char, 128> kHexDigitValues = [] {
    std::array<unsigned char, 128> table{};
    table.fill(16);
    for (unsigned i = 0; i < 10; ++i)
        table[u'0' + i] = static_cast<unsigned char>(i);
    for (unsigned i = 0; i < 6; ++i) {
        table[u'A' + i] = static_cast<unsigned char>(10 + i);
        table[u'a' + i] = static_cast<unsigned char>(10 + i);
    }
    return table;
}();

// 16 for anything but a hexadecimal digit; full-width forms are not digits.
inline unsigned HexDigitValue(char16_t c)
{
    return c < 128 ? kHexDigitValues[c] : 16u;
}

} // namespace tintalo::detail
