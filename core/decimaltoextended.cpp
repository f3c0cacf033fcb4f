// Stage 1 of ParseDecimalNumberText done the plain way: the decimal value as a fraction of two
// big integers, divided out to a 64-bit significand and rounded. The program itself takes the
// shortcut in numbertext.cpp, which never forms this value; this is the general conversion that
// the tests, the fuzz target and the benchmark hold the shortcut to.

#include "decimalparse_internal.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tintalo::detail {

namespace {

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

// A non-negative integer of any size in 32-bit limbs, least significant first, no high zero
// limbs. Only what the conversion needs; the products stay below 2^64, so any platform's
// 64-bit arithmetic does.
class BigUInt
{
public:
    explicit BigUInt(std::uint32_t value = 0)
    {
        if (value != 0)
            m_limbs.push_back(value);
    }

    bool IsZero() const { return m_limbs.empty(); }

    void MulAdd(std::uint32_t factor, std::uint32_t addend)
    {
        std::uint64_t carry = addend;
        for (std::uint32_t &limb : m_limbs) {
            const std::uint64_t product = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0)
            m_limbs.push_back(static_cast<std::uint32_t>(carry));
    }

    // Times 5^exponent, for 0 <= exponent < 2^15.
    void MulPow5(std::int64_t exponent);

    friend BigUInt operator*(const BigUInt &a, const BigUInt &b)
    {
        BigUInt product;
        if (a.IsZero() || b.IsZero())
            return product;
        product.m_limbs.assign(a.m_limbs.size() + b.m_limbs.size(), 0);
        for (std::size_t i = 0; i < a.m_limbs.size(); ++i) {
            std::uint64_t carry = 0;
            for (std::size_t j = 0; j < b.m_limbs.size(); ++j) {
                // (2^32 - 1)^2 + 2 * (2^32 - 1) = 2^64 - 1: no overflow
                const std::uint64_t sum = std::uint64_t{a.m_limbs[i]} * b.m_limbs[j] +
                                          product.m_limbs[i + j] + carry;
                product.m_limbs[i + j] = static_cast<std::uint32_t>(sum);
                carry = sum >> 32;
            }
            product.m_limbs[i + b.m_limbs.size()] = static_cast<std::uint32_t>(carry);
        }
        product.Trim();
        return product;
    }

    std::size_t BitLength() const
    {
        if (m_limbs.empty())
            return 0;
        std::size_t bits = 32 * (m_limbs.size() - 1);
        for (std::uint32_t top = m_limbs.back(); top != 0; top >>= 1)
            ++bits;
        return bits;
    }

    void ShiftLeft(std::size_t bits)
    {
        if (m_limbs.empty())
            return;
        const std::size_t limbs = bits / 32;
        const unsigned rest = static_cast<unsigned>(bits % 32);
        if (rest != 0) {
            std::uint32_t carry = 0;
            for (std::uint32_t &limb : m_limbs) {
                const std::uint32_t next = limb >> (32 - rest);
                limb = limb << rest | carry;
                carry = next;
            }
            if (carry != 0)
                m_limbs.push_back(carry);
        }
        m_limbs.insert(m_limbs.begin(), limbs, 0);
    }

    void ShiftRightOne()
    {
        for (std::size_t i = 0; i < m_limbs.size(); ++i) {
            const std::uint32_t next = i + 1 < m_limbs.size() ? m_limbs[i + 1] : 0;
            m_limbs[i] = m_limbs[i] >> 1 | next << 31;
        }
        Trim();
    }

    // Requires *this >= other.
    void Subtract(const BigUInt &other)
    {
        std::uint32_t borrow = 0;
        for (std::size_t i = 0; i < m_limbs.size(); ++i) {
            const std::uint64_t take =
                std::uint64_t{i < other.m_limbs.size() ? other.m_limbs[i] : 0u} + borrow;
            borrow = std::uint64_t{m_limbs[i]} < take ? 1 : 0;
            m_limbs[i] = static_cast<std::uint32_t>(m_limbs[i] - take);
        }
        Trim();
    }

    friend int Compare(const BigUInt &a, const BigUInt &b)
    {
        if (a.m_limbs.size() != b.m_limbs.size())
            return a.m_limbs.size() < b.m_limbs.size() ? -1 : 1;
        for (std::size_t i = a.m_limbs.size(); i-- > 0;)
            if (a.m_limbs[i] != b.m_limbs[i])
                return a.m_limbs[i] < b.m_limbs[i] ? -1 : 1;
        return 0;
    }

private:
    void Trim()
    {
        while (!m_limbs.empty() && m_limbs.back() == 0)
            m_limbs.pop_back();
    }

    std::vector<std::uint32_t> m_limbs;
};

// 5^(2^i) for i = 3..14, worked out once. The scales here stay below 2^15 = 32768 either way:
// at most 4933 up, and at least -4950 - 11516 down (the lowest magnitude kept, less the digits).
const std::vector<BigUInt> &PowersOfFive()
{
    static const std::vector<BigUInt> powers = [] {
        std::vector<BigUInt> table(15);
        table[3] = BigUInt(390625); // 5^8
        for (std::size_t i = 4; i < table.size(); ++i)
            table[i] = table[i - 1] * table[i - 1];
        return table;
    }();
    return powers;
}

void BigUInt::MulPow5(std::int64_t exponent)
{
    std::uint32_t low = 1;
    for (int i = 0; i < (exponent & 7); ++i)
        low *= 5;
    MulAdd(low, 0);
    exponent >>= 3;
    for (std::size_t i = 3; exponent != 0; ++i, exponent >>= 1)
        if ((exponent & 1) != 0)
            *this = *this * PowersOfFive()[i];
}

// floor(numerator / denominator) for a quotient below 2^64, by binary long division; the
// numerator becomes the remainder.
std::uint64_t DivideSmallQuotient(BigUInt &numerator, const BigUInt &denominator)
{
    BigUInt shifted = denominator;
    shifted.ShiftLeft(63);
    std::uint64_t quotient = 0;
    for (int bit = 63; bit >= 0; --bit) {
        if (Compare(numerator, shifted) >= 0) {
            numerator.Subtract(shifted);
            quotient |= std::uint64_t{1} << bit;
        }
        shifted.ShiftRightOne();
    }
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

    BigUInt numerator;
    for (std::size_t i = 0; i < significant.size(); i += 9) { // 10^9 < 2^32
        const std::size_t end = std::min(significant.size(), i + 9);
        std::uint32_t group = 0;
        std::uint32_t factor = 1;
        for (std::size_t j = i; j < end; ++j) {
            group = group * 10 + static_cast<std::uint32_t>(significant[j] - '0');
            factor *= 10;
        }
        numerator.MulAdd(factor, group); // factor is 10^9 but for the last group
    }
    // value = numerator / denominator * 2^scale, as 10^scale = 5^scale * 2^scale.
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
