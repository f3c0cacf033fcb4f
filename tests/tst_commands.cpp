// The two conversion commands: result records, error order, and the conversion state.

#include "commands.h"
#include "exception.h"
#include "parsetest.h"

#include <QtTest>

#include <optional>

using namespace tintalo;
using namespace tintalo::test;

namespace {

// Converts the commands' UTF-16 results to QString, so that QCOMPARE can compare them with the
// data columns and print both sides when they differ.
QString q(const std::u16string &text)
{
    return QString::fromStdU16String(text);
}

// Seeds the shared conversion state that the commands write. Each test sets it to 7, 7, 7, 7
// first, so any field a run leaves unwritten still reads 7 and the test shows it.
void setState(std::int32_t blue, std::int32_t green, std::int32_t red, ColorValue number)
{
    LastBlue = blue;
    LastGreen = green;
    LastRed = red;
    LastNumber = number;
}

} // namespace

// Each command has a pair of data-driven slots: one for good inputs with their results and state,
// one for bad inputs with their message and state.
class TestCommands : public QObject
{
    Q_OBJECT

private slots:
    void rgbToNumber_data();
    void rgbToNumber();
    void rgbToNumberErrors_data();
    void rgbToNumberErrors();
    void numberToRgb_data();
    void numberToRgb();
    void numberToRgbErrors_data();
    void numberToRgbErrors();
};

void TestCommands::rgbToNumber_data()
{
    QTest::addColumn<QString>("blue");
    QTest::addColumn<QString>("green");
    QTest::addColumn<QString>("red");
    QTest::addColumn<uint>("number");
    QTest::addColumn<QString>("hexText");
    QTest::addColumn<QString>("decimalText");
    QTest::addColumn<int>("lastBlue");
    QTest::addColumn<int>("lastGreen");
    QTest::addColumn<int>("lastRed");

    // The number is 0xFF000000 | red << 16 | green << 8 | blue. For example, 16, 32, 48 gives
    // 0xFF302010, which is 4278190080 + 3153936 = 4281344016 in decimal.
    QTest::newRow("0,0,0") << "0"
                           << "0"
                           << "0" << 0xFF000000u << "FF000000"
                           << "4278190080" << 0 << 0 << 0;
    QTest::newRow("255,0,0") << "255"
                             << "0"
                             << "0" << 0xFF0000FFu << "FF0000FF"
                             << "4278190335" << 255 << 0 << 0;
    QTest::newRow("0,0,255") << "0"
                             << "0"
                             << "255" << 0xFFFF0000u << "FFFF0000"
                             << "4294901760" << 0 << 0 << 255;
    QTest::newRow("16,32,48") << "16"
                              << "32"
                              << "48" << 0xFF302010u << "FF302010"
                              << "4281344016" << 16 << 32 << 48;
    QTest::newRow("255,255,255") << "255"
                                 << "255"
                                 << "255" << 0xFFFFFFFFu << "FFFFFFFF"
                                 << "4294967295" << 255 << 255 << 255;
    // Out-of-range components count by their low 8 bits but are kept whole in the state.
    QTest::newRow("300,0,0") << "300"
                             << "0"
                             << "0" << 0xFF00002Cu << "FF00002C"
                             << "4278190124" << 300 << 0 << 0;
    // The low bytes are -1 → 0xFF for blue, 256 → 0x00 for green and 300 → 0x2C (300 - 256 = 44)
    // for red, giving 0xFF2C00FF. The state still holds -1, 256 and 300.
    QTest::newRow("-1,256,300") << "-1"
                                << "256"
                                << "300" << 0xFF2C00FFu << "FF2C00FF"
                                << "4281073919" << -1 << 256 << 300;
    // Component text is also read as hexadecimal, so "0xFF" counts the same as "255".
    QTest::newRow("0xFF,0,0") << "0xFF"
                              << "0"
                              << "0" << 0xFF0000FFu << "FF0000FF"
                              << "4278190335" << 255 << 0 << 0;
}

