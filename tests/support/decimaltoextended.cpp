// Stage 1 of ParseDecimalNumberText done the plain way: the decimal value as a fraction of two
// big integers, divided out to a 64-bit significand and rounded.

#include "biguint.h"
#include "decimalreference.h"
#include "numbertext.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tintalo::detail {

namespace {

using test::BigUInt;

// The 80-bit format: value = significand * 2^(e - 63), e = biased exponent - 16383, e from
// -16382 to 16383; below that the subnormals share the unit of the lowest binade,
// 2^(-16382 - 63) = 2^-16445.
constexpr int kExponentBias = 16383;
constexpr int kLowestUnitExponent = -16445;
constexpr int kLargestBiasedExponent = 32766; // 32767 is infinity

// How many significant digits can matter. Rounding to nearest only asks on which side of each
// midpoint between two neighbouring values the text lies. A midpoint is (2m + 1) * 2^(u - 1)
// with m < 2^64 and u >= -16445; below 1 that is (2m + 1) * 5^(1 - u) / 10^(1 - u), whose
// significant digits are those of (2m + 1) * 5^(1 - u) < 2^65 * 5^16446: at most 11515 of them
// (above 1 a midpoint is an integer below 2^16384, 4933 digits). Cut a longer text after 11515
// digits to T; when anything non-zero was cut, the value lies strictly between T and T plus one
// unit of its last digit, and so does T with a digit 1 appended; no midpoint has a digit that
// fine, so none lies in that gap, and both round alike.
constexpr std::size_t kDecidingDigits = 11515;

// floor(numerator / denominator) for a quotient below 2^64; the numerator becomes the
// remainder. Long division in base 2^32 (Knuth's algorithm D): the divisor is shifted until its
// top bit is set, so that each estimated quotient digit is at most 2 too large, and the two-limb
// test below brings it to at most 1 too large, which the add-back corrects.
std::uint64_t DivideSmallQuotient(BigUInt &numerator, const BigUInt &denominator)
{
    if (Compare(numerator, denominator) < 0)
        return 0;
    const std::vector<std::uint32_t> &d = denominator.Limbs();
    const std::size_t n = d.size();
    std::vector<std::uint32_t> &u = numerator.Limbs();
    if (n == 1) {
        std::uint64_t remainder = 0;
        std::uint64_t quotient = 0;
        for (std::size_t i = u.size(); i-- > 0;) {
            const std::uint64_t current = remainder << 32 | u[i];
            quotient = quotient << 32 | current / d[0];
            remainder = current % d[0];
        }
        numerator = BigUInt(static_cast<std::uint32_t>(remainder));
        return quotient;
    }

    const int shift = std::countl_zero(d.back());
    BigUInt shiftedDivisor = denominator;
    shiftedDivisor.ShiftLeft(static_cast<std::size_t>(shift));
    const std::vector<std::uint32_t> &v = shiftedDivisor.Limbs();
    numerator.ShiftLeft(static_cast<std::size_t>(shift));
    u.push_back(0); // so that the top n + 1 limbs start below the divisor
    // The quotient has m digits in base 2^32; below 2^64 means that at most two are non-zero.
    const std::size_t m = u.size() - n;

    constexpr std::uint64_t kBase = std::uint64_t{1} << 32;
    std::uint64_t quotient = 0;
    for (std::size_t j = m; j-- > 0;) {
        const std::uint64_t top = std::uint64_t{u[j + n]} << 32 | u[j + n - 1];
        std::uint64_t estimate = top / v[n - 1];
        std::uint64_t rest = top % v[n - 1];
        // u[j + n] <= v[n - 1], so the estimate is below 2^32 + 2 and the product below fits.
        while (estimate >= kBase || estimate * v[n - 2] > (rest << 32 | u[j + n - 2])) {
            --estimate;
            rest += v[n - 1];
            if (rest >= kBase)
                break;
        }
        std::uint64_t carry = 0;
        std::uint32_t borrow = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t product = estimate * v[i] + carry;
            carry = product >> 32;
            const std::uint64_t take = (product & 0xFFFFFFFFu) + borrow;
            borrow = u[i + j] < take ? 1 : 0;
            u[i + j] = static_cast<std::uint32_t>(u[i + j] - take);
        }
        const std::uint64_t take = carry + borrow;
        const bool negative = u[j + n] < take;
        u[j + n] = static_cast<std::uint32_t>(u[j + n] - take);
        if (negative) { // one too large: add the divisor back
            --estimate;
            std::uint64_t sum = 0;
            for (std::size_t i = 0; i < n; ++i) {
                sum = std::uint64_t{u[i + j]} + v[i] + (sum >> 32);
                u[i + j] = static_cast<std::uint32_t>(sum);
            }
            u[j + n] = static_cast<std::uint32_t>(u[j + n] + (sum >> 32));
        }
        quotient = quotient << 32 | estimate;
    }
    numerator.Trim();
    numerator.ShiftRight(static_cast<std::size_t>(shift));
    return quotient;
}

} // namespace

