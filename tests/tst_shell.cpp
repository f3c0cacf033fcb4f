// The application shell: the start-up sequence with its exit status, the error display with
// its exact text, title, icon and button, and the shutdown through the exit button and the
// title bar. Start-up runs in-process, through the same execute that the entry point calls.

#include "boxcatcher.h"
#include "handlerguard.h"
#include "tapplication.h"
#include "tbutton.h"
#include "tform1.h"

#include <QClipboard>
#include <QTest>
#include <QWindow>

namespace {
// A form whose definition names a handler that the form does not have.
class TBrokenForm : public TForm
{
    Q_OBJECT
public:
    using TForm::TForm;
    void setupUi(QWidget *form)
    {
        auto *button = new TButton(form);
        button->setObjectName(QStringLiteral("Button1"));
        button->setProperty("OnClick", QByteArray("Button1Clik"));
    }
};
TBrokenForm *BrokenForm = nullptr;

// Runs the whole program in-process: start-up, then `whileRunning` inside the loop, and fails
// the loop out if nothing ended it within ten minutes, a safety net rather than a time limit
// (under emulation the long texts alone take many seconds). Returns the exit status.
int RunProgram(const std::function<void()> &whileRunning, bool *timedOut)
{
    TApplication application;
    *timedOut = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [timedOut] {
        *timedOut = true;
        QCoreApplication::exit(0);
    });
    return application.execute([&] {
        Application->Initialize();
        Application->CreateForm(Form1);
        QTimer::singleShot(0, [&] {
            watchdog.start(600000);
            if (QTest::qWaitForWindowExposed(Form1))
                whileRunning();
        });
        Application->Run();
    });
}
} // namespace

class TestShell : public QObject
{
    Q_OBJECT

private slots:
    void exceptionText_data();
    void exceptionText();
    void conversionErrorBox_data();
    void conversionErrorBox();
    void twoFailingClicksInARow();
    void nonExceptionShowsEmptyBox();
    void longTypedTextReachesTheCommand();
    void exitStatus_data();
    void exitStatus();
    void startupFailureExitsNonZero();
    void resources();
};

void TestShell::exceptionText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "abc"
                            << "abc.";
    QTest::newRow("digit") << "x9"
                           << "x9.";
    QTest::newRow("slash") << "x/"
                           << "x/.";
    QTest::newRow("Japanese") << "整数ではありません"
                              << "整数ではありません.";
    QTest::newRow("full stop") << "abc."
                               << "abc.";
    QTest::newRow("space") << "abc "
                           << "abc ";
    QTest::newRow("exclamation") << "abc!"
                                 << "abc!";
    QTest::newRow("apostrophe") << "'abc'"
                                << "'abc'";
    QTest::newRow("parenthesis") << "(abc)"
                                 << "(abc)";
    QTest::newRow("comma") << "abc,"
                           << "abc,";
    QTest::newRow("hyphen") << "abc-"
                            << "abc-";
    QTest::newRow("empty") << ""
                           << "";
}

void TestShell::exceptionText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(TApplication::exceptionText(message.toStdU16String()), shown);
}

void TestShell::conversionErrorBox_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("shown");
    QTest::newRow("abc in Edit1") << "Edit1"
                                  << "abc"
                                  << "Button1"
                                  << "''abc'' は整数ではありません.";
    QTest::newRow("xyz in Edit4") << "Edit4"
                                  << "xyz"
                                  << "Button2"
                                  << "'xyz' は浮動小数点数ではありません.";
    // Typed text reaches the box literally: no markup, no format directives.
    QTest::newRow("<b>x</b> in Edit4") << "Edit4"
                                       << "<b>x</b>"
                                       << "Button2"
                                       << "'<b>x</b>' は浮動小数点数ではありません.";
    QTest::newRow("%1%s in Edit4") << "Edit4"
                                   << "%1%s"
                                   << "Button2"
                                   << "'%1%s' は浮動小数点数ではありません.";
}

void TestShell::conversionErrorBox()
{
    QFETCH(QString, edit);
    QFETCH(QString, text);
    QFETCH(QString, button);
    QFETCH(QString, shown);
    BoxCatcher boxes;
    QString labelsAfterBox;
    QWidget *mainForm = nullptr;
    bool timedOut = false;
    const int status = RunProgram(
        [&] {
            mainForm = Form1;
            Form1->findChild<TEdit *>(edit)->setText(text);
            QTest::mouseClick(Form1->findChild<QAbstractButton *>(button), Qt::LeftButton);
            labelsAfterBox = Form1->Label4->text() + Form1->Label12->text();
            Form1->close();
        },
        &timedOut);
    QVERIFY(!timedOut);
    QCOMPARE(status, 0);
    QCOMPARE(boxes.boxes.size(), 1);
    const ShownBox &box = boxes.boxes.first();
    QCOMPARE(box.text, shown);
    QCOMPARE(box.title, QString());
    QVERIFY(!box.hasIcon);
    QCOMPARE(box.shownText, shown); // literally, not read as markup
    QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
    QVERIFY(!box.buttonHasIcon);
    QVERIFY(box.owner != nullptr);
    QCOMPARE(box.owner, mainForm); // owned by the main window
    QCOMPARE(labelsAfterBox, QString());
}

