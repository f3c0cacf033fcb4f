#include "numbertext.h"

#include "exception.h"
#include "numbertext_p.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tintalo {

namespace {

char16_t g_decimalSeparator = u'.';

// Plain concatenation: the typed text is never a format string, so "%s" or NUL in it stay.
[[noreturn]] void ThrowQuoted(std::u16string_view quote, std::u16string_view text,
                              std::u16string_view tail)
{
    std::u16string message;
    message.reserve(2 * quote.size() + text.size() + tail.size());
    message += quote;
    message += text;
    message += quote;
    message += tail;
    throw ConversionError(std::move(message), quote.size(), text.size());
}

[[noreturn]] void ThrowNotInteger(std::u16string_view text)
{
    ThrowQuoted(u"''", text, u" は整数ではありません");
}

// Greater than 9 for anything but "0".."9" (a code unit below '0' wraps around).
inline unsigned DigitValue(char16_t c)
{
    return static_cast<unsigned>(c) - unsigned{u'0'};
}

using detail::HexDigitValue;

// ---------------------------------------------------------------------------------------------
// The colour straight from the digits.
//
// Stage 2 keeps only the integer part of stage 1's rounded value, so that is all that is
// computed. Let v > 0 be the text's exact value and I = floor(v).
// - v >= 2^63: the rounded value is at least 2^63 (2^63 is representable), so stage 2 gives
//   8000000000000000, colour 0. Any v >= 10^19 > 2^63 = 9223372036854775808 is such a value,
//   which spares reading more than 19 integer digits. Only the overflow edge, near 1.19e4932,
//   still needs the digits: there the text is invalid.
// - Otherwise I < 2^63 is exactly representable, and rounding moves v to a neighbour, never
//   past one: the rounded value lies in [I, I + 1], and truncating it gives I unless it is
//   I + 1 itself. Let 2^q <= v < 2^(q+1) (q = -1 for 1/2 <= v < 1; below 1/2 v is far from
//   1). The unit of the last place there is 2^(q-63), and v rounds to I + 1 exactly when
//   I + 1 - v <= 2^(q-64), the half unit: a tie goes to I + 1 too, because I + 1 has an even
//   significand, either I + 1 = 2^(q+1) (significand 2^63) or I + 1 < 2^(q+1) with unit
//   2^(q-63) <= 2^-1 (its significand is (I + 1) * 2^(63-q), a multiple of 2).
// - With the fraction f = v - I and k = 64 - q, that is f >= 1 - 2^-k. As 1 - 2^-k =
//   (10^k - 5^k) / 10^k has exactly k decimal digits, the test compares the first k fraction
//   digits with them and reads nothing after: equal digits mean f >= 1 - 2^-k. For I >= 1,
//   q = 63 - countl_zero(I) and k = 1 + countl_zero(I), from 2 (I >= 2^62) to 64 (I = 1); for
//   I = 0, k = 65: 0.99999999999999999997289... (1 - 2^-65) and above give 1.
// So a text of any length costs one pass for the syntax and at most 19 + 65 digit reads.
//
// Most texts have at most 19 digits, whose integer M < 10^19 the syntax check has summed; with
// the scale s (value = M * 10^s) the same test needs no digit reads. For -19 <= s < 0, with
// p = 10^-s: I = M / p and the fraction is r / p with r = M % p; f >= 1 - 2^-k is
// (p - r) * 2^k <= p, that is p - r <= floor(p / 2^k) as p - r is an integer. For s < -19 the
// value is below 10^19 / 10^20 = 1/10 and gives 0.

// 10^0 .. 10^19; 10^19 < 2^64 = 18446744073709551616 < 10^20.
constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
    std::array<std::uint64_t, 20> table{};
    std::uint64_t power = 1;
    for (std::uint64_t &entry : table) {
        entry = power;
        power *= 10;
    }
    return table;
}();

// kRoundUpFraction[k] holds the k decimal digits of 1 - 2^-k, the fraction from which a value
// with k = 64 - q rounds up to the next integer (see above). 2^-(k+1) is 2^-k halved digit by
// digit, with a 5 at the end; 1 - 2^-k is its nines' complement plus one in the last digit,
// which ends in 5, so no carry.
constexpr std::size_t kMaxRoundUpDigits = 65;
using RoundUpTable = std::array<std::array<char, kMaxRoundUpDigits>, kMaxRoundUpDigits + 1>;
constexpr RoundUpTable kRoundUpFraction = [] {
    RoundUpTable table{};
    std::array<int, kMaxRoundUpDigits> half{}; // the digits of 2^-k
    half[0] = 5;
    for (std::size_t k = 1; k <= kMaxRoundUpDigits; ++k) {
        if (k > 1) {
            int carry = 0;
            for (std::size_t i = 0; i < k - 1; ++i) {
                const int current = carry * 10 + half[i];
                half[i] = current / 2;
                carry = current % 2;
            }
            half[k - 1] = 5; // 2^-(k-1) ends in 5, so halving leaves a remainder of 1
        }
        for (std::size_t i = 0; i < k - 1; ++i)
            table[k][i] = static_cast<char>('0' + 9 - half[i]);
        table[k][k - 1] = '5';
    }
    return table;
}();
static_assert(kRoundUpFraction[2][0] == '7' && kRoundUpFraction[2][1] == '5'); // 0.75

