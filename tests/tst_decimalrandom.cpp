// Checks ParseDecimalNumberText on many generated texts against an exact checker written here
// with big integers only: the text's value as a fraction N/D, rounded to a 64-bit significand
// (nearest, ties to even), truncated toward zero, the signed 64-bit range rule, the low 32 bits.
// No floating point is used on the checker's side, so it cannot share a rounding fault with the
// parser. Both of the parser's paths are checked: the colour straight from the digits, and
// stage 1's rounded value with stage 2 on its bits; where the C library's strtold_l is an
// outside reference for that value (glibc on x86), it is held to it bit for bit as well.

#include "biguint.h"
#include "decimalreference.h"
#include "exception.h"
#include "numbertext.h"
#include "strtold_reference.h"

#include <QtTest>

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace tintalo;

namespace {

using test::BigUInt;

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

std::optional<ColorValue> ActualColor(std::u16string_view text, detail::DecimalPath path)
{
    try {
        return path == detail::DecimalPath::Fastest ? ParseDecimalNumberText(text)
                                                    : detail::ParseDecimalNumberTextVia(text, path);
    } catch (const ConversionError &) {
        return std::nullopt;
    }
}

#ifdef TINTALO_HAVE_STRTOLD_REFERENCE
// Whether stage 1 gives strtold_l's bits, or is invalid exactly where strtold_l overflows.
bool AgreesWithStrtold(std::u16string_view text, char16_t separator)
{
    detail::DecimalDigits digits;
    if (!detail::ScanDecimal(text, separator, digits))
        return true;
    detail::ExtendedValue ours;
    const bool valid = detail::DecimalToExtended(digits, ours);
    const std::optional<detail::ExtendedValue> reference = reference::StrtoldExtended(digits);
    return valid ? reference == ours : !reference;
}
#endif

QString Describe(const std::optional<ColorValue> &result)
{
    return result ? QStringLiteral("%1").arg(*result, 8, 16, QLatin1Char('0')).toUpper()
                  : QStringLiteral("invalid");
}

// Makes decimal texts whose values sit where rounding and truncation can go wrong: next to
// integers, next to 2^32, 2^63 and 2^64, past the exact range, at the overflow edge.
class TextGenerator
{
public:
    TextGenerator(std::uint64_t seed, char16_t separator) : m_rng(seed), m_separator(separator) {}

    std::u16string Next()
    {
        switch (Below(12)) {
        case 0:
        case 1:
        case 2:
            return FastRange();
        case 3:
        case 4:
        case 5:
        case 6:
            return NearInteger();
        case 7:
        case 8:
            return LongMantissa();
        case 9:
            return OverflowEdge();
        case 10:
            return Tiny();
        default:
            return ExponentForms();
        }
    }

private:
    std::uint64_t Below(std::uint64_t bound) { return m_rng() % bound; }
    bool Chance(unsigned percent) { return Below(100) < percent; }
    std::int64_t Between(std::int64_t low, std::int64_t high)
    {
        return low + static_cast<std::int64_t>(Below(static_cast<std::uint64_t>(high - low + 1)));
    }

    std::string RandomDigits(std::size_t count)
    {
        std::string digits;
        for (std::size_t i = 0; i < count; ++i)
            digits.push_back(static_cast<char>('0' + Below(10)));
        return digits;
    }

    // A digit from 1 to 9, then up to moreBelow - 1 random digits. (The random draws are made
    // one statement at a time: the order in which a call's arguments are evaluated is the
    // compiler's choice, and the texts must be the same on every platform.)
    std::string LeadingDigitThenRandom(std::uint64_t moreBelow)
    {
        const std::int64_t leading = Between(1, 9);
        const std::uint64_t more = Below(moreBelow);
        return std::to_string(leading) + RandomDigits(more);
    }

    // Mantissa below 2^64, decimal scale within ±27: the range where every result is exact.
    std::u16string FastRange()
    {
        const auto bits = static_cast<unsigned>(Between(1, 64));
        std::uint64_t mantissa = m_rng();
        if (bits < 64)
            mantissa &= (std::uint64_t{1} << bits) - 1;
        const std::int64_t scale = Between(-27, 27);
        return Present(std::to_string(mantissa), scale, Chance(40));
    }

