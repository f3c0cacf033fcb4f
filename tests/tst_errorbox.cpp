// The error box on its screen: however long the message, and whether or not it has anywhere to
// break a line, the box stays within the screen's available area with its OK button in sight,
// the text wraps within the box, and all of it can be scrolled into view. Runs again on a screen
// scaled by 2, where the same logical area has half the room.

#include "boxcatcher.h"
#include "tapplication.h"

#include <QTest>

#include <cmath>

class TestErrorBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fitsTheScreen_data();
    void fitsTheScreen();

private:
    std::unique_ptr<TApplication> m_application;
    QWidget m_owner;
};

void TestErrorBox::initTestCase()
{
    m_application = std::make_unique<TApplication>();
    m_application->Initialize(); // the program's font, which the Japanese text is set in
    m_owner.resize(640, 558);
    m_owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_owner));
}

void TestErrorBox::fitsTheScreen_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("scrolls");
    const auto repeated = [](const QString &piece, int length) {
        return piece.repeated(length / int(piece.size()) + 1).left(length);
    };
    QTest::newRow("short") << QStringLiteral("'xyz' は浮動小数点数ではありません.") << false;
    QTest::newRow("lines") << QStringLiteral("a\nb\n\nc") << false;
    QTest::newRow("50000 short lines") << QStringLiteral("a\n").repeated(50000) << true;
    QTest::newRow("digits between words")
        << QStringLiteral("'") + repeated(QStringLiteral("9"), 5000) +
               QStringLiteral("z' は整数ではありません")
        << true;
    QTest::newRow("32767 digits") << repeated(QStringLiteral("9"), 32767) << true;
    QTest::newRow("100000 digits") << repeated(QStringLiteral("9"), 100000) << true;
    QTest::newRow("32767 Japanese")
        << repeated(QStringLiteral("整数ではありません"), 32767) << true;
    QTest::newRow("100000 Japanese")
        << repeated(QStringLiteral("整数ではありません"), 100000) << true;
}

void TestErrorBox::fitsTheScreen()
{
    QFETCH(QString, text);
    QFETCH(bool, scrolls);
    ErrorBox box(text, &m_owner);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const ShownBox shown = BoxCatcher::Read(&box);
    qInfo("%s: box %d x %d on %d x %d available (device pixel ratio %g)", QTest::currentDataTag(),
          shown.frame.width(), shown.frame.height(), shown.screenArea.width(),
          shown.screenArea.height(), box.devicePixelRatioF());
    QCOMPARE(shown.shownText, text);
    QVERIFY(shown.screenArea.contains(shown.frame));
    QVERIFY(shown.okInSight);
    QVERIFY(shown.linesFitWidth);
    QVERIFY(shown.endReachable);
    QTextEdit *view = box.textView();
    QCOMPARE(view->verticalScrollBar()->maximum() > 0, scrolls);
    QCOMPARE(view->verticalScrollBar()->isVisible(), scrolls);
    // A message that fits takes just the height it needs; one that does not fills the room.
    if (!scrolls)
        QCOMPARE(view->height(), int(std::ceil(view->document()->size().height())));
    QCOMPARE(shown.owner, &m_owner);
}

QTEST_MAIN(TestErrorBox)
#include "tst_errorbox.moc"