// The overflow edge. The largest finite value is (2 - 2^-63) * 2^16383 = (2^64 - 1) * 2^16320
// ~ 1.18973149535723176502e4932; halfway from it to 2^16384 lies (2^65 - 1) * 2^16319 ~
// 1.18973149535723176505e4932, a 4933-digit integer. Values below it round to at most the
// largest value; from it on they round to 2^16384, which does not exist: the text is invalid
// (at the point itself the tie goes to 2^16384, as the largest value's significand is odd).
// Its digits are worked out once, on first use, in base 10^9 (2^29 * (10^9 - 1) + carry <
// 2^64, so every step fits in 64 bits).
const std::string &OverflowHalfwayDigits()
{
    static const std::string digits = [] {
        std::vector<std::uint32_t> limbs;       // base 10^9, least significant first
        std::uint64_t seed = ~std::uint64_t{0}; // 2^64 - 1, doubled and plus one below
        for (; seed != 0; seed /= 1000000000)
            limbs.push_back(static_cast<std::uint32_t>(seed % 1000000000));
        auto multiply = [&limbs](std::uint64_t factor, std::uint64_t addend) {
            std::uint64_t carry = addend;
            for (std::uint32_t &limb : limbs) {
                const std::uint64_t product = limb * factor + carry;
                limb = static_cast<std::uint32_t>(product % 1000000000);
                carry = product / 1000000000;
            }
            for (; carry != 0; carry /= 1000000000)
                limbs.push_back(static_cast<std::uint32_t>(carry % 1000000000));
        };
        multiply(2, 1); // 2^65 - 1
        int shift = 16319;
        for (; shift >= 29; shift -= 29)
            multiply(std::uint64_t{1} << 29, 0);
        multiply(std::uint64_t{1} << shift, 0);
        std::string text = std::to_string(limbs.back());
        for (std::size_t i = limbs.size() - 1; i-- > 0;) {
            const std::string group = std::to_string(limbs[i]);
            text.append(9 - group.size(), '0');
            text += group;
        }
        return text;
    }();
    return digits;
}

// The mantissa digits as one sequence, read by position; zeros beyond the end.
class DigitSequence
{
public:
    explicit DigitSequence(const detail::DecimalDigits &digits)
        : m_integer(digits.IntegerDigits), m_fraction(digits.FractionDigits)
    {}

    std::size_t size() const { return m_integer.size() + m_fraction.size(); }

    unsigned operator[](std::size_t position) const
    {
        if (position < m_integer.size())
            return DigitValue(m_integer[position]);
        position -= m_integer.size();
        return position < m_fraction.size() ? DigitValue(m_fraction[position]) : 0;
    }

    // The position of the first non-zero digit, or size() when there is none.
    std::size_t FirstNonZero() const
    {
        std::size_t position = 0;
        for (std::u16string_view part : {m_integer, m_fraction}) {
            for (char16_t c : part) {
                if (c != u'0')
                    return position;
                ++position;
            }
        }
        return position;
    }

private:
    std::u16string_view m_integer;
    std::u16string_view m_fraction;
};