bool DecimalToExtended(const DecimalDigits &digits, ExtendedValue &value)
{
    value = ExtendedValue{digits.Negative, 0, 0};

    // The significant digits, at most kDecidingDigits of them, plus a 1 for a non-zero rest.
    std::string significant;
    std::int64_t position = 0; // of the first significant digit among all the mantissa digits
    bool cutNonZero = false;
    for (std::u16string_view part : {digits.IntegerDigits, digits.FractionDigits}) {
        for (char16_t c : part) {
            if (significant.empty() && c == u'0')
                ++position;
            else if (significant.size() < kDecidingDigits)
                significant += static_cast<char>(c);
            else if (c != u'0')
                cutNonZero = true;
        }
    }
    if (significant.empty())
        return true; // zero
    // The value lies in [10^(magnitude - 1), 10^magnitude).
    const std::int64_t magnitude =
        static_cast<std::int64_t>(digits.IntegerDigits.size()) + digits.Exponent - position;
    // 10^4933 is above the largest finite value, about 1.19e4932; 10^-4951 is below half the
    // smallest subnormal, 2^-16446 ~ 1.82e-4951, so a value below it rounds to zero. Between
    // the two the division below decides.
    if (magnitude > 4933)
        return false;
    if (magnitude <= -4951)
        return true;
    if (cutNonZero)
        significant += '1';
    while (significant.back() == '0')
        significant.pop_back();
    // value = integer * 10^scale
    const std::int64_t scale = magnitude - static_cast<std::int64_t>(significant.size());

    BigUInt numerator = BigUInt::FromDigits(significant);
    // value = numerator / denominator * 2^scale, as 10^scale = 5^scale * 2^scale.
    // The scales stay below 2^15 either way, as MulPow5 needs: at most 4933 up, and at least
    // -4950 - 11516 down (the lowest magnitude kept, less the digits).
    BigUInt denominator(1);
    if (scale >= 0)
        numerator.MulPow5(scale);
    else
        denominator.MulPow5(-scale);

    // 2^(bits - 1) / 2^bitsD < numerator / denominator < 2^bits / 2^(bitsD - 1), so the value
    // lies in [2^(top - 1), 2^(top + 1)) with top as below. With the unit 2^(top - 63) the
    // quotient is below 2^64 and at least 2^62; one more bit is taken if it is below 2^63.
    const std::int64_t top = static_cast<std::int64_t>(numerator.BitLength()) -
                             static_cast<std::int64_t>(denominator.BitLength()) + scale;
    std::int64_t unit = std::max<std::int64_t>(top - 63, kLowestUnitExponent);
    // numerator / denominator * 2^(scale - unit) is the value in units.
    if (scale - unit >= 0)
        numerator.ShiftLeft(static_cast<std::size_t>(scale - unit));
    else
        denominator.ShiftLeft(static_cast<std::size_t>(unit - scale));
    std::uint64_t significand = DivideSmallQuotient(numerator, denominator);
    if (significand >> 63 == 0 && unit > kLowestUnitExponent) {
        numerator.ShiftLeft(1);
        const bool bit = Compare(numerator, denominator) >= 0;
        if (bit)
            numerator.Subtract(denominator);
        significand = significand << 1 | (bit ? 1 : 0);
        --unit;
    }

    // The remainder against half the denominator: nearest, ties to the even significand.
    numerator.ShiftLeft(1);
    const int half = Compare(numerator, denominator);
    if (half > 0 || (half == 0 && (significand & 1) != 0)) {
        ++significand;
        if (significand == 0) { // carried out of 64 bits: 2^64 units is 2^63 of the next one
            significand = std::uint64_t{1} << 63;
            ++unit;
        }
    }
    if (significand == 0)
        return true;
    // A set leading bit makes a normal value whose exponent is unit + 63; the subnormals (and a
    // value rounded up to the lowest normal one, which gains the bit) have the lowest unit.
    if (significand >> 63 == 0) {
        value.Significand = significand;
        return true;
    }
    const std::int64_t biased = unit + 63 + kExponentBias;
    if (biased > kLargestBiasedExponent)
        return false;
    value.BiasedExponent = static_cast<std::uint16_t>(biased);
    value.Significand = significand;
    return true;
}

} // namespace tintalo::detail

namespace tintalo::detail {

ExtendedValue ParseDecimalExtended(std::u16string_view text)
{
    DecimalDigits digits;
    ExtendedValue value;
    if (!ScanDecimal(text, DecimalSeparator(), digits) || !DecimalToExtended(digits, value))
        ThrowNotDecimal(text);
    return value;
}

ColorValue ExtendedToColor(ExtendedValue value)
{
    // value = significand * 2^(e - 63). Below 1 in magnitude (zero and subnormals included) it
    // truncates to 0. From 2^63 up the truncated value is out of range, or exactly -2^63; both
    // give 8000000000000000, whose low 32 bits are 0.
    if (value.BiasedExponent == 0)
        return 0;
    const int exponent = value.BiasedExponent - 16383;
    if (exponent < 0 || exponent >= 63)
        return 0;
    return WholeToColor(value.Negative, value.Significand >> (63 - exponent));
}

ColorValue ParseDecimalNumberTextVia(std::u16string_view text, DecimalPath path)
{
    if (path == DecimalPath::Fastest)
        return ParseDecimalNumberTextInFull(text);
    return ExtendedToColor(ParseDecimalExtended(text));
}

} // namespace tintalo::detail