    std::u16string NearInteger()
    {
        // The integer part; 2^64 + d does not fit in 64 bits, so it is written out:
        // 2^64 = 18446744073709551616 and -3 <= d <= 3 only change the last digit.
        std::string integer;
        switch (Below(9)) {
        case 0:
            integer = std::to_string(Below(300));
            break;
        case 1:
            integer = std::to_string(static_cast<std::uint32_t>(m_rng()));
            break;
        case 2:
            integer = std::to_string((std::uint64_t{1} << 32) + Below(7) - 3);
            break;
        case 3:
            integer = std::to_string((std::uint64_t{1} << 63) + Below(7) - 3);
            break;
        case 4:
            integer = "1844674407370955161" + std::string(1, static_cast<char>('3' + Below(7)));
            break;
        case 5: {
            const std::int64_t power = Between(33, 62);
            integer = std::to_string((std::uint64_t{1} << power) + Below(5) - 2);
            break;
        }
        case 6:
            integer = std::to_string((std::uint64_t{1} << 53) + Below(5) - 2);
            break;
        default: {
            const std::uint64_t bits = m_rng();
            integer = std::to_string(bits >> Below(64));
            break;
        }
        }
        const auto count = static_cast<std::size_t>(Between(1, 40));
        std::string fraction;
        switch (Below(10)) {
        case 0:
            break;
        case 1:
            fraction = std::string(count, '9');
            break;
        case 2:
            fraction = "5" + std::string(count - 1, '0');
            break;
        case 3:
            fraction = "5" + std::string(count, '0') + "1";
            break;
        case 4:
            fraction = "4" + std::string(count, '9');
            break;
        case 5:
            fraction = std::string(count, '0') + "1";
            break;
        case 6: {
            // Multiples of 1/8 are ties or exact in binades from 2^60 to 2^62.
            static const char *const eighths[] = {"125", "25", "375", "5", "625", "75", "875"};
            fraction = eighths[Below(7)];
            if (Chance(50))
                fraction += std::string(count, '0') + "1";
            break;
        }
        case 7:
            fraction = "99999999999999999" + RandomDigits(count);
            break;
        default:
            fraction = RandomDigits(count);
            break;
        }
        return Present(integer + fraction, -static_cast<std::int64_t>(fraction.size()), Chance(40));
    }

    // Mantissas of 2^64 and more, scales beyond ±27, mostly with values from 0.001 to 10^22.
    std::u16string LongMantissa()
    {
        const auto count = static_cast<std::int64_t>(Between(20, 80));
        const std::int64_t leading = Between(1, 9);
        std::string digits =
            std::to_string(leading) + RandomDigits(static_cast<std::size_t>(count - 1));
        std::int64_t scale = Between(-3, 22) - count;
        if (Chance(15))
            scale = Between(-60, 60);
        return Present(digits, scale, Chance(40));
    }

    // Values next to the largest finite value, 1.18973149535723176502126385303097020516906332...
    // × 10^4932: below the halfway point to 2^16384, 1.18973149535723176505...e4932, they round
    // to at most the largest value and give 0; from that point on they are invalid.
    std::u16string OverflowEdge()
    {
        static const std::string largest = "118973149535723176502126385303097020516906332";
        const auto count = static_cast<std::size_t>(Between(1, 45));
        std::string digits = largest.substr(0, count);
        switch (Below(4)) {
        case 0:
            break;
        case 1:
            // One unit up in the last place; a prefix that ends in 9 stays as it is.
            if (digits.back() != '9')
                ++digits.back();
            break;
        case 2:
            digits += RandomDigits(static_cast<std::size_t>(Between(1, 20)));
            break;
        default:
            digits = LeadingDigitThenRandom(25);
            const std::int64_t exponent = Between(4925, 4935);
            return Present(digits, exponent - static_cast<std::int64_t>(digits.size()), Chance(50));
        }
        return Present(digits, 4933 - static_cast<std::int64_t>(digits.size()), Chance(50));
    }

    std::u16string Tiny()
    {
        std::string digits = LeadingDigitThenRandom(30);
        const std::int64_t scale = Between(-4999, -4900);
        return Present(digits, scale, Chance(50));
    }

    // Exponents written with leading zeros, with no digits, and past the digit that stops them.
    std::u16string ExponentForms()
    {
        std::u16string text = Chance(50) ? u"-" : u"";
        text += Ascii(RandomDigits(static_cast<std::size_t>(Between(1, 4))));
        if (Chance(40)) {
            text += m_separator;
            text += Ascii(RandomDigits(Below(4)));
        }
        text += Chance(50) ? u'e' : u'E';
        if (Chance(60))
            text += Chance(50) ? u'-' : u'+';
        std::string exponent(Below(4), '0');
        switch (Below(3)) {
        case 0:
            exponent += RandomDigits(Below(3));
            break;
        case 1:
            exponent += std::to_string(Between(490, 510));
            break;
        default:
            exponent += LeadingDigitThenRandom(5);
            break;
        }
        return text + Ascii(exponent);
    }

