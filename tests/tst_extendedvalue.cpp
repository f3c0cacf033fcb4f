// Stage 1 of the decimal parser, the value rounded to the 80-bit format, on texts that catch a
// wrong rounding or precision; and its independence from the C locale and from the caller's
// floating-point modes.

#include "decimalreference.h"
#include "numbertext.h"
#include "parsetest.h"
#include "strtold_reference.h"

#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cfenv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// The x87 unit keeps its own precision and rounding control beside SSE's; where it exists the
// tests set both.
#if defined(__GLIBC__) && (defined(__x86_64__) || defined(__i386__))
#define TINTALO_TEST_X87_MODES 1
#include <fpu_control.h>
#include <xmmintrin.h>
#endif

using namespace tintalo;
using namespace tintalo::test;
using detail::DecimalPath;
using detail::ExtendedValue;

namespace {

// An 80-bit value from a normalised hexadecimal literal such as "-0x1.999999999999999ap-4" or
// "0x1p-16445", read exactly: the leading bit becomes the explicit bit 63 of the significand,
// and below 2^-16382 the value is denormalised. "0x0p+0" is zero.
ExtendedValue fromHexFloat(std::string_view literal)
{
    ExtendedValue value;
    if (literal.front() == '-') {
        value.Negative = true;
        literal.remove_prefix(1);
    }
    Q_ASSERT(literal.starts_with("0x0") || literal.starts_with("0x1"));
    const bool one = literal[2] == '1';
    literal.remove_prefix(3);
    std::uint64_t fraction = 0; // left-aligned after the point
    int bit = 64;
    if (literal.front() == '.') {
        for (literal.remove_prefix(1); literal.front() != 'p'; literal.remove_prefix(1)) {
            const char c = literal.front();
            bit -= 4;
            Q_ASSERT(bit >= 0);
            fraction |= std::uint64_t(c <= '9' ? c - '0' : c - 'a' + 10) << bit;
        }
    }
    Q_ASSERT((fraction & 1) == 0); // the explicit bit leaves 63 bits for the fraction
    int exponent = std::atoi(std::string(literal.substr(1)).c_str());
    if (!one) {
        Q_ASSERT(fraction == 0);
        return value;
    }
    value.Significand = std::uint64_t{1} << 63 | fraction >> 1;
    if (exponent < -16382) {
        Q_ASSERT(-16382 - exponent < 64);
        Q_ASSERT((value.Significand & ((std::uint64_t{1} << (-16382 - exponent)) - 1)) == 0);
        value.Significand >>= -16382 - exponent;
        exponent = -16383;
    }
    value.BiasedExponent = static_cast<std::uint16_t>(exponent + 16383);
    return value;
}

// "-0xcccccccccccccccdp-67": the significand as an integer and the power of two it takes.
QByteArray describe(const ExtendedValue &value)
{
    const int exponent = value.BiasedExponent == 0 ? -16445 : value.BiasedExponent - 16383 - 63;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s0x%016llxp%+d", value.Negative ? "-" : "",
                  static_cast<unsigned long long>(value.Significand), exponent);
    return buffer;
}

// Stage 1 values that catch a wrong rounding or precision, with the colour both paths give.
struct ExtendedCase
{
    const char16_t *text;
    const char *value; // read by fromHexFloat
    ColorValue color;
};

