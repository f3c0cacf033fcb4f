// A colour as code and stylesheets write it: the ready-to-paste texts of a number, and the CSS
// forms read from a pasted text.

#include "colorcode.h"

#include <QtTest>

using namespace tintalo;

class TestColorCode : public QObject
{
    Q_OBJECT

private slots:
    void codeTexts_data();
    void codeTexts();
    void cssColor_data();
    void cssColor();
};

void TestColorCode::codeTexts_data()
{
    QTest::addColumn<uint>("value");
    QTest::addColumn<QString>("cHex");
    QTest::addColumn<QString>("pascalHex");
    QTest::addColumn<QString>("css");

    // Red, green and blue are the low three bytes with blue lowest, so 0xFF0000FF is pure blue and
    // its stylesheet form is #0000FF.
    QTest::newRow("FF0000FF") << 0xFF0000FFu << "0xFF0000FF"
                              << "$FF0000FF"
                              << "#0000FF";
    // The alpha byte is in the numbers and not in the stylesheet colour.
    QTest::newRow("00102030") << 0x00102030u << "0x00102030"
                              << "$00102030"
                              << "#102030";
    QTest::newRow("80ABCDEF") << 0x80ABCDEFu << "0x80ABCDEF"
                              << "$80ABCDEF"
                              << "#ABCDEF";
}

void TestColorCode::codeTexts()
{
    QFETCH(uint, value);
    QFETCH(QString, cHex);
    QFETCH(QString, pascalHex);
    QFETCH(QString, css);
    // The texts come back as UTF-16 strings and are converted only to compare them.
    const CodeTexts texts = ColorToCodeTexts(value);
    QCOMPARE(QString::fromStdU16String(texts.CHex), cHex);
    QCOMPARE(QString::fromStdU16String(texts.PascalHex), pascalHex);
    QCOMPARE(QString::fromStdU16String(texts.Css), css);
}

void TestColorCode::cssColor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("read");
    // The columns run blue, green, red, the reverse of how the text writes them.
    QTest::addColumn<int>("blue");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("red");

    // #RRGGBB and #RGB
    QTest::newRow("#1E90FF") << "#1E90FF" << true << 255 << 144 << 30;
    QTest::newRow("#1e90ff") << "#1e90ff" << true << 255 << 144 << 30;
    // Each digit of the short form is doubled: F, 8 and 0 become FF = 255, 88 = 136 and 00 = 0.
    QTest::newRow("#F80") << "#F80" << true << 0 << 136 << 255;
    QTest::newRow("#000") << "#000" << true << 0 << 0 << 0;
    // Whitespace around the colour, including a trailing newline from a paste, is skipped.
    QTest::newRow("  #FFFFFF\\n") << "  #FFFFFF\n" << true << 255 << 255 << 255;
    // rgb()
    QTest::newRow("rgb(30, 144, 255)") << "rgb(30, 144, 255)" << true << 255 << 144 << 30;
    QTest::newRow("rgb(30,144,255)") << "rgb(30,144,255)" << true << 255 << 144 << 30;
    // The function name may be in capitals, and spaces or tabs may stand around each number and
    // comma.
    QTest::newRow("RGB( 0 ,\\t7, 255 )") << "RGB( 0 ,\t7, 255 )" << true << 255 << 7 << 0;
    // Leading zeros are read as long as a number has at most three digits; the four-digit row
    // further down is refused.
    QTest::newRow("rgb(000,001,010)") << "rgb(000,001,010)" << true << 10 << 1 << 0;
    // Not a colour of these forms
    QTest::newRow("empty") << "" << false << 0 << 0 << 0;
    QTest::newRow("#") << "#" << false << 0 << 0 << 0;
    QTest::newRow("1E90FF") << "1E90FF" << false << 0 << 0 << 0;
    QTest::newRow("#1E90F") << "#1E90F" << false << 0 << 0 << 0;
    QTest::newRow("#1E90FF80") << "#1E90FF80" << false << 0 << 0 << 0;
    QTest::newRow("#GG0000") << "#GG0000" << false << 0 << 0 << 0;
    QTest::newRow("# 1E90FF") << "# 1E90FF" << false << 0 << 0 << 0;
    // Full-width digits are not hexadecimal digits here.
    QTest::newRow("#１２３ (full-width)") << "#１２３" << false << 0 << 0 << 0;
    QTest::newRow("color: #1E90FF") << "color: #1E90FF" << false << 0 << 0 << 0;
    // Each component must lie in 0 to 255 and be written as plain digits: no sign, no percent, no
    // space inside the number.
    QTest::newRow("rgb(256, 0, 0)") << "rgb(256, 0, 0)" << false << 0 << 0 << 0;
    QTest::newRow("rgb(-1, 0, 0)") << "rgb(-1, 0, 0)" << false << 0 << 0 << 0;
    QTest::newRow("rgb(1 0, 0, 0)") << "rgb(1 0, 0, 0)" << false << 0 << 0 << 0;
    QTest::newRow("rgb(0001, 0, 0)") << "rgb(0001, 0, 0)" << false << 0 << 0 << 0;
    QTest::newRow("rgb(50%, 0, 0)") << "rgb(50%, 0, 0)" << false << 0 << 0 << 0;
    QTest::newRow("rgb(0, 0)") << "rgb(0, 0)" << false << 0 << 0 << 0;
    QTest::newRow("rgb(0, 0, 0, 0)") << "rgb(0, 0, 0, 0)" << false << 0 << 0 << 0;
    QTest::newRow("rgb(0,,0)") << "rgb(0,,0)" << false << 0 << 0 << 0;
    QTest::newRow("rgb(0 0 0)") << "rgb(0 0 0)" << false << 0 << 0 << 0;
    QTest::newRow("rgb(0, 0, 0") << "rgb(0, 0, 0" << false << 0 << 0 << 0;
    // No space may come between rgb and the opening parenthesis.
    QTest::newRow("rgb (0, 0, 0)") << "rgb (0, 0, 0)" << false << 0 << 0 << 0;
    QTest::newRow("rgba(0, 0, 0, 1)") << "rgba(0, 0, 0, 1)" << false << 0 << 0 << 0;
    QTest::newRow("rgb(0, 0, 0);") << "rgb(0, 0, 0);" << false << 0 << 0 << 0;
    QTest::newRow("red") << "red" << false << 0 << 0 << 0;
}

void TestColorCode::cssColor()
{
    QFETCH(QString, text);
    QFETCH(bool, read);
    QFETCH(int, blue);
    QFETCH(int, green);
    QFETCH(int, red);
    // The result is optional; a text that cannot be read yields no value rather than black.
    const auto components = ParseCssColorText(text.toStdU16String());
    QCOMPARE(components.has_value(), read);
    if (read) {
        QCOMPARE(components->Blue, blue);
        QCOMPARE(components->Green, green);
        QCOMPARE(components->Red, red);
    }
}

// The functions under test need no application object.
QTEST_APPLESS_MAIN(TestColorCode)
#include "tst_colorcode.moc"
