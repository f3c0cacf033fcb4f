#pragma once

// The C library's strtold_l as an outside reference for stage 1 of ParseDecimalNumberText,
// where it is one: glibc, whose strtold is correctly rounded at any length, on x86, where
// long double is the 80-bit extended format itself. Elsewhere (64-bit ARM: binary128; 32-bit
// ARM, MSVC: long double = double) TINTALO_HAVE_STRTOLD_REFERENCE stays undefined and the
// checks that need it are left out. The program never uses it.

#if defined(__GLIBC__) && (defined(__x86_64__) || defined(__i386__))
#define TINTALO_HAVE_STRTOLD_REFERENCE 1

#include "decimalreference.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <optional>
#include <string>

static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384, "x87 80-bit long double expected");

namespace tintalo::reference {

// The fields of an x87 long double: 64-bit significand, then sign and biased exponent.
inline detail::ExtendedValue ExtendedOf(long double value)
{
    detail::ExtendedValue fields;
    std::uint16_t signAndExponent = 0;
    std::memcpy(&fields.Significand, &value, sizeof fields.Significand);
    std::memcpy(&signAndExponent,
                reinterpret_cast<const char *>(&value) + sizeof fields.Significand,
                sizeof signAndExponent);
    fields.Negative = (signAndExponent & 0x8000u) != 0;
    fields.BiasedExponent = static_cast<std::uint16_t>(signAndExponent & 0x7FFFu);
    return fields;
}

// Stage 1 of scanned digits by strtold_l in the "C" locale; nothing when it overflows. The
// syntax stays ours: strtold_l only sees the digits and the scale worked out from them.
inline std::optional<detail::ExtendedValue> StrtoldExtended(const detail::DecimalDigits &digits)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    std::string text = digits.Negative ? "-0" : "0";
    for (std::u16string_view part : {digits.IntegerDigits, digits.FractionDigits})
        for (char16_t c : part)
            text += static_cast<char>(c);
    text += 'e';
    char buffer[24];
    const std::int64_t scale =
        digits.Exponent - static_cast<std::int64_t>(digits.FractionDigits.size());
    text.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, scale).ptr);
    const long double value = strtold_l(text.c_str(), nullptr, cLocale);
    if (std::isinf(value))
        return std::nullopt;
    return ExtendedOf(value);
}

} // namespace tintalo::reference

#endif