// Halfway cases for a 64-bit significand round to the even neighbour.
// 2^64 + 1: the unit in the last place above 2^64 is 2; the neighbours are 2^64 (even
//   significand) and 2^64 + 2 (odd).
// 2^64 + 3: between 2^64 + 2 (odd) and 2^64 + 4 (even), so up.
// 2^63 - 0.25: below 2^63 the unit is 0.5; between 2^63 - 0.5 (64 one bits, odd) and 2^63
//   (even), so up to 2^63, which stage 2 finds out of range: 0, not FFFFFFFF.
// 2^63 - 0.75: between 2^63 - 1 (even) and 2^63 - 0.5 (odd), so down to 2^63 - 1.
// 3689348814741910325e1 (mantissa < 2^64, scale 1, where one floating-point multiplication
//   would round once): 5 * 3689348814741910325 = 2^64 + 9, so the product is 2^65 + 18, unit 4,
//   between 2^65 + 16 (significand ends ...4, even) and 2^65 + 20 (...5, odd): down.
// 3689348814741910327e1: 5 * m = 2^64 + 19, product 2^65 + 38, between 2^65 + 36 (...9, odd)
//   and 2^65 + 40 (...10, even): up.
const ExtendedCase kExtendedCases[] = {
    {u"18446744073709551617", "0x1p+64", 0},
    {u"18446744073709551619", "0x1.0000000000000004p+64", 0},
    {u"9223372036854775807.75", "0x1p+63", 0},
    {u"9223372036854775807.25", "0x1.fffffffffffffffcp+62", 0xFFFFFFFFu},
    {u"3689348814741910325e1", "0x1.0000000000000008p+65", 0},
    {u"3689348814741910327e1", "0x1.0000000000000014p+65", 0},
    // Not halfway, but each rounds up at nearest and so differs from a directed mode.
    {u"0.1", "0x1.999999999999999ap-4", 0},
    {u"-0.1", "-0x1.999999999999999ap-4", 0},
    {u"0.3", "0x1.3333333333333334p-2", 0},
    // 1 - 1e-7 is far more than one unit (2^-32) below 2^32; with a 53-bit significand the
    // unit would be 2^-21 and the sum would round to 2^32.
    {u"4294967295.9999999", "0x1.fffffffffffffca6p+31", 0xFFFFFFFFu},
    // 1e-26 below 2^32 is within half a unit, so it rounds to 2^32 and truncates to 0.
    {u"4294967295.99999999999999999999999999", "0x1p+32", 0},
    // Where one floating-point operation stops being exact: 10^27 = 2^27 * 5^27 fits in the
    // significand (5^27 < 2^64), 10^28 does not.
    {u"1e27", "0x1.9d971e4fe8401e74p+89", 0},
    {u"1e28", "0x1.027e72f1f1281308p+93", 0},
    {u"18446744073709551615e-27", "0x1.3ce9a36f23c0fc90p-26", 0},
    {u"18446744073709551615e27", "0x1.9d971e4fe8401e72p+153", 0},
    {u"18446744073709551615", "0x1.fffffffffffffffep+63", 0},
    // Subnormals: 4e-4951 is nearest to the smallest one, 2^-16445 ~ 3.6e-4951; 1e-4951 is
    // below half of it.
    {u"4e-4951", "0x1p-16445", 0},
    {u"1e-4951", "0x0p+0", 0},
    // (2 - 2^-63) * 2^16383 ~ 1.18973149535723176502e4932 is the largest finite value; texts
    // below it + half a unit (2^16384 - 2^16319 ~ 1.189731495357231765053e4932) round to it.
    {u"1.18973149535723176505e4932", "0x1.fffffffffffffffep+16383", 0},
    {u"1e4932", "0x1.ae596552b8fded9ap+16383", 0},
};

// Makes LC_ALL a locale whose decimal point is a comma, as the window has under a German
// desktop. Debian's locales package ships the sources; compiling de_DE into a private
// directory and pointing LOCPATH at it needs no root, so the test can always run.
bool enterCommaLocale(QTemporaryDir &dir)
{
    auto isComma = [] {
        const char *point = std::localeconv()->decimal_point;
        return point[0] == ',' && point[1] == '\0';
    };
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") && isComma())
        return true;
    const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
    if (localedef.isEmpty() || !dir.isValid())
        return false;
    // Its exit status is 1 for mere warnings, so judge by the result.
    QProcess::execute(localedef,
                      {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                       QStringLiteral("UTF-8"), dir.filePath(QStringLiteral("de_DE.UTF-8"))});
    qputenv("LOCPATH", QFile::encodeName(dir.path()));
    return std::setlocale(LC_ALL, "de_DE.UTF-8") && isComma();
}

} // namespace

class TestExtendedValue : public QObject
{
    Q_OBJECT

private slots:
    void init() { SetDecimalSeparator(u'.'); }
    void cleanup() { SetDecimalSeparator(u'.'); }

    void extendedValue();
    void independentOfCLocale();
    void floatingPointModes_data();
    void floatingPointModes();
    void unmaskedTrapsStaySilent();
};

void TestExtendedValue::extendedValue()
{
    for (const ExtendedCase &c : kExtendedCases) {
        const ExtendedValue value = detail::ParseDecimalExtended(c.text);
        const ExtendedValue expected = fromHexFloat(c.value);
        QVERIFY2(value == expected,
                 qPrintable(QString::fromStdU16String(c.text) + ": " + describe(value) +
                            " instead of " + describe(expected)));
#ifdef TINTALO_HAVE_STRTOLD_REFERENCE
        // The expected values agree with the C library's correctly rounded strtold.
        detail::DecimalDigits digits;
        QVERIFY(detail::ScanDecimal(c.text, u'.', digits));
        QVERIFY(reference::StrtoldExtended(digits) == expected);
#endif
        QCOMPARE(detail::ExtendedToColor(value), c.color);
        for (const DecimalPath path : {DecimalPath::Fastest, DecimalPath::General})
            QCOMPARE(detail::ParseDecimalNumberTextVia(c.text, path), c.color);
        QCOMPARE(ParseDecimalNumberText(c.text), c.color);
    }
}

