/*
 * Holds a non-negative integer as 32-bit limbs, least significant first, and supplies the
 * arithmetic that exact decimal conversion needs: scaling by small factors, full multiplication,
 * shifts, subtraction and comparison. Each operation leaves no high zero limbs; Trim restores that
 * form after the steps that can create them. Compare depends on this form to order values by limb
 * count first.
 */
#pragma once

// A non-negative integer of any size, for the exact decimal arithmetic of the tests' reference
// conversion and their checker: 32-bit limbs, least significant first, no high zero limbs (zero
// is empty). The products stay below 2^64, so any platform's 64-bit arithmetic does.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tintalo::test {

class BigUInt
{
public:
    BigUInt() = default;
    // Zero pushes no limb, so it produces the empty, canonical zero.
    explicit BigUInt(std::uint64_t value)
    {
        for (; value != 0; value >>= 32)
            m_limbs.push_back(static_cast<std::uint32_t>(value));
    }

    // From decimal digits '0'..'9', most significant first; and back.
    static BigUInt FromDigits(std::string_view digits);
    std::string ToDigits() const;

    bool IsZero() const { return m_limbs.empty(); }
    const std::vector<std::uint32_t> &Limbs() const { return m_limbs; }
    // Writes through this overload can leave high zero limbs, so call Trim afterwards.
    std::vector<std::uint32_t> &Limbs() { return m_limbs; }

    // *this = *this * factor + addend, for factor > 0.
    void MulAdd(std::uint32_t factor, std::uint32_t addend)
    {
        // A factor of zero would leave zero limbs at the top, breaking the canonical form. The
        // carry stays below 2^32, because (2^32 - 1)^2 + (2^32 - 1) < 2^64.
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
    void MulPow10(std::size_t exponent);

    // Divides in place; returns the remainder.
    std::uint32_t DivSmall(std::uint32_t divisor);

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
                const std::uint64_t sum =
                    std::uint64_t{a.m_limbs[i]} * b.m_limbs[j] + product.m_limbs[i + j] + carry;
                product.m_limbs[i + j] = static_cast<std::uint32_t>(sum);
                carry = sum >> 32;
            }
            // The final carry goes into a limb that no earlier step has written. It may be zero,
            // which is why Trim follows.
            product.m_limbs[i + b.m_limbs.size()] = static_cast<std::uint32_t>(carry);
        }
        product.Trim();
        return product;
    }

    std::size_t BitLength() const
    {
        if (m_limbs.empty())
            return 0;
        // Limbs {5, 1} give 32 + 1 = 33 bits.
        std::size_t bits = 32 * (m_limbs.size() - 1);
        for (std::uint32_t top = m_limbs.back(); top != 0; top >>= 1)
            ++bits;
        return bits;
    }

    void ShiftLeft(std::size_t bits)
    {
        // Zero stays empty instead of gaining zero limbs.
        if (m_limbs.empty())
            return;
        const std::size_t limbs = bits / 32;
        // Bits within a limb move first, then whole limbs enter as zeros at the low end. A shift
        // of 40 is therefore 8 bits plus one zero limb.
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

    // By fewer than 32 bits.
    void ShiftRight(std::size_t bits)
    {
        // In C++, shifting a 32-bit value by 32 is undefined, so a shift of zero bits returns
        // before next << (32 - bits) is formed.
        if (bits == 0)
            return;
        for (std::size_t i = 0; i < m_limbs.size(); ++i) {
            const std::uint32_t next = i + 1 < m_limbs.size() ? m_limbs[i + 1] : 0;
            m_limbs[i] = m_limbs[i] >> bits | next << (32 - bits);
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
            // take reaches 2^32 when the other limb is all ones and a borrow comes in. The 64-bit
            // difference then wraps, and its low 32 bits are still the right result.
            borrow = std::uint64_t{m_limbs[i]} < take ? 1 : 0;
            m_limbs[i] = static_cast<std::uint32_t>(m_limbs[i] - take);
        }
        Trim();
    }

    friend int Compare(const BigUInt &a, const BigUInt &b)
    {
        // This depends on there being no high zero limbs: more limbs means a larger value.
        if (a.m_limbs.size() != b.m_limbs.size())
            return a.m_limbs.size() < b.m_limbs.size() ? -1 : 1;
        for (std::size_t i = a.m_limbs.size(); i-- > 0;)
            if (a.m_limbs[i] != b.m_limbs[i])
                return a.m_limbs[i] < b.m_limbs[i] ? -1 : 1;
        return 0;
    }

    void Trim()
    {
        while (!m_limbs.empty() && m_limbs.back() == 0)
            m_limbs.pop_back();
    }

private:
    std::vector<std::uint32_t> m_limbs;
};

} // namespace tintalo::test
