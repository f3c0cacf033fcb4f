#pragma once

#include "colorvalue.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tintalo {

struct RgbToNumberResult
{
    ColorValue Number = 0;
    std::u16string HexText;
    std::u16string DecimalText;
};

struct NumberToRgbResult
{
    ColorValue Number = 0;
    std::u16string DecimalText;
    std::int32_t Blue = 0;
    std::int32_t Green = 0;
    std::int32_t Red = 0;
    std::u16string BlueText;
    std::u16string GreenText;
    std::u16string RedText;
    std::u16string HexText;
};

RgbToNumberResult RgbToNumber(std::u16string_view blueText, std::u16string_view greenText,
                              std::u16string_view redText); // throws ConversionError
NumberToRgbResult NumberToRgb(std::u16string_view numberText); // throws ConversionError

// The conversion state, written by the commands and read by nothing else (tests read it).
extern std::int32_t LastBlue;
extern std::int32_t LastGreen;
extern std::int32_t LastRed;
extern ColorValue LastNumber;

} // namespace tintalo
