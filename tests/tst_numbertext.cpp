// The parsers for typed numbers: syntax, values, exact messages and the decimal separator.

#include "decimalreference.h"
#include "numbertext.h"
#include "parsetest.h"

#include <QtTest>

#include <optional>

using namespace tintalo;
using namespace tintalo::test;
using detail::DecimalPath;

// Runs the number parsers through QtTest's data-driven tests: each _data slot fills a table and
// the test of the same name runs once per row, fetching the columns with QFETCH.
class TestNumberText : public QObject
{
    Q_OBJECT

private slots:
    // parseDecimal sets the separator from each of its rows, and a failing QVERIFY returns early,
    // so the separator is put back to the point both before and after every test to keep a comma
    // from leaking into later tests.
    void init() { SetDecimalSeparator(u'.'); }
    void cleanup() { SetDecimalSeparator(u'.'); }

    void isHexNumberText_data();
    void isHexNumberText();
    void parseInteger_data();
    void parseInteger();
    void messages_data();
    void messages();
    void parseDecimal_data();
    void parseDecimal();
    void separatorFromLocale_data();
    void separatorFromLocale();
};

// The rows show that an ASCII '0' directly followed by 'x' or 'X' anywhere in the text makes it
// hex text, even where the text as a whole is no number ("12 0x", "10x5"), while the '$' and bare
// 'x' forms that ParseIntegerText reads as hex do not count.
void TestNumberText::isHexNumberText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");

    QTest::newRow("0xFF") << "0xFF" << true;
    QTest::newRow("0XFF") << "0XFF" << true;
    QTest::newRow("12 0x") << "12 0x" << true;
    QTest::newRow("10x5") << "10x5" << true;
    QTest::newRow("$FF") << "$FF" << false;
    QTest::newRow("xFF") << "xFF" << false;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("empty") << "" << false;
    // Full-width digits and letters do not count as the pair, on either side.
    QTest::newRow("full-width 0 then x") << QStringLiteral("\uFF10x1") << false;
    QTest::newRow("0 then full-width x") << QStringLiteral("0\uFF581") << false;
}

void TestNumberText::isHexNumberText()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(IsHexNumberText(u16(text)), expected);
}