void TestCommands::rgbToNumber()
{
    QFETCH(QString, blue);
    QFETCH(QString, green);
    QFETCH(QString, red);
    QFETCH(uint, number);
    QFETCH(QString, hexText);
    QFETCH(QString, decimalText);
    QFETCH(int, lastBlue);
    QFETCH(int, lastGreen);
    QFETCH(int, lastRed);

    // After the run, all four state values must hold this run's values, none of them the seeded 7.
    setState(7, 7, 7, 7);
    const RgbToNumberResult result = RgbToNumber(u16(blue), u16(green), u16(red));
    QCOMPARE(result.Number, number);
    QCOMPARE(q(result.HexText), hexText);
    QCOMPARE(q(result.DecimalText), decimalText);
    QCOMPARE(LastBlue, lastBlue);
    QCOMPARE(LastGreen, lastGreen);
    QCOMPARE(LastRed, lastRed);
    // The number stored in the state is the same one returned in the result.
    QCOMPARE(LastNumber, number);
}

void TestCommands::rgbToNumberErrors_data()
{
    QTest::addColumn<QString>("blue");
    QTest::addColumn<QString>("green");
    QTest::addColumn<QString>("red");
    QTest::addColumn<QString>("message");
    // The state the failed run leaves, from 7, 7, 7, 7 before it.
    QTest::addColumn<int>("lastBlue");
    // Only blue and green have columns, because in these rows red and the number always keep the
    // seeded 7.
    QTest::addColumn<int>("lastGreen");

    // The first bad text decides; the ones after it are not parsed.
    QTest::newRow("abc,xyz,0") << "abc"
                               << "xyz"
                               << "0" << QStringLiteral("''abc'' は整数ではありません") << 7 << 7;
    // Blue's 1 is stored before green's empty text fails, so green and red keep the seeded 7. The
    // message quotes the empty text as four apostrophes.
    QTest::newRow("1,empty,2") << "1"
                               << ""
                               << "2" << QStringLiteral("'''' は整数ではありません") << 1 << 7;
    // Blue and green are stored as read, 300 and -2, and only red fails.
    QTest::newRow("300,-2,1.5") << "300"
                                << "-2"
                                << "1.5" << QStringLiteral("''1.5'' は整数ではありません") << 300
                                << -2;
}

void TestCommands::rgbToNumberErrors()
{
    QFETCH(QString, blue);
    QFETCH(QString, green);
    QFETCH(QString, red);
    QFETCH(QString, message);
    QFETCH(int, lastBlue);
    QFETCH(int, lastGreen);

    setState(7, 7, 7, 7);
    // errorOf gives the thrown message. A call that throws nothing yields "(accepted)", which
    // never matches a message, so the comparison fails with a readable value.
    QCOMPARE(errorOf([&] { RgbToNumber(u16(blue), u16(green), u16(red)); }).value_or("(accepted)"),
             message);
    // Blue (and green) of this run are already stored; red and the number keep theirs.
    QCOMPARE(LastBlue, lastBlue);
    QCOMPARE(LastGreen, lastGreen);
    QCOMPARE(LastRed, 7);
    QCOMPARE(LastNumber, 7u);
}

void TestCommands::numberToRgb_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("number");
    QTest::addColumn<QString>("hexText");
    QTest::addColumn<QString>("decimalText");
    QTest::addColumn<int>("blue");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("red");

    // Hexadecimal path
    QTest::newRow("0xFF102030") << "0xFF102030" << 0xFF102030u << "FF102030"
                                << "4279246896" << 48 << 32 << 16;
    // The upper-case prefix also selects the hexadecimal path. The zero alpha byte is kept, and
    // the decimal text is 0x102030 = 1048576 + 8192 + 48 = 1056816.
    QTest::newRow("0X00102030") << "0X00102030" << 0x00102030u << "00102030"
                                << "1056816" << 48 << 32 << 16;
    QTest::newRow("0xFFFFFFFF") << "0xFFFFFFFF" << 0xFFFFFFFFu << "FFFFFFFF"
                                << "4294967295" << 255 << 255 << 255;
    // The negative hexadecimal value wraps as 32-bit two's complement to 0xFFFFFFF0, so blue is
    // 0xF0 = 240 and green and red are 255.
    QTest::newRow("-0x10") << "-0x10" << 0xFFFFFFF0u << "FFFFFFF0"
                           << "4294967280" << 240 << 255 << 255;
    // Decimal path: no decimal text; the alpha byte is whatever the number has.
    QTest::newRow("4278190335") << "4278190335" << 0xFF0000FFu << "FF0000FF"
                                << "" << 255 << 0 << 0;
    QTest::newRow("255") << "255" << 0x000000FFu << "000000FF"
                         << "" << 255 << 0 << 0;
    // The fraction is dropped toward zero, so 255.9 gives 255.
    QTest::newRow("255.9") << "255.9" << 0x000000FFu << "000000FF"
                           << "" << 255 << 0 << 0;
    QTest::newRow("-1") << "-1" << 0xFFFFFFFFu << "FFFFFFFF"
                        << "" << 255 << 255 << 255;
    // 1e3 = 1000 = 0x3E8, so blue is 0xE8 = 232, green is 3 and red is 0.
    QTest::newRow("1e3") << "1e3" << 0x000003E8u << "000003E8"
                         << "" << 232 << 3 << 0;
    // 2^32 wraps to 0 in 32 bits.
    QTest::newRow("4294967296") << "4294967296" << 0u << "00000000"
                                << "" << 0 << 0 << 0;
}

