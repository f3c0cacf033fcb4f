// The packed colour value: packing, splitting and the three text forms.

#include "colorvalue.h"

#include <QtTest>

#include <climits>
#include <cstdint>

using namespace tintalo;

class TestColorValue : public QObject
{
    Q_OBJECT

private slots:
    void componentsToColor_data();
    void componentsToColor();
    void colorToComponents_data();
    void colorToComponents();
    void textForms_data();
    void textForms();
    void componentToText_data();
    void componentToText();
};

void TestColorValue::componentsToColor_data()
{
    QTest::addColumn<int>("blue");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("red");
    QTest::addColumn<uint>("expected");

    // Packing always puts FF in the top byte, then red, green and blue, with blue in the lowest
    // byte.
    QTest::newRow("0,0,0") << 0 << 0 << 0 << 0xFF000000u;
    QTest::newRow("255,0,0") << 255 << 0 << 0 << 0xFF0000FFu;
    QTest::newRow("0,0,255") << 0 << 0 << 255 << 0xFFFF0000u;
    // Red 48 = 0x30, green 32 = 0x20, blue 16 = 0x10 give 0xFF302010.
    QTest::newRow("16,32,48") << 16 << 32 << 48 << 0xFF302010u;
    // Out of range: only the low 8 bits of each component count, in two's complement.
    QTest::newRow("-1,256,300") << -1 << 256 << 300 << 0xFF2C00FFu;
    // INT_MIN and -256 both have a low byte of 00 and INT_MAX has FF, so only green is set.
    QTest::newRow("INT_MIN,INT_MAX,-256") << INT_MIN << INT_MAX << -256 << 0xFF00FF00u;
}

void TestColorValue::componentsToColor()
{
    QFETCH(int, blue);
    QFETCH(int, green);
    QFETCH(int, red);
    QFETCH(uint, expected);
    QCOMPARE(ComponentsToColor(blue, green, red), expected);
}

void TestColorValue::colorToComponents_data()
{
    QTest::addColumn<uint>("value");
    QTest::addColumn<int>("blue");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("red");

    // Unpacking ignores the top byte: 0x7F123456 gives red 0x12, green 0x34, blue 0x56.
    QTest::newRow("7F123456") << 0x7F123456u << 0x56 << 0x34 << 0x12;
    QTest::newRow("80000000 (alpha dropped)") << 0x80000000u << 0 << 0 << 0;
    QTest::newRow("FFFFFFFF") << 0xFFFFFFFFu << 255 << 255 << 255;
    QTest::newRow("00102030") << 0x00102030u << 0x30 << 0x20 << 0x10;
}

void TestColorValue::colorToComponents()
{
    QFETCH(uint, value);
    QFETCH(int, blue);
    QFETCH(int, green);
    QFETCH(int, red);
    const Components c = ColorToComponents(value);
    QCOMPARE(c.Blue, blue);
    QCOMPARE(c.Green, green);
    QCOMPARE(c.Red, red);
}

void TestColorValue::textForms_data()
{
    QTest::addColumn<uint>("value");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("decimal");

    QTest::newRow("FF0000FF") << 0xFF0000FFu << "FF0000FF"
                              << "4278190335";
    QTest::newRow("FF000000") << 0xFF000000u << "FF000000"
                              << "4278190080";
    QTest::newRow("FF2C00FF") << 0xFF2C00FFu << "FF2C00FF"
                              << "4281073919";
    // The integer -1: read as unsigned, never "-1".
    QTest::newRow("FFFFFFFF") << 0xFFFFFFFFu << "FFFFFFFF"
                              << "4294967295";
    // The hex form is always eight digits, padded with zeros, while the decimal has no padding:
    // 0x12AB is 4779.
    QTest::newRow("000012AB (leading zeros)") << 0x12ABu << "000012AB"
                                              << "4779";
    // Zero is eight zeros in hex and a single 0 in decimal.
    QTest::newRow("0") << 0u << "00000000"
                       << "0";
    // Hex letters come out in capitals.
    QTest::newRow("ABCDEF09 (capitals)") << 0xABCDEF09u << "ABCDEF09"
                                         << "2882400009";
}

void TestColorValue::textForms()
{
    QFETCH(uint, value);
    QFETCH(QString, hex);
    QFETCH(QString, decimal);
    // Both forms come back as UTF-16 strings.
    QCOMPARE(QString::fromStdU16String(ColorToHexText(value)), hex);
    QCOMPARE(QString::fromStdU16String(ColorToDecimalText(value)), decimal);
}

void TestColorValue::componentToText_data()
{
    QTest::addColumn<int>("component");
    QTest::addColumn<QString>("expected");

    // A component is written as a plain signed decimal with no masking to a byte, unlike
    // ComponentsToColor.
    QTest::newRow("0") << 0 << "0";
    QTest::newRow("255") << 255 << "255";
    QTest::newRow("-5") << -5 << "-5";
    QTest::newRow("INT_MAX") << INT_MAX << "2147483647";
    // The most negative int is written out in full.
    QTest::newRow("INT_MIN") << INT_MIN << "-2147483648";
}

void TestColorValue::componentToText()
{
    QFETCH(int, component);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdU16String(ComponentToText(component)), expected);
}

// Nothing here needs an application object.
QTEST_APPLESS_MAIN(TestColorValue)
#include "tst_colorvalue.moc"