// The expected value matters only in valid rows; invalid rows carry 0 as filler. Decimal text must
// fit a signed 32-bit int, while hex text may use all 32 bits and is read as two's complement.
void TestNumberText::parseInteger_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("expected");

    // Decimal
    QTest::newRow("255") << "255" << true << 255;
    // Leading spaces are skipped, but trailing ones, tabs and other blanks are rejected (see the
    // malformed rows).
    QTest::newRow("  255") << "  255" << true << 255;
    QTest::newRow("007") << "007" << true << 7;
    QTest::newRow("+7") << "+7" << true << 7;
    QTest::newRow("-0") << "-0" << true << 0;
    QTest::newRow("2147483647") << "2147483647" << true << 2147483647;
    // Written as an expression because the literal 2147483648 does not fit an int; the value is
    // the int minimum.
    QTest::newRow("-2147483648") << "-2147483648" << true << int(-2147483647 - 1);
    QTest::newRow("0000000000002147483647") << "0000000000002147483647" << true << 2147483647;
    QTest::newRow("2147483648") << "2147483648" << false << 0;
    QTest::newRow("-2147483649") << "-2147483649" << false << 0;
    // Fits 32 bits unsigned, yet decimal text is held to the signed range, unlike 0xFFFFFFFF
    // below.
    QTest::newRow("4294967295") << "4294967295" << false << 0;
    QTest::newRow("99999999999999999999999") << "99999999999999999999999" << false << 0;

    // Hexadecimal
    QTest::newRow("0xFF") << "0xFF" << true << 255;
    QTest::newRow("$ff") << "$ff" << true << 255;
    QTest::newRow("xFF") << "xFF" << true << 255;
    QTest::newRow("XfF") << "XfF" << true << 255;
    QTest::newRow("0XfF") << "0XfF" << true << 255;
    QTest::newRow("+$7F") << "+$7F" << true << 127;
    // A sign goes before the prefix and negates the 32-bit value: -0x10 gives -16.
    QTest::newRow("-0x10") << "-0x10" << true << -16;
    QTest::newRow(" -x1") << " -x1" << true << -1;
    // All 32 bits set reads as -1; leading zeros, as in the next row, do not count toward
    // overflow.
    QTest::newRow("0xFFFFFFFF") << "0xFFFFFFFF" << true << -1;
    QTest::newRow("0x00000000FFFFFFFF") << "0x00000000FFFFFFFF" << true << -1;
    QTest::newRow("0x80000000") << "0x80000000" << true << int(-2147483647 - 1);
    // Negating the int minimum wraps back to itself, and -0xFFFFFFFF is -(-1), giving 1.
    QTest::newRow("-0x80000000") << "-0x80000000" << true << int(-2147483647 - 1);
    QTest::newRow("-0xFFFFFFFF") << "-0xFFFFFFFF" << true << 1;
    QTest::newRow("-0x1") << "-0x1" << true << -1;
    QTest::newRow("0x00") << "0x00" << true << 0;
    QTest::newRow("0x100000000") << "0x100000000" << false << 0;
    // The low 32 bits of this value would be 0xF, so the row shows the overflow is caught even
    // past 64 bits.
    QTest::newRow("0x1000000000000000F") << "0x1000000000000000F" << false << 0;

    // Malformed
    QTest::newRow("255 ") << "255 " << false << 0;
    QTest::newRow("- 1") << "- 1" << false << 0;
    QTest::newRow("+-1") << "+-1" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blanks") << "   " << false << 0;
    QTest::newRow("tab 1") << "\t1" << false << 0;
    QTest::newRow("ideographic space 1") << QStringLiteral("\u3000") + "1" << false << 0;
    QTest::newRow("1.0") << "1.0" << false << 0;
    QTest::newRow("1e3") << "1e3" << false << 0;
    QTest::newRow("full-width 12") << QStringLiteral("\uFF11\uFF12") << false << 0;
    QTest::newRow("full-width minus 1") << QStringLiteral("\uFF0D") + "1" << false << 0;
    QTest::newRow("0x") << "0x" << false << 0;
    QTest::newRow("$") << "$" << false << 0;
    QTest::newRow("-") << "-" << false << 0;
    QTest::newRow("0x1F ") << "0x1F " << false << 0;
    QTest::newRow("0xG") << "0xG" << false << 0;
    // The sign may stand only before the prefix, prefixes do not combine, and just one zero may
    // precede the x.
    QTest::newRow("0x-1") << "0x-1" << false << 0;
    QTest::newRow("00x10") << "00x10" << false << 0;
    QTest::newRow("0x0x5") << "0x0x5" << false << 0;
    QTest::newRow("$0x5") << "$0x5" << false << 0;
    QTest::newRow("0$5") << "0$5" << false << 0;
    // A NUL after the digits is rejected, so the parser goes by the whole text and does not stop
    // at a NUL.
    QTest::newRow("1 NUL") << QString("1") + QChar(0) << false << 0;
}

void TestNumberText::parseInteger()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, expected);

    std::int32_t value = 0;
    // errorOf gives no message when the call returns and the thrown message when it fails;
    // integerMessage builds the text that messages() checks literally.
    const std::optional<QString> error = errorOf([&] { value = ParseIntegerText(u16(text)); });
    if (valid) {
        QVERIFY2(!error, qPrintable(error.value_or(QString())));
        QCOMPARE(value, expected);
    } else {
        QVERIFY2(error, "accepted");
        QCOMPARE(*error, integerMessage(text));
    }
}

