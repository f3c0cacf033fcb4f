#include "colorvalue.h"

namespace tintalo {

namespace {

// Writes the decimal digits of value backwards, ending at end; returns the first digit.
char16_t *WriteDecimalDigits(char16_t *end, std::uint32_t value)
{
    do {
        *--end = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    return end;
}

} // namespace

ColorValue ComponentsToColor(std::int32_t blue, std::int32_t green, std::int32_t red)
{
    // Converting to unsigned first keeps the two's complement bits of a negative component.
    return 0xFF000000u | (static_cast<std::uint32_t>(red) & 0xFFu) << 16 |
           (static_cast<std::uint32_t>(green) & 0xFFu) << 8 |
           (static_cast<std::uint32_t>(blue) & 0xFFu);
}

Components ColorToComponents(ColorValue value)
{
    return Components{static_cast<std::int32_t>(value & 0xFFu),
                      static_cast<std::int32_t>((value & 0xFF00u) >> 8),
                      static_cast<std::int32_t>((value & 0xFF0000u) >> 16)};
}

std::u16string ColorToHexText(ColorValue value)
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string text(8, u'0');
    for (int i = 7; i >= 0; --i) {
        text[static_cast<std::size_t>(i)] = kDigits[value & 0xFu];
        value >>= 4;
    }
    return text;
}

std::u16string ColorToDecimalText(ColorValue value)
{
    char16_t buffer[10]; // 4294967295 has 10 digits
    char16_t *const end = buffer + 10;
    char16_t *begin = WriteDecimalDigits(end, value);
    return std::u16string(begin, end);
}

std::u16string ComponentToText(std::int32_t component)
{
    char16_t buffer[11]; // "-2147483648"
    char16_t *const end = buffer + 11;
    // The magnitude is taken in unsigned arithmetic so that INT32_MIN does not overflow.
    const std::uint32_t magnitude = component < 0 ? 0u - static_cast<std::uint32_t>(component)
                                                  : static_cast<std::uint32_t>(component);
    char16_t *begin = WriteDecimalDigits(end, magnitude);
    if (component < 0)
        *--begin = u'-';
    return std::u16string(begin, end);
}

} // namespace tintalo
