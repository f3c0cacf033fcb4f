/*
 * Implements BigUInt's conversion to and from decimal digits, its multiplication by powers of five
 * and ten, and its division by a 32-bit value. Digits go in and out in groups of nine, since 10^9
 * is the largest power of ten below 2^32. Powers of five come from a table of repeated squares
 * that is built on first use.
 */
#include "biguint.h"

#include <algorithm>

namespace tintalo::test {

namespace {

// 5^(2^i) for i = 3..14, worked out once: MulPow5's exponents stay below 2^15.
const std::vector<BigUInt> &PowersOfFive()
{
    // Entry i holds 5^(2^i). Entries 0 to 2 stay zero, because MulPow5 handles the lowest three
    // exponent bits itself.
    static const std::vector<BigUInt> powers = [] {
        std::vector<BigUInt> table(15);
        table[3] = BigUInt(390625); // 5^8
        for (std::size_t i = 4; i < table.size(); ++i)
            table[i] = table[i - 1] * table[i - 1];
        return table;
    }();
    return powers;
}

} // namespace

BigUInt BigUInt::FromDigits(std::string_view digits)
{
    BigUInt result;
    for (std::size_t i = 0; i < digits.size(); i += 9) { // 10^9 < 2^32
        const std::size_t end = std::min(digits.size(), i + 9);
        std::uint32_t group = 0;
        std::uint32_t factor = 1;
        for (std::size_t j = i; j < end; ++j) {
            group = group * 10 + static_cast<std::uint32_t>(digits[j] - '0');
            factor *= 10;
        }
        result.MulAdd(factor, group); // factor is 10^9 but for the last group
    }
    return result;
}

std::string BigUInt::ToDigits() const
{
    BigUInt rest = *this;
    std::string digits;
    do {
        std::string group = std::to_string(rest.DivSmall(1'000'000'000));
        // Every group but the most significant is padded to nine digits. Zero still yields "0",
        // because the loop body runs once.
        if (!rest.IsZero())
            group.insert(0, 9 - group.size(), '0');
        digits.insert(0, group);
    } while (!rest.IsZero());
    return digits;
}

void BigUInt::MulPow5(std::int64_t exponent)
{
    std::uint32_t low = 1;
    // For exponent 21 (binary 10101), the low three bits give 5^5 here, and the rest, 2, selects
    // entry 4, which is 5^16.
    for (int i = 0; i < (exponent & 7); ++i)
        low *= 5;
    MulAdd(low, 0);
    exponent >>= 3;
    for (std::size_t i = 3; exponent != 0; ++i, exponent >>= 1)
        if ((exponent & 1) != 0)
            *this = *this * PowersOfFive()[i];
}

void BigUInt::MulPow10(std::size_t exponent)
{
    for (; exponent >= 9; exponent -= 9)
        MulAdd(1'000'000'000, 0);
    for (; exponent > 0; --exponent)
        MulAdd(10, 0);
}

std::uint32_t BigUInt::DivSmall(std::uint32_t divisor)
{
    std::uint64_t remainder = 0;
    // Each remainder is below the divisor, so remainder << 32 plus one limb always fits in 64
    // bits.
    for (std::size_t i = m_limbs.size(); i-- > 0;) {
        const std::uint64_t dividend = remainder << 32 | m_limbs[i];
        m_limbs[i] = static_cast<std::uint32_t>(dividend / divisor);
        remainder = dividend % divisor;
    }
    Trim();
    return static_cast<std::uint32_t>(remainder);
}

} // namespace tintalo::test
