#pragma once

// The general conversion of ParseDecimalNumberText, which the tests and the fuzz targets hold the
// program's shortcut to: its two stages apart, and a way to choose either conversion. The two share
// nothing but the syntax check: the program's (core/numbertext.cpp) goes from the digits straight
// to the colour and never forms the rounded value; this one (decimaltoextended.cpp) forms stage 1's
// rounded value exactly with big integers, and stage 2 then truncates its bits. Both use integers
// only, so they give the same bits on every platform, whatever its long double is. Uses the core
// only.

#include "colorvalue.h"
#include "numbertext_p.h"

#include <cstdint>
#include <string_view>

namespace tintalo::detail {

enum class DecimalPath {
    Fastest, // what ParseDecimalNumberText uses past its shortcut: the colour from the digits
    General, // stage 1 as an ExtendedValue, then stage 2 on its bits
};

// A value of the 80-bit extended format, field by field: value = Significand * 2^(e - 63) with
// e = BiasedExponent - 16383 for 1..32766; 0 stands for zero and the subnormals, whose value is
// Significand * 2^-16445. The leading bit is explicit: set exactly for the normal values.
// Stage 1 never yields infinity or NaN (BiasedExponent 32767): they are invalid texts.
struct ExtendedValue
{
    bool Negative = false;
    std::uint16_t BiasedExponent = 0;
    std::uint64_t Significand = 0;

    friend bool operator==(const ExtendedValue &, const ExtendedValue &) = default;
};

// Stage 1 exactly: the digits' value rounded to the 80-bit format, nearest, ties to even, with
// its subnormals. False when the rounded value overflows (the text is then invalid).
bool DecimalToExtended(const DecimalDigits &digits, ExtendedValue &value);

// Stage 1 alone: the text's rounded value (sign included, so "-0" gives a negative zero).
// Same syntax, same ConversionError as ParseDecimalNumberText.
ExtendedValue ParseDecimalExtended(std::u16string_view text);

// Stage 2 alone: truncation to a signed 64-bit integer (out of range: 8000000000000000), then
// the low 32 bits.
ColorValue ExtendedToColor(ExtendedValue value);

// ParseDecimalNumberText with the path chosen.
ColorValue ParseDecimalNumberTextVia(std::u16string_view text, DecimalPath path);

} // namespace tintalo::detail
