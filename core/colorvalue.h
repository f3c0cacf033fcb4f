#pragma once

#include <cstdint>
#include <string>

namespace tintalo {

// A 32-bit colour number in the ARGB layout (alpha 24-31, red 16-23, green 8-15, blue 0-7).
using ColorValue = std::uint32_t;

struct Components
{
    std::int32_t Blue = 0;
    std::int32_t Green = 0;
    std::int32_t Red = 0;
};

ColorValue ComponentsToColor(std::int32_t blue, std::int32_t green, std::int32_t red);
Components ColorToComponents(ColorValue value);
std::u16string ColorToHexText(ColorValue value);
std::u16string ColorToDecimalText(ColorValue value);
std::u16string ComponentToText(std::int32_t component);

} // namespace tintalo
