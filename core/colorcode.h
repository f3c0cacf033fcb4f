#pragma once

// A colour as source code and stylesheets write it.
//
// The window's results are the packed number's digits alone; what is pasted into a program is
// that number with the prefix of its language, and what is pasted into a stylesheet is the
// colour in CSS's RGB order. Going the other way, a colour copied from a stylesheet or a web
// page is read in the CSS forms that carry exactly one 8-bit value per channel.

#include "colorvalue.h"

#include <optional>
#include <string>
#include <string_view>

namespace tintalo {

// The three ready-to-paste texts of one colour number.
// Ex: FF0000FF -> "0xFF0000FF", "$FF0000FF", "#0000FF"; 80102030 -> ..., "#102030".
struct CodeTexts
{
    std::u16string CHex;      // "0x" and ColorToHexText: C, C++, Java, C#, Python, JavaScript
    std::u16string PascalHex; // "$" and ColorToHexText: Pascal
    std::u16string Css;       // "#RRGGBB": the alpha byte is dropped
};

CodeTexts ColorToCodeTexts(ColorValue value);

// Reads one CSS colour in the forms below, ignoring white space before and after it (a text
// copied from a page often ends in a line break). Hexadecimal digits in either case; "rgb" in
// any case. Returns the components 0 to 255, or nothing for any other text.
//   #RRGGBB               "#1E90FF" -> blue 255, green 144, red 30
//   #RGB (each digit doubled)  "#F80" -> blue 0, green 136, red 255
//   rgb(r, g, b)          "rgb(30, 144, 255)", "rgb(30,144,255)", "RGB( 30 ,144, 255 )"
// Each rgb() value is a decimal integer 0 to 255 of at most three digits, without sign; spaces
// and tabs may stand around each value. Not read: names ("red"), "#RRGGBBAA", "#RGBA",
// percentages, fractions, rgba(), space-separated values, anything before or after the colour.
std::optional<Components> ParseCssColorText(std::u16string_view text);

} // namespace tintalo
