#pragma once

// The tests' exact checker of ParseDecimalNumberText, written apart from the parser with big
// integers only: the text's value as a fraction N/D, rounded to a 64-bit significand (nearest,
// ties to even), truncated toward zero, the signed 64-bit range rule, the low 32 bits. No
// floating point is used, so it cannot share a rounding fault with the parser, and its rounding
// is its own, not the reference conversion's.

#include "biguint.h"
#include "colorvalue.h"

#include <optional>
#include <string_view>

namespace tintalo::test {

// The largest finite 80-bit value, (2 - 2^-63) * 2^16383 = (2^64 - 1) * 2^16320.
BigUInt LargestFinite();

// Halfway from the largest finite value to 2^16384, (2^65 - 1) * 2^16319: texts from here on
// are invalid.
BigUInt OverflowThreshold();

// What ParseDecimalNumberText must give for the text with `separator` as the decimal separator;
// nothing for an invalid text.
std::optional<ColorValue> ExpectedColor(std::u16string_view text, char16_t separator);

} // namespace tintalo::test
