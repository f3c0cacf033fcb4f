#pragma once

// The checks both fuzz targets run on a decimal text. Every failure aborts, which libFuzzer
// reports with the input that caused it.

#include "decimalreference.h"
#include "exception.h"
#include "numbertext.h"
#include "strtold_reference.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace tintalo::fuzz {

inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Check that first writes the text it failed on, code unit by code unit, to stderr.
inline void CheckOn(const std::u16string &text, bool condition, int line)
{
    if (condition)
        return;
    std::fprintf(stderr, "decimal_checks.h:%d failed on the text \"", line);
    for (char16_t c : text) {
        if (c >= 0x20 && c < 0x7F)
            std::fputc(static_cast<char>(c), stderr);
        else
            std::fprintf(stderr, "\\u%04X", static_cast<unsigned>(c));
    }
    std::fputs("\"\n", stderr);
    std::abort();
}

template <typename Parse>
auto Attempt(Parse parse, std::u16string *message = nullptr) -> std::optional<decltype(parse())>
{
    try {
        return parse();
    } catch (const ConversionError &e) {
        if (message)
            *message = e.Message;
        return std::nullopt;
    }
}

// ParseDecimalNumberText on the text, DecimalSeparator() being set to separator: the fast path
// agrees with the general one, stage 2 of stage 1 gives the public result, stage 1 gives
// strtold_l's bits where that is a reference, and an invalid text gets the whole text in its
// message.
inline void CheckDecimal(const std::u16string &text, char16_t separator)
{
    using detail::DecimalPath;
    std::u16string message;
    const auto fast = Attempt([&] { return ParseDecimalNumberText(text); }, &message);
    const auto general =
        Attempt([&] { return detail::ParseDecimalNumberTextVia(text, DecimalPath::General); });
    const auto value = Attempt([&] { return detail::ParseDecimalExtended(text); });
    const auto check = [&](bool condition, int line) {
        if (!condition) {
            std::fprintf(stderr, "fast %08X, general %08X, stage 1 %d %04X %016llX\n",
                         fast.value_or(0xDEADBEEF), general.value_or(0xDEADBEEF),
                         value ? value->Negative : -1, value ? value->BiasedExponent : 0xFFFF,
                         value ? static_cast<unsigned long long>(value->Significand) : 0ull);
        }
        CheckOn(text, condition, line);
    };

    check(fast.has_value() == general.has_value(), __LINE__);
    check(fast.has_value() == value.has_value(), __LINE__);
#ifdef TINTALO_HAVE_STRTOLD_REFERENCE
    detail::DecimalDigits digits;
    if (detail::ScanDecimal(text, separator, digits))
        check(reference::StrtoldExtended(digits) == value,
              __LINE__); // nothing for both on overflow
    else
        check(!value, __LINE__);
#else
    (void)separator;
#endif
    if (!fast) {
        check(message == u"'" + text + u"' は浮動小数点数ではありません", __LINE__);
        return;
    }
    check(*fast == *general, __LINE__);
    check(value->BiasedExponent < 32767, __LINE__);
    check((value->Significand >> 63 != 0) == (value->BiasedExponent != 0), __LINE__);
    check(detail::ExtendedToColor(*value) == *fast, __LINE__);
}

} // namespace tintalo::fuzz
