#pragma once

// The colour value and its text forms.
//
// Everything in core/ is built from three small modules: this one (the packed colour value,
// its split into components and the texts the window shows), numbertext.h (the two parsers
// for typed numbers, which raise ConversionError from exception.h), and commands.h (the two
// conversions the window's buttons run, made only from the operations of the first two).
// None of them touches a window; the only process-wide values are the decimal separator
// (numbertext.h) and the conversion state (commands.h). No Qt here: the core is plain C++.

#include <cstdint>
#include <string>

namespace tintalo {

// A 32-bit colour number in the ARGB layout: alpha in bits 24-31 (FF = opaque), red 16-23,
// green 8-15, blue 0-7. A signed 32-bit integer holding the same bits is the same colour
// (two's complement): -1 is FFFFFFFF. Every text form and every split reads it as unsigned.
using ColorValue = std::uint32_t;

// One colour split into its channels; as the result of a split each is 0 to 255.
struct Components
{
    std::int32_t Blue = 0;
    std::int32_t Green = 0;
    std::int32_t Red = 0;
};

// Packs three components into an opaque colour: FF in the alpha byte and the low 8 bits of
// each component in its channel. No range check: each component counts modulo 256.
// Ex: (255, 0, 0) -> FF0000FF; (-1, 256, 300) -> FF2C00FF.
ColorValue ComponentsToColor(std::int32_t blue, std::int32_t green, std::int32_t red);

// Splits a colour into blue, green and red, each 0 to 255; the alpha byte is dropped.
// Ex: 7F123456 -> blue 0x56, green 0x34, red 0x12; 80000000 -> 0, 0, 0.
Components ColorToComponents(ColorValue value);

// Exactly 8 hexadecimal digits, capital A-F, leading zeros, no prefix or sign.
// Ex: 0x12AB -> "000012AB"; 0xFFFFFFFF -> "FFFFFFFF".
std::u16string ColorToHexText(ColorValue value);

// The value as an unsigned decimal number ("%u"): digits only, no leading zeros.
// Ex: 0 -> "0"; 0xFF0000FF -> "4278190335"; 0xFFFFFFFF -> "4294967295".
std::u16string ColorToDecimalText(ColorValue value);

// A signed decimal integer ("%i"): "-" before a negative value, never "+", no leading zeros.
// Ex: 255 -> "255"; -5 -> "-5"; INT32_MIN -> "-2147483648".
std::u16string ComponentToText(std::int32_t component);

} // namespace tintalo