// Rows for both parsers: the integer message wraps the text in doubled single quotes, the decimal
// message in single ones.
void TestNumberText::messages_data()
{
    QTest::addColumn<bool>("decimal");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // The whole text goes in once, literally: nothing in it is a format directive.
    QTest::newRow("integer abc") << false << "abc"
                                 << QStringLiteral("''abc'' は整数ではありません");
    QTest::newRow("integer empty") << false << "" << QStringLiteral("'''' は整数ではありません");
    QTest::newRow("integer 12 ") << false << "12 "
                                 << QStringLiteral("''12 '' は整数ではありません");
    QTest::newRow("integer %s%1%n")
        << false << "%s%1%n" << QStringLiteral("''%s%1%n'' は整数ではありません");
    // A NUL inside the text survives into Message unchanged.
    QTest::newRow("integer a NUL b")
        << false << QString("a") + QChar(0) + "b"
        << QStringLiteral("''a") + QChar(0) + QStringLiteral("b'' は整数ではありません");
    QTest::newRow("decimal empty")
        << true << "" << QStringLiteral("'' は浮動小数点数ではありません");
    QTest::newRow("decimal 1,5") << true << "1,5"
                                 << QStringLiteral("'1,5' は浮動小数点数ではありません");
    QTest::newRow("decimal %s") << true << " %s "
                                << QStringLiteral("' %s ' は浮動小数点数ではありません");
    // Well-formed but beyond the extended format, it gets the same message as malformed text.
    QTest::newRow("decimal 1e4933")
        << true << "1e4933" << QStringLiteral("'1e4933' は浮動小数点数ではありません");
    QTest::newRow("decimal surrogate pair")
        << true << QStringLiteral("\U0001F600")
        << QStringLiteral("'\U0001F600' は浮動小数点数ではありません");
}

void TestNumberText::messages()
{
    QFETCH(bool, decimal);
    QFETCH(QString, text);
    QFETCH(QString, expected);

    try {
        if (decimal)
            ParseDecimalNumberText(u16(text));
        else
            ParseIntegerText(u16(text));
        // Reached only when the parser returns instead of throwing ConversionError.
        QFAIL("accepted");
    } catch (const ConversionError &e) {
        QCOMPARE(QString::fromStdU16String(e.Message), expected);
        // what() is the same text in UTF-8 (up to a NUL, where C strings end).
        QCOMPARE(QString::fromUtf8(e.what()), expected.left(expected.indexOf(QChar(0))));
    }
}

