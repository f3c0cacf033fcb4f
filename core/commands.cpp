/*
 * Carries out the window's two conversions: every input text is parsed before any result field is
 * set, then the packed colour is split or formatted into the record, and the module-level Last
 * values are written along the way.
 */
#include "commands.h"

#include "numbertext.h"

namespace tintalo {

std::int32_t LastBlue = 0;
std::int32_t LastGreen = 0;
std::int32_t LastRed = 0;
ColorValue LastNumber = 0;

RgbToNumberResult RgbToNumber(std::u16string_view blueText, std::u16string_view greenText,
                              std::u16string_view redText)
{
    LastBlue = ParseIntegerText(blueText);
    LastGreen = ParseIntegerText(greenText);
    LastRed = ParseIntegerText(redText);

    RgbToNumberResult result;
    result.Number = ComponentsToColor(LastBlue, LastGreen, LastRed);
    LastNumber = result.Number;
    result.HexText = ColorToHexText(result.Number);
    result.DecimalText = ColorToDecimalText(result.Number);
    return result;
}

NumberToRgbResult NumberToRgb(std::u16string_view numberText)
{
    NumberToRgbResult result;
    // ParseIntegerText returns the typed bits as a signed value; the cast gives the same 32 bits
    // back unsigned, so "0xFFFFFFFF" comes back as -1 and becomes FFFFFFFF here.
    if (IsHexNumberText(numberText)) {
        result.Number = static_cast<ColorValue>(ParseIntegerText(numberText));
        result.DecimalText = ColorToDecimalText(result.Number);
    } else {
        result.Number = ParseDecimalNumberText(numberText);
    }
    LastNumber = result.Number;

    // Each component is one byte of Number, so it lies in 0 to 255 and its text never carries a
    // sign.
    const Components components = ColorToComponents(result.Number);
    result.Blue = components.Blue;
    LastBlue = result.Blue;
    result.BlueText = ComponentToText(result.Blue);
    result.Green = components.Green;
    LastGreen = result.Green;
    result.GreenText = ComponentToText(result.Green);
    result.Red = components.Red;
    LastRed = result.Red;
    result.RedText = ComponentToText(result.Red);
    result.HexText = ColorToHexText(result.Number);
    return result;
}

} // namespace tintalo