// Stages 1 and 2 of a scanned text by the argument above; false when stage 1 overflows.
bool DigitsToColor(const detail::DecimalDigits &scanned, ColorValue &color)
{
    if (scanned.IntegerDigits.size() + scanned.FractionDigits.size() <= 19) {
        const std::uint64_t mantissa = scanned.Mantissa;
        const std::int64_t scale =
            scanned.Exponent - static_cast<std::int64_t>(scanned.FractionDigits.size());
        if (mantissa == 0 || scale < -19) {
            color = 0;
            return true;
        }
        if (scale < 0) {
            const std::uint64_t power = kPowersOfTen[static_cast<std::size_t>(-scale)];
            const std::uint64_t integer = mantissa / power; // below 10^18
            const std::uint64_t rest = power - mantissa % power;
            const int k = integer == 0 ? 65 : 1 + std::countl_zero(integer);
            // For k >= 64 the test needs p >= 2^64: never here.
            const bool up = k < 64 && rest <= power >> k;
            color = detail::WholeToColor(scanned.Negative, integer + (up ? 1 : 0));
            return true;
        }
        if (scale < 19) { // beyond, the value is at least 10^19 but may overflow: see below
            const std::uint64_t power = kPowersOfTen[static_cast<std::size_t>(scale)];
            // A product of 2^64 or more is out of range like any from 2^63 up.
            color = mantissa > ~std::uint64_t{0} / power
                        ? 0
                        : detail::WholeToColor(scanned.Negative, mantissa * power);
            return true;
        }
    }

    const DigitSequence digits(scanned);
    const std::size_t lead = digits.FirstNonZero();
    if (lead == digits.size()) {
        color = 0;
        return true;
    }
    // The digits before the decimal point: the first of them is digits[lead], and the value
    // lies in [10^(magnitude - 1), 10^magnitude). The digits' positions are at most the text's
    // length, the exponent at most 4999 either way: 64 bits hold it.
    const auto point = static_cast<std::int64_t>(scanned.IntegerDigits.size()) + scanned.Exponent;
    const std::int64_t magnitude = point - static_cast<std::int64_t>(lead);
    if (magnitude >= 4933) {
        // 10^4933 is above the largest finite value; below it only a 4933-digit integer part
        // can reach the overflow edge. Equal digits mean the value is the halfway point or
        // above it.
        if (magnitude > 4933)
            return false;
        const std::string &halfway = OverflowHalfwayDigits();
        for (std::size_t i = 0; i < halfway.size(); ++i) {
            const unsigned d = digits[lead + i];
            const unsigned h = static_cast<unsigned>(halfway[i] - '0');
            if (d != h) {
                color = 0;
                return d < h;
            }
        }
        return false;
    }
    if (magnitude > 19 || magnitude < 0) {
        color = 0; // at least 10^19 > 2^63, or below 1/10, far from rounding up to 1
        return true;
    }

    // point = lead + magnitude >= 0: the integer part has at most 19 digits, I < 10^19 < 2^64.
    std::uint64_t integer = 0;
    for (auto i = static_cast<std::size_t>(lead); i < static_cast<std::size_t>(point); ++i)
        integer = integer * 10 + digits[i];
    if (integer >= 0x8000000000000000u) {
        color = 0;
        return true;
    }
    const auto k = static_cast<std::size_t>(integer == 0 ? 65 : 1 + std::countl_zero(integer));
    const std::array<char, kMaxRoundUpDigits> &roundUp = kRoundUpFraction[k];
    bool up = true; // equal digits all the way: f >= 1 - 2^-k
    for (std::size_t i = 0; i < k; ++i) {
        const unsigned d = digits[static_cast<std::size_t>(point) + i];
        const auto r = static_cast<unsigned>(roundUp[i] - '0');
        if (d != r) {
            up = d > r;
            break;
        }
    }
    color = detail::WholeToColor(scanned.Negative, integer + (up ? 1 : 0));
    return true;
}

} // namespace

bool IsHexNumberText(std::u16string_view text)
{
    // "0x" anywhere, else "0X" anywhere: one pass finds either.
    for (std::size_t i = 1; i < text.size(); ++i)
        if ((text[i] == u'x' || text[i] == u'X') && text[i - 1] == u'0')
            return true;
    return false;
}

std::int32_t ParseIntegerText(std::u16string_view text)
{
    const char16_t *p = text.data();
    const char16_t *const end = p + text.size();

    while (p != end && *p == u' ')
        ++p;
    bool negative = false;
    if (p != end && (*p == u'+' || *p == u'-')) {
        negative = *p == u'-';
        ++p;
    }
    if (p == end)
        ThrowNotInteger(text);

    if (*p == u'$' || *p == u'x' || *p == u'X' ||
        (*p == u'0' && end - p >= 2 && (p[1] == u'x' || p[1] == u'X'))) {
        p += *p == u'0' ? 2 : 1;
        if (p == end)
            ThrowNotInteger(text);
        std::uint32_t value = 0;
        for (; p != end; ++p) {
            const unsigned d = HexDigitValue(*p);
            // Leading zeros leave the value 0; once it is above 0FFFFFFF, eight significant
            // digits have been read and a ninth would not fit in 32 bits.
            if (d > 15 || value > 0x0FFFFFFFu)
                ThrowNotInteger(text);
            value = value << 4 | d;
        }
        // The 32 bits are the number; "-" negates them in two's complement, unchecked.
        return static_cast<std::int32_t>(negative ? 0u - value : value);
    }

    // The magnitude may reach 2^31 for "-2147483648"; 64 bits keep each step from wrapping.
    // At least one digit is there: the text did not end after the sign.
    const std::uint64_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
    std::uint64_t value = 0;
    for (; p != end; ++p) {
        const unsigned d = DigitValue(*p);
        if (d > 9)
            ThrowNotInteger(text);
        value = value * 10 + d;
        if (value > limit)
            ThrowNotInteger(text);
    }
    const auto low = static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>(negative ? 0u - low : low);
}