// The expected column is the low 32 bits of the value truncated toward zero into a signed 64-bit
// integer: 4294967296 is 2^32 and leaves 0, -1 leaves 0xFFFFFFFF.
void TestNumberText::parseDecimal_data()
{
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<uint>("expected");
    const QChar point(u'.');
    const QChar comma(u',');

    // Integers
    QTest::newRow("4278190335") << point << "4278190335" << true << 0xFF0000FFu;
    QTest::newRow("4294967295") << point << "4294967295" << true << 0xFFFFFFFFu;
    QTest::newRow("4294967296") << point << "4294967296" << true << 0u;
    QTest::newRow("-1") << point << "-1" << true << 0xFFFFFFFFu;
    // -(2^32 - 1) in two's complement has low 32 bits 1.
    QTest::newRow("-4294967295") << point << "-4294967295" << true << 1u;
    QTest::newRow("-0") << point << "-0" << true << 0u;
    QTest::newRow("+007") << point << "+007" << true << 7u;

    // Fractions truncate toward zero
    QTest::newRow("255.9") << point << "255.9" << true << 0xFFu;
    // Truncation, not flooring: -0.5 becomes 0 and -1.5 becomes -1, shown as 0xFFFFFFFF.
    QTest::newRow("-0.5") << point << "-0.5" << true << 0u;
    QTest::newRow("-1.5") << point << "-1.5" << true << 0xFFFFFFFFu;
    QTest::newRow("16777215.5") << point << "16777215.5" << true << 0x00FFFFFFu;

    // Exponents
    QTest::newRow("1e3") << point << "1e3" << true << 0x3E8u;
    QTest::newRow("1E3") << point << "1E3" << true << 0x3E8u;
    QTest::newRow("2.55e2") << point << "2.55e2" << true << 0xFFu;
    QTest::newRow("25500e-2") << point << "25500e-2" << true << 0xFFu;
    // 1e10 is 0x2540BE400; only 0x540BE400 remains after dropping the bits above 32.
    QTest::newRow("1e10") << point << "1e10" << true << 0x540BE400u;
    QTest::newRow("12e-1") << point << "12e-1" << true << 1u;
    // An exponent marker with no digits, with or without a sign, acts as e0.
    QTest::newRow("1e") << point << "1e" << true << 1u;
    QTest::newRow("1e+") << point << "1e+" << true << 1u;
    QTest::newRow("1e-") << point << "1e-" << true << 1u;
    QTest::newRow("1.5e") << point << "1.5e" << true << 1u;
    QTest::newRow("0e4999") << point << "0e4999" << true << 0u;

    // Mantissa forms
    QTest::newRow("  12  ") << point << "  12  " << true << 0xCu;
    // The mantissa may be the separator alone, signed or not, and then reads as 0.
    QTest::newRow(".") << point << "." << true << 0u;
    QTest::newRow("5.") << point << "5." << true << 5u;
    QTest::newRow(".5") << point << ".5" << true << 0u;
    QTest::newRow("-.") << point << "-." << true << 0u;
    QTest::newRow(".e5") << point << ".e5" << true << 0u;

    // The 64-bit rounding of stage 1 decides the truncation
    QTest::newRow("4294967295.9999999") << point << "4294967295.9999999" << true << 0xFFFFFFFFu;
    QTest::newRow("4294967295.99999999999999999999999999")
        << point << "4294967295.99999999999999999999999999" << true << 0u;
    QTest::newRow("9223372036854775807.25")
        << point << "9223372036854775807.25" << true << 0xFFFFFFFFu;
    QTest::newRow("9223372036854775807.75") << point << "9223372036854775807.75" << true << 0u;

    // Signed 64-bit range: outside it the result is 8000000000000000, low 32 bits 0
    QTest::newRow("9223372036854775807") << point << "9223372036854775807" << true << 0xFFFFFFFFu;
    QTest::newRow("9223372036854775808") << point << "9223372036854775808" << true << 0u;
    QTest::newRow("-9223372036854775807") << point << "-9223372036854775807" << true << 1u;
    // The 64-bit minimum itself also has low 32 bits 0, so it looks the same as an out-of-range
    // value.
    QTest::newRow("-9223372036854775808") << point << "-9223372036854775808" << true << 0u;
    QTest::newRow("-9223372036854775809") << point << "-9223372036854775809" << true << 0u;
    QTest::newRow("18446744073709551615") << point << "18446744073709551615" << true << 0u;
    QTest::newRow("18446744073709551616") << point << "18446744073709551616" << true << 0u;
    QTest::newRow("1e19") << point << "1e19" << true << 0u;
    QTest::newRow("-1e19") << point << "-1e19" << true << 0u;
    // The exponent is applied before the range check: this is exactly 2^63-1.
    QTest::newRow("92233720368547758.07e2")
        << point << "92233720368547758.07e2" << true << 0xFFFFFFFFu;

    // Exponent digits are read until the exponent reaches 500
    QTest::newRow("1e0500") << point << "1e0500" << true << 0u;
    QTest::newRow("1e-0500") << point << "1e-0500" << true << 0u;
    QTest::newRow("1e00000000000000000001") << point << "1e00000000000000000001" << true << 10u;
    QTest::newRow("1e499") << point << "1e499" << true << 0u;
    QTest::newRow("1e5000") << point << "1e5000" << false << 0u;
    QTest::newRow("1e-5000") << point << "1e-5000" << false << 0u;

    // Limits of the extended format
    QTest::newRow("1e4932") << point << "1e4932" << true << 0u;
    QTest::newRow("1.18973149535723176505e4932")
        << point << "1.18973149535723176505e4932" << true << 0u;
    QTest::newRow("1.18973149535723176506e4932")
        << point << "1.18973149535723176506e4932" << false << 0u;
    QTest::newRow("1e4933") << point << "1e4933" << false << 0u;
    QTest::newRow("-1e4933") << point << "-1e4933" << false << 0u;
    QTest::newRow("1e4999") << point << "1e4999" << false << 0u;
    // 0.0001e4935 is 1e4931, so overflow is judged on the value, not on the exponent alone.
    QTest::newRow("0.0001e4935") << point << "0.0001e4935" << true << 0u;
    QTest::newRow("1e-4999") << point << "1e-4999" << true << 0u;
    // Values too small for the extended format are accepted and give 0.
    QTest::newRow("4e-4951") << point << "4e-4951" << true << 0u;

    // Malformed
    QTest::newRow("1,5") << point << "1,5" << false << 0u;
    QTest::newRow("1 000") << point << "1 000" << false << 0u;
    QTest::newRow("1.5.2") << point << "1.5.2" << false << 0u;
    QTest::newRow("1..") << point << "1.." << false << 0u;
    QTest::newRow("$10") << point << "$10" << false << 0u;
    QTest::newRow("0x10") << point << "0x10" << false << 0u;
    QTest::newRow("INF") << point << "INF" << false << 0u;
    QTest::newRow("NAN") << point << "NAN" << false << 0u;
    QTest::newRow("e5") << point << "e5" << false << 0u;
    QTest::newRow("- 5") << point << "- 5" << false << 0u;
    QTest::newRow("++1") << point << "++1" << false << 0u;
    QTest::newRow("1e+-5") << point << "1e+-5" << false << 0u;
    QTest::newRow("1e 5") << point << "1e 5" << false << 0u;
    QTest::newRow("+") << point << "+" << false << 0u;
    QTest::newRow("empty") << point << "" << false << 0u;
    QTest::newRow("blanks") << point << "   " << false << 0u;
    QTest::newRow("tab 1") << point << "\t1" << false << 0u;
    QTest::newRow("1 tab") << point << "1\t" << false << 0u;
    QTest::newRow("no-break space 1") << point << QStringLiteral("\u00A0") + "1" << false << 0u;
    QTest::newRow("1 ideographic space") << point << "1" + QStringLiteral("\u3000") << false << 0u;
    QTest::newRow("full-width 1") << point << QStringLiteral("\uFF11") << false << 0u;
    QTest::newRow("1 full-width e 3") << point << QStringLiteral("1\uFF453") << false << 0u;
    QTest::newRow("1 NUL") << point << QString("1") + QChar(0) << false << 0u;

    // With a comma for the separator, as under a German desktop: the point is then no separator.
    QTest::newRow("comma: 1,5") << comma << "1,5" << true << 1u;
    QTest::newRow("comma: -1,5") << comma << "-1,5" << true << 0xFFFFFFFFu;
    QTest::newRow("comma: 255,9e0") << comma << "255,9e0" << true << 0xFFu;
    QTest::newRow("comma: 4294967295,9999999")
        << comma << "4294967295,9999999" << true << 0xFFFFFFFFu;
    QTest::newRow("comma: ,") << comma << "," << true << 0u;
    QTest::newRow("comma: 1.5") << comma << "1.5" << false << 0u;
    QTest::newRow("comma: .") << comma << "." << false << 0u;
    QTest::newRow("comma: 1,5,2") << comma << "1,5,2" << false << 0u;
}

