#pragma once

#include "colorvalue.h"

#include <cstdint>
#include <string_view>

namespace tintalo {

bool IsHexNumberText(std::u16string_view text);
std::int32_t ParseIntegerText(std::u16string_view text);     // throws ConversionError
ColorValue ParseDecimalNumberText(std::u16string_view text); // throws ConversionError

char16_t DecimalSeparator();
void SetDecimalSeparator(char16_t separator);
// The one-character rule: the locale's decimal point when exactly one UTF-16 unit long, else '.'.
char16_t DecimalSeparatorFromLocale(std::u16string_view localeDecimalPoint);

} // namespace tintalo
