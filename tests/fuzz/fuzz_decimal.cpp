// libFuzzer target that spends its time where exact rounding is hard, on valid decimal texts
// only: at and next to the midpoints between neighbouring 80-bit values, where stage 1 rounds
// one way or the other (ties go to the even significand); at the midpoints just below each
// integer, where the rounding decides what stage 2's truncation gives; at the two ends of the
// format (the overflow halfway point, half the smallest subnormal); and on long digit strings.
// The input bytes choose the case, the numbers and the way the text is written; every text goes
// through the checks of decimal_checks.h, which hold both of the parser's paths to each other
// and, on x86 with glibc, stage 1 to strtold_l bit for bit.

#include "decimal_checks.h"
#include "numbertext.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

using namespace tintalo;

namespace {

// value = 0.Digits * 10^Point; Digits starts with a non-zero digit.
struct Decimal
{
    std::string Digits;
    std::int64_t Point = 0;
};

Decimal FromInteger(const std::string &digits)
{
    return {digits, static_cast<std::int64_t>(digits.size())};
}

// x * 2^bits for bits <= 32, a digit at a time (9 * 2^32 + carry < 2^36: no overflow).
void MultiplyByPowerOfTwo(Decimal &x, int bits)
{
    std::uint64_t carry = 0;
    for (auto it = x.Digits.rbegin(); it != x.Digits.rend(); ++it) {
        const std::uint64_t d = static_cast<std::uint64_t>(*it - '0') * (std::uint64_t{1} << bits) + carry;
        *it = static_cast<char>('0' + d % 10);
        carry = d / 10;
    }
    for (; carry != 0; carry /= 10) {
        x.Digits.insert(x.Digits.begin(), static_cast<char>('0' + carry % 10));
        ++x.Point;
    }
}

// x / 2^bits for bits <= 32, exactly: the long division goes on past the last digit until
// nothing remains (at most bits more digits, as 2^-bits has bits decimal digits).
void DivideByPowerOfTwo(Decimal &x, int bits)
{
    const std::uint64_t divisor = std::uint64_t{1} << bits;
    std::uint64_t remainder = 0;
    for (char &c : x.Digits) {
        const std::uint64_t d = remainder * 10 + static_cast<std::uint64_t>(c - '0');
        c = static_cast<char>('0' + d / divisor);
        remainder = d % divisor;
    }
    for (; remainder != 0; remainder %= divisor) {
        remainder *= 10;
        x.Digits += static_cast<char>('0' + remainder / divisor);
    }
    const std::size_t zeros = x.Digits.find_first_not_of('0');
    x.Digits.erase(0, zeros);
    x.Point -= static_cast<std::int64_t>(zeros);
}

// (2m + 1) * 2^power exactly: the midpoint above m * 2^(power + 1).
Decimal Midpoint(std::uint64_t m, int power)
{
    Decimal x = FromInteger(std::to_string(m));
    MultiplyByPowerOfTwo(x, 1);
    // + 1: the last digit of 2m is even, so no carry
    x.Digits.back() = static_cast<char>(x.Digits.back() + 1);
    for (; power > 0; power -= std::min(power, 32))
        MultiplyByPowerOfTwo(x, std::min(power, 32));
    for (; power < 0; power += std::min(-power, 32))
        DivideByPowerOfTwo(x, std::min(-power, 32));
    return x;
}

// The overflow halfway point, (2^65 - 1) * 2^16319, and half the smallest subnormal, 2^-16446.
const Decimal &OverflowHalfway()
{
    static const Decimal x = Midpoint(~std::uint64_t{0}, 16319);
    return x;
}
const Decimal &HalfSmallestSubnormal()
{
    static const Decimal x = [] {
        Decimal half = FromInteger("1");
        for (int power = 16446; power > 0; power -= std::min(power, 32))
            DivideByPowerOfTwo(half, std::min(power, 32));
        return half;
    }();
    return x;
}

std::string RandomDigits(FuzzedDataProvider &data, std::size_t count)
{
    std::string digits;
    for (std::size_t i = 0; i < count; ++i)
        digits += static_cast<char>('0' + data.ConsumeIntegralInRange(0, 9));
    return digits;
}

// Moves a value to just below, just above or onto the point, or near it by random digits.
void Perturb(FuzzedDataProvider &data, Decimal &x)
{
    const std::size_t length = x.Digits.size();
    switch (data.ConsumeIntegralInRange(0, 4)) {
    case 0: // the point itself
        break;
    case 1: // cut short: a hair below, unless only zeros went
        x.Digits.resize(data.ConsumeIntegralInRange<std::size_t>(1, length));
        break;
    case 2: // a hair above
        x.Digits += std::string(data.ConsumeIntegralInRange<std::size_t>(0, 30), '0') + "1";
        break;
    case 3: { // a hair below: ...d - 1 followed by nines
        std::size_t at = length;
        while (at > 0 && x.Digits[at - 1] == '0')
            --at;
        if (at > 1 || x.Digits[0] > '1') {
            --x.Digits[at - 1];
            x.Digits.resize(at);
            x.Digits += std::string(data.ConsumeIntegralInRange<std::size_t>(0, 30), '9');
        }
        break;
    }
    default: // the leading digits, then anything
        x.Digits.resize(data.ConsumeIntegralInRange<std::size_t>(1, length));
        x.Digits += RandomDigits(data, data.ConsumeIntegralInRange<std::size_t>(0, 40));
        break;
    }
}

// Writes the value in one of its many forms: plain or with an exponent, the point anywhere,
// padding zeros, a sign, blanks around.
std::u16string Present(FuzzedDataProvider &data, const Decimal &x)
{
    const auto length = static_cast<std::int64_t>(x.Digits.size());
    std::string text(data.ConsumeIntegralInRange<std::size_t>(0, 2), ' ');
    const int sign = data.ConsumeIntegralInRange(0, 2);
    text += sign == 0 ? "" : sign == 1 ? "-" : "+";
    text += std::string(data.ConsumeIntegralInRange<std::size_t>(0, 2), '0');
    const std::string trailing(data.ConsumeIntegralInRange<std::size_t>(0, 2), '0');
    if (data.ConsumeBool() && x.Point > -400 && x.Point < length + 400) {
        if (x.Point <= 0) {
            text += '.' + std::string(static_cast<std::size_t>(-x.Point), '0') + x.Digits +
                    trailing;
        } else if (x.Point >= length) {
            text += x.Digits + std::string(static_cast<std::size_t>(x.Point - length), '0') +
                    trailing;
        } else {
            const auto point = static_cast<std::size_t>(x.Point);
            text += x.Digits.substr(0, point) + '.' + x.Digits.substr(point) + trailing;
        }
    } else {
        // digits before the written point: the exponent must stay within -4999..4999
        auto split = data.ConsumeIntegralInRange<std::int64_t>(0, length);
        split = std::clamp<std::int64_t>(split, x.Point - 4999, x.Point + 4999);
        split = std::clamp<std::int64_t>(split, 0, length);
        const std::int64_t exponent = x.Point - split;
        if (exponent < -4999 || exponent > 4999)
            return {};
        const auto at = static_cast<std::size_t>(split);
        text += x.Digits.substr(0, at) + '.' + x.Digits.substr(at) + trailing;
        text += data.ConsumeBool() ? 'e' : 'E';
        text += std::to_string(exponent);
    }
    text += std::string(data.ConsumeIntegralInRange<std::size_t>(0, 2), ' ');
    return {text.begin(), text.end()};
}

Decimal MakeValue(FuzzedDataProvider &data)
{
    // Mostly the cheap cases: the ends of the format take 11515 and 4933 digits.
    const int choice = data.ConsumeIntegralInRange(0, 63);
    switch (choice < 24 ? 0 : choice < 48 ? 1 : choice < 49 ? 2 : 3) {
    case 0: {
        // The midpoint just below the integer I + 1: with 2^b <= I < 2^(b+1) (b = -1 for I = 0)
        // the unit is 2^(b-63), and I + 1 - 2^(b-64) = (2m + 1) * 2^(b-64) for
        // m = (I + 1) * 2^(63-b) - 1 < 2^64.
        std::uint64_t integer = 0;
        switch (data.ConsumeIntegralInRange(0, 3)) {
        case 0:
            integer = data.ConsumeIntegralInRange<std::uint64_t>(0, 300);
            break;
        case 1: {
            const int power = data.ConsumeIntegralInRange(0, 63);
            integer = (std::uint64_t{1} << power) + data.ConsumeIntegralInRange<std::uint64_t>(0, 6) - 3;
            break;
        }
        case 2:
            integer = std::uint64_t{0xFFFFFFFF} + data.ConsumeIntegralInRange<std::uint64_t>(0, 6) - 3;
            break;
        default:
            integer = data.ConsumeIntegral<std::uint64_t>() >> data.ConsumeIntegralInRange(0, 63);
            break;
        }
        integer = std::min<std::uint64_t>(integer, ~std::uint64_t{0} - 1);
        if (integer >= std::uint64_t{1} << 63) // from 2^63 the unit is 1: the tie is I + 1/2
            return Midpoint(integer, -1);
        const int b = 63 - std::countl_zero(integer);
        // For I + 1 = 2^(b+1) the shift wraps to 0, and 0 - 1 is the m wanted, 2^64 - 1.
        const std::uint64_t m =
            integer == 0 ? ~std::uint64_t{0} : ((integer + 1) << (63 - b)) - 1;
        return Midpoint(m, b - 64);
    }
    case 1: {
        // Any midpoint (2m + 1) * 2^power, mostly of a normal value (m has its top bit).
        std::uint64_t m = data.ConsumeIntegral<std::uint64_t>();
        if (data.ConsumeIntegralInRange(0, 3) != 0)
            m |= std::uint64_t{1} << 63;
        return Midpoint(m, data.ConsumeIntegralInRange(-340, 340));
    }
    case 2:
        return data.ConsumeBool() ? OverflowHalfway() : HalfSmallestSubnormal();
    default: {
        // Digit strings, now and then long; the point mostly near 1, now and then anywhere from
        // far below 1 to the overflow edge.
        Decimal x;
        const int leading = data.ConsumeIntegralInRange(1, 9);
        const std::size_t most = data.ConsumeIntegralInRange(0, 7) == 0 ? 4000 : 60;
        x.Digits = std::to_string(leading) +
                   RandomDigits(data, data.ConsumeIntegralInRange<std::size_t>(0, most));
        x.Point = data.ConsumeIntegralInRange(0, 7) == 0
                      ? data.ConsumeIntegralInRange<std::int64_t>(-4960, 4940)
                      : data.ConsumeIntegralInRange<std::int64_t>(-30, 30);
        return x;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    Decimal x = MakeValue(data);
    Perturb(data, x);
    const std::u16string text = Present(data, x);
    if (text.empty())
        return 0;
    SetDecimalSeparator(u'.');
    fuzz::CheckDecimal(text, u'.');
    return 0;
}
