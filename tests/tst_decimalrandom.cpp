// Checks ParseDecimalNumberText on many generated texts against the exact checker
// (exactdecimal.h). Both of the parser's paths are checked: the colour straight from the digits,
// and stage 1's rounded value with stage 2 on its bits; where the C library's strtold_l is an
// outside reference for that value (glibc on x86), it is held to it bit for bit as well.

#include "decimalreference.h"
#include "exactdecimal.h"
#include "numbertext.h"
#include "parsetest.h"
#include "strtold_reference.h"

#include <QtTest>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace tintalo;
using namespace tintalo::test;

namespace {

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
    // A length below `bound`.
    std::size_t Count(std::size_t bound) { return static_cast<std::size_t>(Below(bound)); }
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
    std::string LeadingDigitThenRandom(std::size_t moreBelow)
    {
        const std::int64_t leading = Between(1, 9);
        return std::to_string(leading) + RandomDigits(Count(moreBelow));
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
            text += Ascii(RandomDigits(Count(4)));
        }
        text += Chance(50) ? u'e' : u'E';
        if (Chance(60))
            text += Chance(50) ? u'-' : u'+';
        std::string exponent(Count(4), '0');
        switch (Below(3)) {
        case 0:
            exponent += RandomDigits(Count(3));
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
            fraction += std::string(Count(3), '0');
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
            integerPart.insert(0, std::string(Count(3) + 1, '0'));

        std::u16string text(Chance(15) ? Count(3) + 1 : 0, u' ');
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
                text += Ascii(std::string(Chance(15) ? Count(3) + 1 : 0, '0'));
                text += Ascii(std::to_string(std::abs(exponent)));
            }
        }
        text += std::u16string(Chance(15) ? Count(3) + 1 : 0, u' ');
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

    void generatedTextsMatchExactChecker_data();
    void generatedTextsMatchExactChecker();
};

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
