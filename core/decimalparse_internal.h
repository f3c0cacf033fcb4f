#pragma once

// Inside view of ParseDecimalNumberText for tests, the fuzz target and benchmarks: its two
// stages apart, and a way to force the general conversion so the fast one can be checked
// against it. Not part of the program's interface.

#include "colorvalue.h"

#include <string_view>

namespace tintalo::detail {

enum class DecimalPath {
    Fastest, // what ParseDecimalNumberText uses: exact integer and one-operation shortcuts
    General, // always the correctly rounded general conversion
};

// Stage 1 alone: the text's value rounded to the 80-bit extended format (sign included, so
// "-0" gives -0.0L). Same syntax, same ConversionError as ParseDecimalNumberText.
long double ParseDecimalExtended(std::u16string_view text, DecimalPath path);

// Stage 2 alone: truncation to a signed 64-bit integer (out of range: 8000000000000000), then
// the low 32 bits. Takes any finite value.
ColorValue ExtendedToColor(long double value);

// ParseDecimalNumberText with the path chosen.
ColorValue ParseDecimalNumberTextVia(std::u16string_view text, DecimalPath path);

} // namespace tintalo::detail