void TestShell::twoFailingClicksInARow()
{
    BoxCatcher boxes;
    bool stillShown = false;
    bool timedOut = false;
    const int status = RunProgram(
        [&] {
            Form1->Edit1->setText(QStringLiteral("abc"));
            QTest::mouseClick(Form1->Button1, Qt::LeftButton);
            Form1->Edit4->setText(QStringLiteral("xyz"));
            QTest::mouseClick(Form1->Button2, Qt::LeftButton);
            stillShown = Form1->isVisible();
            Form1->close();
        },
        &timedOut);
    QVERIFY(!timedOut);
    QCOMPARE(status, 0);
    QVERIFY(stillShown);
    QCOMPARE(boxes.boxes.size(), 2);
    QCOMPARE(boxes.boxes[0].text, QStringLiteral("''abc'' は整数ではありません."));
    QCOMPARE(boxes.boxes[1].text, QStringLiteral("'xyz' は浮動小数点数ではありません."));
}

void TestShell::nonExceptionShowsEmptyBox()
{
    TApplication application;
    BoxCatcher boxes;
    runHandler([] { throw 42; });
    runHandler([] { throw std::runtime_error("not one of ours"); });
    QCOMPARE(boxes.boxes.size(), 2);
    QCOMPARE(boxes.boxes[0].text, QString());
    QCOMPARE(boxes.boxes[1].text, QString());
    QCOMPARE(boxes.boxes[0].owner, nullptr); // no main form yet
}

// A number past Qt's default limit of 32,767 characters, pasted into Edit4: the command sees all
// of it, so leading zeros do not cut the number down to a wrong result. A bad text of 100,000
// characters gets its box, and after OK the window takes the next click.
void TestShell::longTypedTextReachesTheCommand()
{
    BoxCatcher boxes;
    QString longNumberResult, nextRunLabel;
    bool timedOut = false;
    const QString badText = QString(100000, u'9').replace(7, 1, u'z');
    const int status = RunProgram(
        [&] {
            QApplication::clipboard()->setText(QString(40000, u'0') + QStringLiteral("4278190335"));
            Form1->Edit4->setFocus();
            QTest::keySequence(Form1->Edit4, QKeySequence::Paste);
            QTest::mouseClick(Form1->Button2, Qt::LeftButton);
            longNumberResult = Form1->Label12->text();
            Form1->Edit4->setText(badText);
            QTest::mouseClick(Form1->Button2, Qt::LeftButton);
            Form1->Edit4->setText(QStringLiteral("255"));
            QTest::mouseClick(Form1->Button2, Qt::LeftButton);
            nextRunLabel = Form1->Label13->text();
            Form1->close();
        },
        &timedOut);
    QVERIFY(!timedOut);
    QCOMPARE(status, 0);
    QCOMPARE(longNumberResult, QStringLiteral("FF0000FF"));
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].text,
             u'\'' + badText + QStringLiteral("' は浮動小数点数ではありません."));
    QCOMPARE(nextRunLabel, QStringLiteral("255"));
}

void TestShell::exitStatus_data()
{
    QTest::addColumn<bool>("titleBar");
    QTest::newRow("終了 clicked") << false;
    QTest::newRow("close box of the title bar") << true;
}

void TestShell::exitStatus()
{
    QFETCH(bool, titleBar);
    BoxCatcher boxes;
    bool timedOut = false;
    const int status = RunProgram(
        [&] {
            if (titleBar) {
                // What the window system sends for the close box, the system menu and Alt+F4.
                Form1->windowHandle()->close();
            } else {
                const QPoint centre = Form1->CornerButton1->boxToParent()
                                          .map(QRectF(Form1->CornerButton1->bounds()).center() -
                                               Form1->CornerButton1->bounds().topLeft())
                                          .toPoint();
                QTest::mouseClick(Form1->windowHandle(), Qt::LeftButton, {}, centre);
            }
        },
        &timedOut);
    QVERIFY(!timedOut);
    QCOMPARE(status, 0);
    QVERIFY(boxes.boxes.isEmpty());
    QCOMPARE(Form1, nullptr); // the application destroyed the window it owned
}

void TestShell::startupFailureExitsNonZero()
{
    BoxCatcher boxes;
    int status = -1;
    {
        TApplication application;
        status = application.execute([] {
            Application->Initialize();
            Application->CreateForm(BrokenForm);
            Application->Run();
        });
        QCOMPARE(BrokenForm, nullptr);
        QCOMPARE(application.mainForm(), nullptr);
    }
    QCOMPARE(status, 1);
    QCOMPARE(boxes.boxes.size(), 1);
    QVERIFY(boxes.boxes[0].text.contains(QStringLiteral("Button1Clik")));
    QCOMPARE(boxes.boxes[0].owner, nullptr);
}

// The version is set at start-up; the window icon, which the first frame does not need, once the
// loop has run after it, on the window as well.
void TestShell::resources()
{
    QApplication::setWindowIcon(QIcon()); // as an earlier start in this process left it
    bool timedOut = false;
    QList<QSize> appSizes, windowSizes;
    const int status = RunProgram(
        [&] {
            QTRY_VERIFY(!QApplication::windowIcon().isNull());
            appSizes = QApplication::windowIcon().availableSizes();
            windowSizes = Form1->windowIcon().availableSizes();
            Form1->close();
        },
        &timedOut);
    QVERIFY(!timedOut);
    QCOMPARE(status, 0);
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.0.0.0"));
    // The window icon carries 16 to 48 px; 256 px comes from the installed theme icon.
    for (int size : {16, 24, 32, 48}) {
        QVERIFY2(appSizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
        QVERIFY2(windowSizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
    }
}

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