    static std::u16string Ascii(const std::string &text) { return {text.begin(), text.end()}; }

    // Writes Digits × 10^scale in one of the many equivalent forms: with or without an exponent,
    // the separator anywhere, padding zeros on either side, blanks around.
    std::u16string Present(const std::string &digits, std::int64_t scale, bool negative)
    {
        const auto length = static_cast<std::int64_t>(digits.size());
        std::string integerPart;
        std::string fraction;
        std::int64_t exponent = 0;
        bool writeExponent = true;
        if (std::abs(scale) <= 60 && Chance(40)) {
            writeExponent = false;
            if (scale >= 0) {
                integerPart = digits + std::string(static_cast<std::size_t>(scale), '0');
            } else if (-scale >= length) {
                fraction = std::string(static_cast<std::size_t>(-scale - length), '0') + digits;
            } else {
                integerPart = digits.substr(0, static_cast<std::size_t>(length + scale));
                fraction = digits.substr(static_cast<std::size_t>(length + scale));
            }
            fraction += std::string(Below(3), '0');
        } else {
            const std::int64_t fractionLength = Between(0, length + 3);
            const std::int64_t trailingZeros = Chance(20) ? Between(1, 3) : 0;
            exponent = scale + fractionLength;
            if (exponent < -4999 || exponent > 4999)
                return Present(digits, scale, negative);
            const std::string padded =
                digits + std::string(static_cast<std::size_t>(trailingZeros), '0');
            const std::int64_t split = length - fractionLength;
            if (split >= 0) {
                integerPart = padded.substr(0, static_cast<std::size_t>(split));
                fraction = padded.substr(static_cast<std::size_t>(split));
            } else {
                fraction = std::string(static_cast<std::size_t>(-split), '0') + padded;
            }
        }
        if (integerPart.empty() ? Chance(50) : Chance(10))
            integerPart.insert(0, std::string(Below(3) + 1, '0'));

        std::u16string text(Chance(15) ? Below(3) + 1 : 0, u' ');
        if (negative)
            text += u'-';
        else if (Chance(15))
            text += u'+';
        text += Ascii(integerPart);
        if (!fraction.empty() || Chance(10)) {
            text += m_separator;
            text += Ascii(fraction);
        }
        if (writeExponent) {
            text += Chance(50) ? u'e' : u'E';
            if (exponent < 0)
                text += u'-';
            else if (Chance(30))
                text += u'+';
            if (exponent != 0 || Chance(70)) {
                text += Ascii(std::string(Chance(15) ? Below(3) + 1 : 0, '0'));
                text += Ascii(std::to_string(std::abs(exponent)));
            }
        }
        text += std::u16string(Chance(15) ? Below(3) + 1 : 0, u' ');
        return text;
    }

    std::mt19937_64 m_rng;
    char16_t m_separator;
};

} // namespace

class tst_DecimalRandom : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { SetDecimalSeparator(u'.'); }

    void checkerAndParserAgreeWithHandDerivedResults_data();
    void checkerAndParserAgreeWithHandDerivedResults();
    void generatedTextsMatchExactChecker_data();
    void generatedTextsMatchExactChecker();
};