void TestCommands::numberToRgb()
{
    QFETCH(QString, text);
    QFETCH(uint, number);
    QFETCH(QString, hexText);
    QFETCH(QString, decimalText);
    QFETCH(int, blue);
    QFETCH(int, green);
    QFETCH(int, red);

    setState(7, 7, 7, 7);
    const NumberToRgbResult result = NumberToRgb(u16(text));
    QCOMPARE(result.Number, number);
    QCOMPARE(q(result.HexText), hexText);
    QCOMPARE(q(result.DecimalText), decimalText);
    QCOMPARE(result.Blue, blue);
    QCOMPARE(result.Green, green);
    QCOMPARE(result.Red, red);
    // Each component's text is its value in decimal.
    QCOMPARE(q(result.BlueText), QString::number(blue));
    QCOMPARE(q(result.GreenText), QString::number(green));
    QCOMPARE(q(result.RedText), QString::number(red));
    // A successful run stores the number and all three components.
    QCOMPARE(LastNumber, number);
    QCOMPARE(LastBlue, blue);
    QCOMPARE(LastGreen, green);
    QCOMPARE(LastRed, red);
}

void TestCommands::numberToRgbErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    // The path, chosen by "0x"/"0X" anywhere, decides which message a bad text gets.
    QTest::newRow("10x5") << "10x5" << QStringLiteral("''10x5'' は整数ではありません");
    QTest::newRow("0x") << "0x" << QStringLiteral("''0x'' は整数ではありません");
    QTest::newRow("0x100000000") << "0x100000000"
                                 << QStringLiteral("''0x100000000'' は整数ではありません");
    QTest::newRow("1.5 0X") << "1.5 0X" << QStringLiteral("''1.5 0X'' は整数ではありません");
    // Without the prefix the text takes the decimal path, whose message quotes with single
    // apostrophes.
    QTest::newRow("$FF") << "$FF" << QStringLiteral("'$FF' は浮動小数点数ではありません");
    QTest::newRow("xFF") << "xFF" << QStringLiteral("'xFF' は浮動小数点数ではありません");
    QTest::newRow("empty") << "" << QStringLiteral("'' は浮動小数点数ではありません");
    // 1e4933 lies above the largest finite value the decimal path can hold, so it fails there
    // instead of wrapping.
    QTest::newRow("1e4933") << "1e4933" << QStringLiteral("'1e4933' は浮動小数点数ではありません");
}

void TestCommands::numberToRgbErrors()
{
    QFETCH(QString, text);
    QFETCH(QString, message);

    setState(7, 7, 7, 7);
    QCOMPARE(errorOf([&] { NumberToRgb(u16(text)); }).value_or("(accepted)"), message);
    // Unlike RgbToNumber, a failed NumberToRgb stores nothing, so all four values keep the seeded
    // 7.
    QCOMPARE(LastBlue, 7);
    QCOMPARE(LastGreen, 7);
    QCOMPARE(LastRed, 7);
    QCOMPARE(LastNumber, 7u);
}

// The commands need no widgets, so the tests run without an application object.
QTEST_APPLESS_MAIN(TestCommands)
#include "tst_commands.moc"
