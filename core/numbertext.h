#pragma once

// Parsing of typed numbers.
//
// Two parsers turn the text of an edit box into a number or raise ConversionError; neither
// returns a partial or default value. ParseIntegerText reads signed 32-bit integers in decimal
// or hexadecimal; ParseDecimalNumberText reads a decimal number with fraction and exponent,
// rounds it to the 80-bit extended format (stage 1) and truncates that to a 64-bit integer
// whose low 32 bits are the colour (stage 2). IsHexNumberText picks between them. Texts are
// UTF-16 and compared code unit by code unit: no width or case folding, full-width digits are
// not digits, and a blank is U+0020 only (tab, U+00A0 and U+3000 are not blanks). Results
// depend on nothing but the text and DecimalSeparator(): not on the C locale, the platform's
// long double or the caller's floating-point modes, as the parsers use integer arithmetic only.

#include "colorvalue.h"

#include <cstdint>
#include <string_view>

namespace tintalo {

// True when "0x" occurs anywhere in the text, else when "0X" does; false otherwise (also for
// the empty text). Only chooses a parser; it says nothing about validity.
// Ex: "0xFF" -> true; "12 0x" -> true; "10x5" -> true; "$FF" -> false; "xFF" -> false.
bool IsHexNumberText(std::u16string_view text);

// Reads a signed 32-bit integer. Accepted, and nothing else:
//   blanks*  [+|-]  ( digits | ("$"|"x"|"X"|"0x"|"0X") hexdigits )  end-of-text
// Decimal: any number of leading zeros; the signed value must lie in INT32_MIN..INT32_MAX.
// Hexadecimal: any number of leading zeros, then at most 8 digits (A-F in either case); the 32
// bits are the value, so 80000000..FFFFFFFF are negative, and "-" then negates the 32 bits in
// two's complement without a range check.
// Ex: "255" -> 255; "  +007" -> 7; "-2147483648" -> INT32_MIN; "0x1234" -> 4660;
//     "$ff" -> 255; "XfF" -> 255; "0xFFFFFFFF" -> -1; "0x00000000FFFFFFFF" -> -1;
//     "-0xFFFFFFFF" -> 1; "-0x80000000" -> INT32_MIN.
// Invalid: "", "   ", "255 " (nothing may follow), "- 1", "+-1", "\t1", "1.0", "1e3",
//     "2147483648", "0x100000000", "0x", "$", "00x10", "0x0x5", full-width digits.
// Error: ConversionError with Message u"''" + text + u"'' は整数ではありません", the whole text
// inserted literally ("%s" or NUL in it stays as typed).
std::int32_t ParseIntegerText(std::u16string_view text);

// Reads a decimal number and gives the low 32 bits of its truncated value. Accepted:
//   blanks*  [+|-]  digits* [SEP digits*]  [("E"|"e") [+|-] expdigits]  blanks*  end-of-text
// where SEP is DecimalSeparator() and the mantissa (digits with SEP) must not be empty; "."
// alone is 0, "5." and ".5" are valid, and "1e", "1e+", "1e-" are 1. Exponent digits are read
// while the exponent read so far is below 500; a digit after that is not part of the number,
// so "1e0500" is read whole but "1e5000" is invalid. No thousands separators, no second SEP, no
// "$"/"0x", no INF or NAN.
// Stage 1: the value rounded to the 80-bit extended format (64-bit significand), to nearest
// with ties to even. This holds exactly for every text, of any length (not only for mantissas
// below 2^64 and decimal scales within +-27, where it is required). A text whose rounded value overflows the format,
// i.e. is beyond (2 - 2^-63) * 2^16383 ~ 1.19e4932 by half a unit in the last place or more,
// is invalid; a value too small for the format becomes 0 or subnormal without error.
// Stage 2: truncation toward zero to a signed 64-bit integer; a value outside
// -2^63..2^63-1 gives 8000000000000000, whose low 32 bits are 0; the result is the low 32 bits.
// Ex: "4278190335" -> 0xFF0000FF; "-1" -> 0xFFFFFFFF; "4294967296" -> 0; "255.9" -> 0xFF;
//     "2.55e2" -> 0xFF; "25500e-2" -> 0xFF; "1e10" -> 0x540BE400; "  12  " -> 0xC;
//     "4294967295.9999999" -> 0xFFFFFFFF; "9223372036854775808" -> 0; "1e4932" -> 0.
// Invalid: "", " ", "+", "e5", "1.5.2", "1 000", "- 5", "$10", "0x10", "INF", "1e4933",
//     "1e5000"; with SEP ".", also "1,5".
// Error: ConversionError with Message u"'" + text + u"' は浮動小数点数ではありません".
ColorValue ParseDecimalNumberText(std::u16string_view text);

// The process-wide decimal separator that ParseDecimalNumberText reads; '.' until set. The
// program sets it once at start-up from the user's locale; tests may set it at will. Not
// synchronised: set it before parsing starts, on the thread that parses.
char16_t DecimalSeparator();
void SetDecimalSeparator(char16_t separator);

// The locale's decimal point when it is exactly one UTF-16 code unit long, else '.'.
// Ex: u"," -> u','; u"." -> u'.'; u"" -> u'.'; u".." -> u'.'.
char16_t DecimalSeparatorFromLocale(std::u16string_view localeDecimalPoint);

} // namespace tintalo
