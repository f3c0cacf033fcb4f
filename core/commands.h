#pragma once

// The two conversions that the window's buttons run.
//
// Each command parses every text it is given first (numbertext.h), and only then builds its
// result record from the colour-value operations (colorvalue.h); a text that does not parse
// leaves the command with ConversionError before any result exists, so the window, which
// writes its labels from the record, changes nothing. The records are plain values owned by
// the caller. The conversion state below is kept at module level for the life of the process;
// the commands write it as they go and nothing reads it back, so it never alters a result.

#include "colorvalue.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tintalo {

struct RgbToNumberResult
{
    ColorValue Number = 0;      // the packed colour; alpha always FF
    std::u16string HexText;     // ColorToHexText(Number)
    std::u16string DecimalText; // ColorToDecimalText(Number)
};

struct NumberToRgbResult
{
    ColorValue Number = 0;      // the typed number's 32 bits, alpha byte as typed
    std::u16string DecimalText; // ColorToDecimalText(Number) for hexadecimal input, else empty
    std::int32_t Blue = 0;      // bits 0-7 of Number
    std::int32_t Green = 0;     // bits 8-15
    std::int32_t Red = 0;       // bits 16-23
    std::u16string BlueText;    // ComponentToText(Blue)
    std::u16string GreenText;
    std::u16string RedText;
    std::u16string HexText; // ColorToHexText(Number)
};

// Parses the blue, green and red texts with ParseIntegerText, strictly in that order (the
// first bad text decides the error; later texts are not parsed), and packs their low 8 bits
// with alpha FF. Out-of-range components are reduced, not rejected.
// Ex: ("255", "0", "0") -> FF0000FF, "FF0000FF", "4278190335";
//     ("-1", "256", "300") -> FF2C00FF; ("0xFF", "0", "0") -> FF0000FF.
// Error: the ConversionError of the first text that fails. LastBlue and LastGreen are stored
// as each parse succeeds, so a failure on green or red has already stored blue (and green);
// LastNumber only changes when all three parse.
RgbToNumberResult RgbToNumber(std::u16string_view blueText, std::u16string_view greenText,
                              std::u16string_view redText);

// Parses one number text: with ParseIntegerText when IsHexNumberText holds for it ("0x" or "0X"
// anywhere; the whole text goes to the parser), else with ParseDecimalNumberText; then splits
// it. Only the hexadecimal path fills DecimalText. The alpha byte is kept in Number.
// Ex: "0xFF102030" -> Number FF102030, DecimalText "4279246896", Blue 48, Green 32, Red 16;
//     "255" -> Number 000000FF, DecimalText "", HexText "000000FF";
//     "-0x10" -> FFFFFFF0; "1e3" -> 000003E8; "4294967296" -> 00000000.
// Error: the parser's ConversionError ("10x5" gets the integer message, "$FF" the decimal one);
// the conversion state is left as it was.
NumberToRgbResult NumberToRgb(std::u16string_view numberText);

// The conversion state, all 0 at start. RgbToNumber stores the parsed integers whole (not
// reduced to 8 bits) and Number; NumberToRgb stores Number, then Blue, Green and Red.
extern std::int32_t LastBlue;
extern std::int32_t LastGreen;
extern std::int32_t LastRed;
extern ColorValue LastNumber;

} // namespace tintalo