ColorValue ParseDecimalNumberText(std::u16string_view text)
{
    // Most texts are a bare whole number. Up to 19 digits cannot overflow 64 bits (10^19 - 1 <
    // 2^64), so they are read here without the scan's bookkeeping or a further call; anything
    // else (blanks, a sign, a separator, an exponent, more digits) takes the full path, which
    // gives the same value for these texts too.
    if (!text.empty() && text.size() <= 19) {
        std::uint64_t value = 0;
        std::size_t i = 0;
        for (; i < text.size(); ++i) {
            const unsigned d = DigitValue(text[i]);
            if (d > 9)
                break;
            value = value * 10 + d;
        }
        if (i == text.size())
            return detail::WholeToColor(false, value);
    }
    return detail::ParseDecimalNumberTextInFull(text);
}

char16_t DecimalSeparator()
{
    return g_decimalSeparator;
}

void SetDecimalSeparator(char16_t separator)
{
    g_decimalSeparator = separator;
}

char16_t DecimalSeparatorFromLocale(std::u16string_view localeDecimalPoint)
{
    return localeDecimalPoint.size() == 1 ? localeDecimalPoint.front() : u'.';
}

namespace detail {

bool ScanDecimal(std::u16string_view text, char16_t separator, DecimalDigits &digits)
{
    const char16_t *p = text.data();
    const char16_t *const end = p + text.size();

    while (p != end && *p == u' ')
        ++p;
    if (p != end && (*p == u'+' || *p == u'-')) {
        digits.Negative = *p == u'-';
        ++p;
    }

    // The digits are summed without an overflow check: the sum is only used when there are
    // at most 19 of them.
    std::uint64_t mantissa = 0;
    auto readDigits = [&]() -> std::u16string_view {
        const char16_t *const begin = p;
        for (; p != end; ++p) {
            const unsigned d = DigitValue(*p);
            if (d > 9)
                break;
            mantissa = mantissa * 10 + d;
        }
        return std::u16string_view(begin, static_cast<std::size_t>(p - begin));
    };
    digits.IntegerDigits = readDigits();
    bool haveSeparator = false;
    if (p != end && *p == separator) {
        haveSeparator = true;
        ++p;
        digits.FractionDigits = readDigits();
    }
    if (digits.IntegerDigits.empty() && !haveSeparator)
        return false;

    std::int64_t exponent = 0;
    if (p != end && (*p == u'E' || *p == u'e')) {
        ++p;
        bool exponentNegative = false;
        if (p != end && (*p == u'+' || *p == u'-')) {
            exponentNegative = *p == u'-';
            ++p;
        }
        // Reading stops once the exponent reaches 500, so it never exceeds 4999; a digit
        // left over is not part of the number and fails the end-of-text check below.
        for (; p != end && exponent < 500; ++p) {
            const unsigned d = DigitValue(*p);
            if (d > 9)
                break;
            exponent = exponent * 10 + d;
        }
        if (exponentNegative)
            exponent = -exponent;
    }
    digits.Exponent = exponent;
    digits.Mantissa = mantissa;

    while (p != end && *p == u' ')
        ++p;
    return p == end;
}

ColorValue ParseDecimalNumberTextInFull(std::u16string_view text)
{
    DecimalDigits digits;
    ColorValue color;
    if (!ScanDecimal(text, g_decimalSeparator, digits) || !DigitsToColor(digits, color))
        ThrowNotDecimal(text);
    return color;
}

// Stage 2 for an exact integer magnitude. Truncation leaves it unchanged; it is out of the
// signed 64-bit range from 2^63 up (and below -2^63), where the result is 8000000000000000,
// whose low 32 bits are 0; -2^63 itself is in range, and its low 32 bits are 0 as well.
ColorValue WholeToColor(bool negative, std::uint64_t magnitude)
{
    if (magnitude >= 0x8000000000000000u)
        return 0;
    const auto low = static_cast<std::uint32_t>(magnitude);
    return negative ? 0u - low : low;
}

[[noreturn]] void ThrowNotDecimal(std::u16string_view text)
{
    ThrowQuoted(u"'", text, u" は浮動小数点数ではありません");
}

} // namespace detail

} // namespace tintalo
