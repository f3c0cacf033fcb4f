#include "exactdecimal.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace tintalo::test {

namespace {

// A text read by the grammar of decimal numbers: value = (-1)^Negative × Digits × 10^Scale.
struct DecimalText
{
    bool Negative = false;
    std::string Digits;
    std::int64_t Scale = 0;
};

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

std::optional<DecimalText> ReadDecimalText(std::u16string_view text, char16_t separator)
{
    DecimalText result;
    std::size_t i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        result.Negative = text[i++] == u'-';
    const std::size_t mantissaStart = i;
    std::int64_t fractionDigits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        result.Digits.push_back(static_cast<char>(text[i]));
    if (i < text.size() && text[i] == separator) {
        for (++i; i < text.size() && IsDigit(text[i]); ++i, ++fractionDigits)
            result.Digits.push_back(static_cast<char>(text[i]));
    }
    if (i == mantissaStart)
        return std::nullopt;
    std::int64_t exponent = 0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
            negativeExponent = text[i++] == u'-';
        // Reading stops once the exponent reaches 500; a digit left over is not part of the
        // number.
        for (; i < text.size() && IsDigit(text[i]) && exponent < 500; ++i)
            exponent = exponent * 10 + (text[i] - u'0');
        if (negativeExponent)
            exponent = -exponent;
    }
    while (i < text.size() && text[i] == u' ')
        ++i;
    if (i != text.size())
        return std::nullopt;
    result.Scale = exponent - fractionDigits;
    return result;
}

// The powers of ten near 10^4932 come up again and again at the overflow edge.
const BigUInt &PowerOfTen(std::size_t exponent)
{
    static std::map<std::size_t, BigUInt> cache;
    auto [it, inserted] = cache.try_emplace(exponent, 1);
    if (inserted)
        it->second.MulPow10(exponent);
    return it->second;
}

bool RoundsToInfinity(const std::string &digits, std::int64_t scale)
{
    static const BigUInt threshold = OverflowThreshold();
    const BigUInt value = BigUInt::FromDigits(digits);
    if (scale >= 0)
        return Compare(value * PowerOfTen(static_cast<std::size_t>(scale)), threshold) >= 0;
    return Compare(value, threshold * PowerOfTen(static_cast<std::size_t>(-scale))) >= 0;
}

// The low 32 bits of trunc(round64(N / D)) under the signed 64-bit range rule, for
// N/D >= 1/10 (ExpectedColor settles smaller values itself: they truncate to 0).
ColorValue RoundTruncateLow32(const BigUInt &numerator, const BigUInt &denominator, bool negative)
{
    // The binade: 2^e <= N/D < 2^(e+1). The bit lengths leave two candidates.
    std::int64_t e = static_cast<std::int64_t>(numerator.BitLength()) -
                     static_cast<std::int64_t>(denominator.BitLength());
    {
        BigUInt n = numerator, d = denominator;
        if (e >= 0)
            d.ShiftLeft(static_cast<std::size_t>(e));
        else
            n.ShiftLeft(static_cast<std::size_t>(-e));
        if (Compare(n, d) < 0)
            --e;
    }
    // Scale so that the quotient is the 64-bit significand: A/B = N/D × 2^(63-e) in [2^63, 2^64).
    BigUInt a = numerator, b = denominator;
    if (63 - e >= 0)
        a.ShiftLeft(static_cast<std::size_t>(63 - e));
    else
        b.ShiftLeft(static_cast<std::size_t>(e - 63));
    std::uint64_t quotient = 0;
    BigUInt shifted = b;
    shifted.ShiftLeft(63);
    for (int bit = 63; bit >= 0; --bit) {
        if (Compare(a, shifted) >= 0) {
            a.Subtract(shifted);
            quotient |= std::uint64_t{1} << bit;
        }
        shifted.ShiftRight(1);
    }
    // a is now the remainder: round to nearest, ties to even.
    a.ShiftLeft(1);
    const int half = Compare(a, b);
    std::uint64_t significand = quotient;
    if (half > 0 || (half == 0 && (quotient & 1) != 0)) {
        if (++significand == 0) { // 2^64 × 2^(e-63) = 2^63 × 2^(e-62)
            significand = std::uint64_t{1} << 63;
            ++e;
        }
    }
    // The rounded value is significand × 2^(e-63); 2^63 and above is out of the int64 range, and
    // so is -2^63 in effect: both give 8000000000000000, whose low 32 bits are zero. Below 1 it
    // truncates to 0.
    if (e >= 63 || e < 0)
        return 0;
    const std::uint64_t magnitude = significand >> (63 - e);
    return static_cast<ColorValue>(negative ? 0 - magnitude : magnitude);
}

} // namespace

// The largest finite 80-bit value, (2 - 2^-63) × 2^16383 = (2^64 - 1) × 2^16320, about
// 1.18973149535723176502e4932.
BigUInt LargestFinite()
{
    BigUInt largest(~std::uint64_t{0});
    largest.ShiftLeft(16320);
    return largest;
}

// Halfway from the largest finite value to 2^16384: (2^65 - 1) × 2^16319, about
// 1.18973149535723176505e4932. Values from here on round to infinity (the largest value's
// significand is odd, so the tie goes up); values below it round to a finite value at most the
// largest, which stage 1 accepts.
BigUInt OverflowThreshold()
{
    BigUInt threshold(~std::uint64_t{0});
    threshold.ShiftLeft(1);
    threshold.MulAdd(1, 1);
    threshold.ShiftLeft(16319);
    return threshold;
}

// What ParseDecimalNumberText must give for the text; nothing for an invalid text.
std::optional<ColorValue> ExpectedColor(std::u16string_view text, char16_t separator)
{
    std::optional<DecimalText> read = ReadDecimalText(text, separator);
    if (!read)
        return std::nullopt;
    std::string digits = read->Digits;
    std::int64_t scale = read->Scale;
    digits.erase(0, digits.find_first_not_of('0'));
    if (digits.empty())
        return 0;
    while (digits.back() == '0') {
        digits.pop_back();
        ++scale;
    }
    // The value lies in [10^(count - 1 + scale), 10^(count + scale)).
    const std::int64_t count = static_cast<std::int64_t>(digits.size());
    const std::int64_t lowDecade = count - 1 + scale;
    if (lowDecade >= 4933)
        return std::nullopt;
    if (lowDecade == 4932 && RoundsToInfinity(digits, scale))
        return std::nullopt;
    if (lowDecade >= 19) // 10^19 > 2^63: out of the int64 range
        return 0;
    if (count + scale <= -1) // below 0.1, far from rounding up to 1
        return 0;
    BigUInt numerator = BigUInt::FromDigits(digits);
    BigUInt denominator(1);
    if (scale >= 0)
        numerator.MulPow10(static_cast<std::size_t>(scale));
    else
        denominator.MulPow10(static_cast<std::size_t>(-scale));
    return RoundTruncateLow32(numerator, denominator, read->Negative);
}

} // namespace tintalo::test