void TestNumberText::parseDecimal()
{
    QFETCH(QChar, separator);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(uint, expected);

    // Set before both passes so the shortcut and the general path read the same separator.
    SetDecimalSeparator(separator.unicode());
    // The public parser takes the shortcuts; the general path must agree with it everywhere.
    for (const DecimalPath path : {DecimalPath::Fastest, DecimalPath::General}) {
        ColorValue value = 0;
        const std::optional<QString> error = errorOf([&] {
            value = path == DecimalPath::Fastest
                        ? ParseDecimalNumberText(u16(text))
                        : detail::ParseDecimalNumberTextVia(u16(text), path);
        });
        if (valid) {
            QVERIFY2(!error, qPrintable(error.value_or(QString())));
            QCOMPARE(value, expected);
        } else {
            QVERIFY2(error, "accepted");
            QCOMPARE(*error, decimalMessage(text));
        }
    }
    // The integer parser never reads the separator.
    QVERIFY(errorOf([&] { ParseIntegerText(u16(QStringLiteral("1") + separator + u'5')); }));
}

// The locale's decimal point is used only when it is a single UTF-16 unit; empty or longer text
// falls back to the point.
void TestNumberText::separatorFromLocale_data()
{
    QTest::addColumn<QString>("localePoint");
    QTest::addColumn<QChar>("expected");

    QTest::newRow(",") << "," << QChar(u',');
    QTest::newRow(".") << "." << QChar(u'.');
    QTest::newRow("arabic decimal separator") << QStringLiteral("\u066B") << QChar(u'\u066B');
    QTest::newRow("empty") << "" << QChar(u'.');
    QTest::newRow("two units") << ",," << QChar(u'.');
}

void TestNumberText::separatorFromLocale()
{
    QFETCH(QString, localePoint);
    QFETCH(QChar, expected);
    QCOMPARE(QChar(DecimalSeparatorFromLocale(u16(localePoint))), expected);
}

// Only text parsing is tested, so a QCoreApplication main without GUI is enough.
QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