void tst_DecimalRandom::checkerAndParserAgreeWithHandDerivedResults_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("expected");

    const QChar dot(u'.');
    // Plain values
    QTest::newRow("4278190335") << "4278190335" << dot << "FF0000FF";
    QTest::newRow("4294967296") << "4294967296" << dot << "00000000";
    QTest::newRow("-4294967295") << "-4294967295" << dot << "00000001";
    QTest::newRow("-1.5") << "-1.5" << dot << "FFFFFFFF";
    QTest::newRow("-0.5") << "-0.5" << dot << "00000000";
    QTest::newRow("16777215.5") << "16777215.5" << dot << "00FFFFFF";
    QTest::newRow("25500e-2") << "25500e-2" << dot << "000000FF";
    QTest::newRow("1e10") << "1e10" << dot << "540BE400";
    QTest::newRow("  12  ") << "  12  " << dot << "0000000C";
    QTest::newRow(".") << "." << dot << "00000000";
    QTest::newRow("5.") << "5." << dot << "00000005";
    QTest::newRow("1e") << "1e" << dot << "00000001";
    QTest::newRow("1,5 with ,") << "1,5" << QChar(u',') << "00000001";
    QTest::newRow("1.5 with ,") << "1.5" << QChar(u',') << "invalid";
    // Malformed
    QTest::newRow("empty") << "" << dot << "invalid";
    QTest::newRow("blanks") << "   " << dot << "invalid";
    QTest::newRow("e5") << "e5" << dot << "invalid";
    QTest::newRow("+") << "+" << dot << "invalid";
    QTest::newRow("- 5") << "- 5" << dot << "invalid";
    QTest::newRow("1.5.2") << "1.5.2" << dot << "invalid";
    // The exponent stops at 500: "0500" is read whole, "5000" leaves a digit over.
    QTest::newRow("1e0500") << "1e0500" << dot << "00000000";
    QTest::newRow("1e5000") << "1e5000" << dot << "invalid";
    QTest::newRow("1e-5000") << "1e-5000" << dot << "invalid";
    QTest::newRow("1e-4999") << "1e-4999" << dot << "00000000";
    // The int64 range: 2^63 - 1 = 9223372036854775807
    QTest::newRow("9223372036854775807") << "9223372036854775807" << dot << "FFFFFFFF";
    QTest::newRow("9223372036854775808") << "9223372036854775808" << dot << "00000000";
    QTest::newRow("-9223372036854775808") << "-9223372036854775808" << dot << "00000000";
    QTest::newRow("1e19") << "1e19" << dot << "00000000";
    // Rounding to a 64-bit significand before truncation. Below 2^63 the unit in the last place
    // is 1/2: 2^63 - 0.25 is halfway between 2^63 - 0.5 (significand 2^64 - 1, odd) and 2^63
    // (even), so it becomes 2^63 and out of range; 2^63 - 0.3 is nearer 2^63 - 0.5.
    QTest::newRow("2^63-0.25") << "9223372036854775807.75" << dot << "00000000";
    QTest::newRow("2^63-0.3") << "9223372036854775807.7" << dot << "FFFFFFFF";
    QTest::newRow("2^63-0.2") << "9223372036854775807.8" << dot << "00000000";
    QTest::newRow("-(2^63-0.25)") << "-9223372036854775807.75" << dot << "00000000";
    // From 2^61 the unit is 1/4: 2^61 + 7/8 is a tie between 2^61 + 3/4 (significand 2^63 + 3,
    // odd) and 2^61 + 1 (even); 2^61 + 5/8 is a tie between 2^61 + 1/2 (2^63 + 2, even) and
    // 2^61 + 3/4.
    QTest::newRow("2^61+7/8") << "2305843009213693952.875" << dot << "00000001";
    QTest::newRow("2^61+5/8") << "2305843009213693952.625" << dot << "00000000";
    // Below 1 the unit is 2^-64: 1 - 2^-65 is a tie between 1 - 2^-64 (significand 2^64 - 1,
    // odd) and 1 (even). 1 - 2e-20 lies above the tie (2^-65 = 2.71e-20), 1 - 3e-20 below it.
    QTest::newRow("1-2^-65")
        << "0.99999999999999999997289494568786238914981367997825145721435546875" << dot
        << "00000001";
    QTest::newRow("1-2e-20") << "0.99999999999999999998" << dot << "00000001";
    QTest::newRow("1-3e-20") << "0.99999999999999999997" << dot << "00000000";
    QTest::newRow("-(1-2e-20)") << "-0.99999999999999999998" << dot << "FFFFFFFF";
    // Below 2^32 the unit is 2^-32: 2^32 - 2^-33 is a tie between 2^32 - 2^-32 (significand
    // 2^64 - 1, odd) and 2^32 (even); 10^-40 either way decides it.
    QTest::newRow("2^32-2^-33") << "4294967295.999999999883584678173065185546875" << dot
                                << "00000000";
    QTest::newRow("2^32-2^-33-1e-40")
        << "4294967295.9999999998835846781730651855468749999999" << dot << "FFFFFFFF";
    QTest::newRow("2^32-2^-33+1e-40")
        << "4294967295.9999999998835846781730651855468750000001" << dot << "00000000";
    QTest::newRow("4294967295.9999999") << "4294967295.9999999" << dot << "FFFFFFFF";
    // The overflow edge. The largest finite value is (2^64 - 1) × 2^16320 =
    // 1.18973149535723176502126...e4932; halfway from it to 2^16384 lies (2^65 - 1) × 2^16319 =
    // 1.18973149535723176505351...e4932. A value below the halfway point rounds to the largest
    // value and is accepted; the halfway point itself is a tie that goes to the even 2^16384,
    // which overflows.
    QTest::newRow("1e4932") << "1e4932" << dot << "00000000";
    QTest::newRow("1e4933") << "1e4933" << dot << "invalid";
    QTest::newRow("-1e4933") << "-1e4933" << dot << "invalid";
    QTest::newRow("largest, 21 digits") << "1.18973149535723176502e4932" << dot << "00000000";
    QTest::newRow("largest + 1e4912") << "1.18973149535723176503e4932" << dot << "00000000";
    QTest::newRow("halfway - 1e4911") << "-1.189731495357231765052e4932" << dot << "00000000";
    QTest::newRow("halfway + 1e4911") << "1.189731495357231765054e4932" << dot << "invalid";
    QTest::newRow("halfway + 1e4912") << "-1.18973149535723176506e4932" << dot << "invalid";

    const QString largest = QString::fromStdString(LargestFinite().ToDigits());
    const QString halfway = QString::fromStdString(OverflowThreshold().ToDigits());
    QCOMPARE(largest.size(), 4933);
    QVERIFY(largest.startsWith("118973149535723176502126385303097020516906332"));
    QCOMPARE(halfway.size(), 4933);
    QVERIFY(halfway.startsWith("118973149535723176505351158982948866796625400"));
    QVERIFY(halfway.endsWith(u'8'));
    QTest::newRow("largest exact") << largest << dot << "00000000";
    QTest::newRow("largest exact + 0.5") << largest + ".5" << dot << "00000000";
    QTest::newRow("halfway exact") << halfway << dot << "invalid";
    QTest::newRow("halfway exact - 0.1") << halfway.chopped(1) + "7.9" << dot << "00000000";
}