void TestExtendedValue::independentOfCLocale()
{
    QTemporaryDir localeDir;
    const auto restore = qScopeGuard([] {
        std::setlocale(LC_ALL, "C");
        qunsetenv("LOCPATH");
    });
    if (!enterCommaLocale(localeDir))
        QSKIP("no locale with a decimal comma available (de_DE needs Debian's locales package)");
    // The C library itself now stops at a point...
    QCOMPARE(std::strtold("1.5", nullptr), 1.0L);

    // ...while the parsers follow DecimalSeparator alone, on both paths.
    for (const ExtendedCase &c : kExtendedCases) {
        QVERIFY2(detail::ParseDecimalExtended(c.text) == fromHexFloat(c.value),
                 qPrintable(QString::fromStdU16String(c.text)));
        for (const DecimalPath path : {DecimalPath::Fastest, DecimalPath::General})
            QCOMPARE(detail::ParseDecimalNumberTextVia(c.text, path), c.color);
    }
    QCOMPARE(ParseDecimalNumberText(u"255.9"), 0xFFu);
    QCOMPARE(ParseDecimalNumberText(u"1.5e1"), 15u);
    QVERIFY(errorOf([] { ParseDecimalNumberText(u"1,5"); }));
    QVERIFY(errorOf([] { detail::ParseDecimalNumberTextVia(u"1,5", DecimalPath::General); }));
}

void TestExtendedValue::floatingPointModes_data()
{
    QTest::addColumn<int>("rounding");
    QTest::addColumn<bool>("doublePrecision");

    QTest::newRow("FE_UPWARD") << FE_UPWARD << false;
    QTest::newRow("FE_DOWNWARD") << FE_DOWNWARD << false;
    QTest::newRow("FE_TOWARDZERO") << FE_TOWARDZERO << false;
#ifdef TINTALO_TEST_X87_MODES
    QTest::newRow("53-bit precision") << FE_TONEAREST << true;
    QTest::newRow("FE_UPWARD, 53-bit precision") << FE_UPWARD << true;
#endif
}

void TestExtendedValue::floatingPointModes()
{
    QFETCH(int, rounding);
    QFETCH(bool, doublePrecision);

    fenv_t saved;
    fegetenv(&saved);
    const auto restore = qScopeGuard([&] { fesetenv(&saved); });

    if (std::fesetround(rounding) != 0)
        QSKIP("this rounding mode is not available here");
#ifdef TINTALO_TEST_X87_MODES
    if (doublePrecision) {
        fpu_control_t cw;
        _FPU_GETCW(cw);
        cw = static_cast<fpu_control_t>((cw & ~_FPU_EXTENDED) | _FPU_DOUBLE);
        _FPU_SETCW(cw);
    }
    auto controlWord = [] {
        fpu_control_t cw;
        _FPU_GETCW(cw);
        return cw;
    };
    const fpu_control_t before = controlWord();
    // fegetround() reads the x87 word only; the SSE unit has its own rounding mode.
    const unsigned mxcsrBefore = _mm_getcsr();
#else
    Q_UNUSED(doublePrecision);
#endif

    for (const ExtendedCase &c : kExtendedCases) {
        QVERIFY2(detail::ParseDecimalExtended(c.text) == fromHexFloat(c.value),
                 qPrintable(QString::fromStdU16String(c.text)));
        for (const DecimalPath path : {DecimalPath::Fastest, DecimalPath::General})
            QCOMPARE(detail::ParseDecimalNumberTextVia(c.text, path), c.color);
#ifdef TINTALO_TEST_X87_MODES
        QCOMPARE(controlWord(), before);
        QCOMPARE(_mm_getcsr(), mxcsrBefore);
#endif
    }
    QVERIFY(errorOf([] { ParseDecimalNumberText(u"1e4933"); }));
    QCOMPARE(std::fegetround(), rounding);
}

void TestExtendedValue::unmaskedTrapsStaySilent()
{
    // A caller that traps inexact, underflow or overflow results must not get a signal from
    // a parse, nor a pending exception that fires at its next floating-point instruction.
#ifdef __GLIBC__
    fenv_t saved;
    fegetenv(&saved);
    std::feclearexcept(FE_ALL_EXCEPT);
    if (feenableexcept(FE_INEXACT | FE_UNDERFLOW | FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO) == -1) {
        fesetenv(&saved);
        QSKIP("this processor does not trap floating-point exceptions");
    }
    const ColorValue fast = ParseDecimalNumberText(u"255.9");
    const ColorValue general = ParseDecimalNumberText(u"0.1e-4940");
    const ExtendedValue tiny = detail::ParseDecimalExtended(u"4e-4951");
    const bool overflowRejected = errorOf([] { ParseDecimalNumberText(u"1e4933"); }).has_value();
    const int raised = std::fetestexcept(FE_ALL_EXCEPT);
    fesetenv(&saved);

    QCOMPARE(fast, 0xFFu);
    QCOMPARE(general, 0u);
    QVERIFY(tiny == fromHexFloat("0x1p-16445"));
    QVERIFY(overflowRejected);
    QCOMPARE(raised, 0);
#else
    QSKIP("trapping floating-point exceptions needs feenableexcept");
#endif
}

QTEST_GUILESS_MAIN(TestExtendedValue)
#include "tst_extendedvalue.moc"
