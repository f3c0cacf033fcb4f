// The exact checker of the decimal parser (exactdecimal.h) and both of the parser's paths
// against results worked out by hand: plain values, malformed texts, the exponent's limit, the
// signed 64-bit range, ties of the 64-bit significand and the overflow edge.

#include "decimalreference.h"
#include "exactdecimal.h"
#include "numbertext.h"
#include "parsetest.h"

#include <QtTest>

using namespace tintalo;
using namespace tintalo::test;

class tst_DecimalChecker : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { SetDecimalSeparator(u'.'); }

    void checkerAndParserAgreeWithHandDerivedResults_data();
    void checkerAndParserAgreeWithHandDerivedResults();
};

void tst_DecimalChecker::checkerAndParserAgreeWithHandDerivedResults_data()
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

void tst_DecimalChecker::checkerAndParserAgreeWithHandDerivedResults()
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

QTEST_APPLESS_MAIN(tst_DecimalChecker)
#include "tst_decimalchecker.moc"