void tst_DecimalRandom::checkerAndParserAgreeWithHandDerivedResults()
{
    QFETCH(QString, text);
    QFETCH(QChar, separator);
    QFETCH(QString, expected);

    QCOMPARE(Describe(ExpectedColor(text.toStdU16String(), separator.unicode())), expected);
    // The parser's two paths agree with the same hand-derived results.
    SetDecimalSeparator(separator.unicode());
    for (const auto path : {detail::DecimalPath::Fastest, detail::DecimalPath::General})
        QCOMPARE(Describe(ActualColor(text.toStdU16String(), path)), expected);
}

void tst_DecimalRandom::generatedTextsMatchExactChecker_data()
{
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<quint64>("seed");

    QTest::newRow("separator .") << QChar(u'.') << quint64{20240601};
    QTest::newRow("separator ,") << QChar(u',') << quint64{19700101};
}

void tst_DecimalRandom::generatedTextsMatchExactChecker()
{
    QFETCH(QChar, separator);
    QFETCH(quint64, seed);

    constexpr int kCases = 15000;
    const char16_t other = separator == u'.' ? u',' : u'.';
    SetDecimalSeparator(separator.unicode());
    TextGenerator generator(seed, separator.unicode());

    QStringList mismatches;
    int checked = 0;
    const auto check = [&](const std::u16string &text) {
        ++checked;
        const std::optional<ColorValue> expected = ExpectedColor(text, separator.unicode());
        for (const auto path : {detail::DecimalPath::Fastest, detail::DecimalPath::General}) {
            const std::optional<ColorValue> actual = ActualColor(text, path);
            if (expected != actual && mismatches.size() < 20) {
                mismatches << QStringLiteral("\"%1\": expected %2, got %3 (%4 path)")
                                  .arg(QString::fromStdU16String(text), Describe(expected),
                                       Describe(actual),
                                       path == detail::DecimalPath::Fastest ? "fast" : "general");
            }
        }
#ifdef TINTALO_HAVE_STRTOLD_REFERENCE
        if (!AgreesWithStrtold(text, separator.unicode()) && mismatches.size() < 20)
            mismatches << QStringLiteral("\"%1\": stage 1 differs from strtold_l")
                              .arg(QString::fromStdU16String(text));
#endif
    };
    for (int i = 0; i < kCases; ++i) {
        std::u16string text = generator.Next();
        check(text);
        // The other separator character is never a decimal point.
        if (const std::size_t at = text.find(separator.unicode()); at != std::u16string::npos) {
            text[at] = other;
            check(text);
        }
    }
    qInfo("%d texts checked with separator '%c'", checked, static_cast<char>(separator.unicode()));
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(QLatin1Char('\n'))));
}

QTEST_APPLESS_MAIN(tst_DecimalRandom)
#include "tst_decimalrandom.moc"
