// The main window as the user works it: the focus cycle, the buttons' keys, the click sequences
// of both conversions with their error boxes, and the turned exit button's hit-testing through
// the window's real mouse routing.

#include "boxcatcher.h"
#include "form1window.h"

#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

// Like TestForm1, one window is started once and opened and closed around every test function and
// data row.
class TestForm1Input : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_window.start(); }
    void init() { m_window.open(); }
    void cleanup() { m_window.close(); }

    void overlongEditIsRefusedWhole_data();
    void overlongEditIsRefusedWhole();
    void tabOrder();
    void buttonKeys_data();
    void buttonKeys();
    void enterConverts_data();
    void enterConverts();
    void rgbToNumberClicks();
    void numberToRgbClicks();
    void failingRunChangesNothing_data();
    void failingRunChangesNothing();
    void cornerButtonShape();
    void cornerButtonHitTest_data();
    void cornerButtonHitTest();
    void cornerButtonFringeReachesPreview();

private:
    // The one window the slots drive; clicks and keys go to its controls through form.
    Form1Window m_window;
};

void TestForm1Input::overlongEditIsRefusedWhole_data()
{
    // Each row starts Edit4 at a text the program sets, pastes a run of '5's at its end, and says
    // whether the paste goes in whole.
    QTest::addColumn<QString>("before"); // the box's text, set by the program
    QTest::addColumn<int>("pasted");     // characters pasted at its end
    QTest::addColumn<bool>("taken");
    // The rows sit at and around TEdit's length limit.
    const int limit = TEdit::MaxTextLength;
    // "12" plus limit - 2 characters is exactly the limit, so the paste is taken; one character
    // more and the whole paste is refused.
    QTest::newRow("to the limit") << QStringLiteral("12") << limit - 2 << true;
    QTest::newRow("one past the limit") << QStringLiteral("12") << limit - 1 << false;
    QTest::newRow("a million") << QString() << 1000000 << false;
    // The program may set a longer text; the user may still shorten it, never lengthen it.
    QTest::newRow("set past the limit") << QString(limit + 5, u'7') << 1 << false;
}

// Pasted by Ctrl+V (refused before it goes in) and typed (refused by the box's own check):
// never cut short, since the rest would convert as if it were the typed number.
void TestForm1Input::overlongEditIsRefusedWhole()
{
    QFETCH(QString, before);
    QFETCH(int, pasted);
    QFETCH(bool, taken);
    TEdit *edit = m_window.form->Edit4;
    // setText bypasses the limit, which the last row uses to start above it.
    edit->setText(before);
    edit->setFocus();
    // end(false) puts the cursor at the end with no selection, so the paste appends rather than
    // replacing text.
    edit->end(false);
    const QString paste(pasted, u'5');
    QGuiApplication::clipboard()->setText(paste);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    // Either the whole paste was appended or nothing changed; a cut-short paste fails both cases.
    QCOMPARE(edit->text(), taken ? before + paste : before);
    // A key at the limit, or past it, is refused the same way; below it, taken.
    edit->setText(QString(std::max<qsizetype>(TEdit::MaxTextLength, before.size()), u'8'));
    edit->end(false);
    const QString full = edit->text();
    // A typed key at or past the limit is refused.
    QTest::keyClick(edit, Qt::Key_9);
    QCOMPARE(edit->text(), full);
    // Backspace always shortens by one, even past the limit.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), full.chopped(1));
    QTest::keyClick(edit, Qt::Key_9);
    // At exactly the limit, the backspace leaves room for one key, so the 9 is taken; from limit +
    // 5, the text is still limit + 4 long and the 9 is refused.
    QCOMPARE(edit->text(),
             full.size() > TEdit::MaxTextLength ? full.chopped(1) : full.chopped(1) + u'9');
}

void TestForm1Input::tabOrder()
{
    // focusWidget() follows the active window, so the test waits until the form is active before
    // sending keys and reading the focus.
    QApplication::setActiveWindow(m_window.form.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.form.get()));
    m_window.form->Edit1->setFocus();
    // Seven Tabs from Edit1 visit each control that takes the focus once and wrap back to Edit1;
    // labels and the viewport are never visited.
    const QStringList cycle = {"Edit2", "Edit3",         "Button1", "Button2",
                               "Edit4", "CornerButton1", "Edit1"};
    QStringList forward;
    for (int i = 0; i < cycle.size(); ++i) {
        // Each key goes to whichever widget holds the focus at that moment, as a real keyboard's
        // would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(forward, cycle);
    QStringList backward;
    for (int i = 0; i < cycle.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        backward << QApplication::focusWidget()->objectName();
    }
    // The backward cycle is the forward one reversed, ending again at Edit1.
    const QStringList reversed = {"CornerButton1", "Edit4", "Button2", "Button1",
                                  "Edit3",         "Edit2", "Edit1"};
    QCOMPARE(backward, reversed);
}

void TestForm1Input::buttonKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
    // Keypad Enter carries KeypadModifier, as real keypad events do.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter)
                                  << Qt::KeyboardModifiers(Qt::KeypadModifier);
    QTest::newRow("Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers();
}

void TestForm1Input::buttonKeys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QApplication::setActiveWindow(m_window.form.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.form.get()));
    m_window.form->Button1->setFocus();
    QTest::keyClick(m_window.form->Button1, Qt::Key(key), modifiers);
    // Entry boxes still hold their starting zeros, so Label4 must show the same text a click on
    // the button gives in rgbToNumberClicks.
    QCOMPARE(m_window.form->Label4->text(), QStringLiteral("FF000000"));

    // The exit button takes the same keys.
    QSignalSpy closed(m_window.form.get(), &TForm::closed);
    m_window.form->CornerButton1->setFocus();
    QTest::keyClick(m_window.form->CornerButton1, Qt::Key(key), modifiers);
    QCOMPARE(closed.count(), 1);
    // After closed is emitted the form must be hidden.
    QVERIFY(!m_window.form->isVisible());
}

void TestForm1Input::enterConverts_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("label");  // the result label to read
    QTest::addColumn<QString>("result"); // its text afterwards
    QTest::addColumn<QString>("box");    // the error box's text, if any
    const int enter = int(Qt::Key_Enter), returnKey = int(Qt::Key_Return);
    // Each row pairs an entry box with the label its conversion writes and the text expected
    // there.
    QTest::newRow("Edit1 255, Return") << "Edit1"
                                       << "255" << returnKey << "Label4"
                                       << "FF0000FF" << QString();
    QTest::newRow("Edit2 255, keypad Enter") << "Edit2"
                                             << "255" << enter << "Label4"
                                             << "FF00FF00" << QString();
    QTest::newRow("Edit3 255, Return") << "Edit3"
                                       << "255" << returnKey << "Label4"
                                       << "FFFF0000" << QString();
    QTest::newRow("Edit4 0xFF, Return") << "Edit4"
                                        << "0xFF" << returnKey << "Label12"
                                        << "000000FF" << QString();
    QTest::newRow("Edit4 65280, keypad Enter") << "Edit4"
                                               << "65280" << enter << "Label14"
                                               << "255" << QString();
    // A bad text brings the box its button brings, and changes nothing.
    QTest::newRow("Edit1 abc, Return")
        << "Edit1"
        << "abc" << returnKey << "Label4" << QString() << "''abc'' は整数ではありません.";
    QTest::newRow("Edit4 xyz, keypad Enter")
        << "Edit4"
        << "xyz" << enter << "Label12" << QString() << "'xyz' は浮動小数点数ではありません.";
}

// Enter in an entry box runs that box's conversion, as its button does; the focus stays.
void TestForm1Input::enterConverts()
{
    QFETCH(QString, edit);
    QFETCH(QString, text);
    QFETCH(int, key);
    QFETCH(QString, label);
    QFETCH(QString, result);
    QFETCH(QString, box);
    // Collects the boxes shown during the run; the box texts are read below as each.text.
    BoxCatcher boxes;
    QApplication::setActiveWindow(m_window.form.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.form.get()));
    auto *entry = m_window.form->findChild<TEdit *>(edit);
    entry->setFocus();
    entry->setText(text);
    // The keypad modifier goes with Enter only, as in buttonKeys.
    QTest::keyClick(entry, Qt::Key(key),
                    key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    // The box may appear only after the event loop turns, so QTRY_COMPARE waits for it; rows
    // without a box skip the wait.
    if (!box.isEmpty())
        QTRY_COMPARE(boxes.boxes.size(), 1);
    QCOMPARE(m_window.form->findChild<TLabel *>(label)->text(), result);
    QStringList shown;
    for (const ShownBox &each : boxes.boxes)
        shown << each.text;
    // Exactly the expected box or none, so a second box or a stray one fails.
    QCOMPARE(shown, box.isEmpty() ? QStringList() : QStringList{box});
    // The conversion leaves the typed text and the focus in the entry box.
    QCOMPARE(entry->text(), text);
    QCOMPARE(m_window.form->focusWidget(), entry);
}

void TestForm1Input::rgbToNumberClicks()
{
    BoxCatcher boxes;
    // On the starting zeros the two labels show 0xFF000000 in hexadecimal and 4278190080 in
    // decimal.
    QTest::mouseClick(m_window.form->Button1, Qt::LeftButton);
    QCOMPARE(m_window.form->Label4->text(), QStringLiteral("FF000000"));
    QCOMPARE(m_window.form->Label5->text(), QStringLiteral("4278190080"));
    QCOMPARE(m_window.form->ColorMaterialSource1->Color(), 0xFF000000u);

    m_window.form->Edit1->setText(QStringLiteral("255"));
    // 255 in Edit1 lands in the lowest byte: 4278190080 + 255 = 4278190335, which is 0xFF0000FF.
    QTest::mouseClick(m_window.form->Button1, Qt::LeftButton);
    QCOMPARE(m_window.form->Label4->text(), QStringLiteral("FF0000FF"));
    QCOMPARE(m_window.form->Label5->text(), QStringLiteral("4278190335"));
    // The first material's colour carries the same 32-bit value as Label4.
    QCOMPARE(m_window.form->ColorMaterialSource1->Color(), 0xFF0000FFu);
    // The entry boxes keep what was typed, and the other command's outputs are untouched.
    QCOMPARE(m_window.form->Edit1->text(), QStringLiteral("255"));
    QCOMPARE(m_window.form->Label12->text(), QString());
    // The second material keeps the colour it starts with, since Button2 was never pressed.
    QCOMPARE(m_window.form->ColorMaterialSource2->Color(), 0xFFBC8F8Fu);
    QVERIFY(boxes.boxes.isEmpty());
}

void TestForm1Input::numberToRgbClicks()
{
    BoxCatcher boxes;
    m_window.form->Edit4->setText(QStringLiteral("0xFF"));
    // The "0x" prefix makes Edit4's text hexadecimal.
    QTest::mouseClick(m_window.form->Button2, Qt::LeftButton);
    QCOMPARE(m_window.form->Label16->text(), QStringLiteral("255"));
    // The value splits into the three channel labels: 0xFF puts 255 in Label13 and 65280 = 0xFF00
    // puts 255 in Label14.
    QCOMPARE(m_window.form->Label13->text(), QStringLiteral("255"));
    QCOMPARE(m_window.form->Label14->text(), QStringLiteral("0"));
    QCOMPARE(m_window.form->Label15->text(), QStringLiteral("0"));
    // Label12 shows the eight hexadecimal digits with a zero top byte, and the second material
    // takes that value unchanged.
    QCOMPARE(m_window.form->Label12->text(), QStringLiteral("000000FF"));
    QCOMPARE(m_window.form->ColorMaterialSource2->Color(), 0x000000FFu);

    m_window.form->Edit4->setText(QStringLiteral("65280"));
    QTest::mouseClick(m_window.form->Button2, Qt::LeftButton);
    // Label16 holds 255 after the 0xFF run and is empty after the 65280 run.
    QCOMPARE(m_window.form->Label16->text(), QString());
    QCOMPARE(m_window.form->Label13->text(), QStringLiteral("0"));
    QCOMPARE(m_window.form->Label14->text(), QStringLiteral("255"));
    QCOMPARE(m_window.form->Label15->text(), QStringLiteral("0"));
    QCOMPARE(m_window.form->Label12->text(), QStringLiteral("0000FF00"));
    QCOMPARE(m_window.form->ColorMaterialSource2->Color(), 0x0000FF00u);
    // Button1 never ran in this test, so Label4 keeps its empty starting text.
    QCOMPARE(m_window.form->Label4->text(), QString());
    QVERIFY(boxes.boxes.isEmpty());
}

void TestForm1Input::failingRunChangesNothing_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("button");
    // Each row is a text one button must reject: letters, an empty box, a full-width x in the
    // prefix, and an x inside a number.
    QTest::newRow("abc in Edit1") << "Edit1"
                                  << "abc"
                                  << "Button1";
    QTest::newRow("empty Edit3") << "Edit3"
                                 << ""
                                 << "Button1";
    QTest::newRow("empty Edit4") << "Edit4"
                                 << ""
                                 << "Button2";
    QTest::newRow("0ｘFF in Edit4") << "Edit4"
                                    << "0ｘFF"
                                    << "Button2";
    QTest::newRow("10x5 in Edit4") << "Edit4"
                                   << "10x5"
                                   << "Button2";
}

// A successful run of both commands, then a failing one: one box, and every label and both
// materials as the successful runs left them.
void TestForm1Input::failingRunChangesNothing()
{
    QFETCH(QString, edit);
    QFETCH(QString, text);
    QFETCH(QString, button);
    BoxCatcher boxes;
    // Both conversions first succeed, so every result label and both materials hold values a
    // faulty failure path would visibly change.
    m_window.form->Edit3->setText(QStringLiteral("255"));
    QTest::mouseClick(m_window.form->Button1, Qt::LeftButton);
    m_window.form->Edit4->setText(QStringLiteral("0x80FF0000"));
    QTest::mouseClick(m_window.form->Button2, Qt::LeftButton);
    QVERIFY(boxes.boxes.isEmpty());

    QStringList before;
    // The label list is taken once, so both readings list the labels in the same order.
    const QList<TLabel *> labels = m_window.form->findChildren<TLabel *>();
    for (TLabel *label : labels)
        before << label->text();
    const quint32 color1 = m_window.form->ColorMaterialSource1->Color();
    const quint32 color2 = m_window.form->ColorMaterialSource2->Color();

    m_window.form->findChild<TEdit *>(edit)->setText(text);
    QTest::mouseClick(m_window.form->findChild<QAbstractButton *>(button), Qt::LeftButton);
    // A single box for the failing run, waited for because it may appear after the click returns.
    QTRY_COMPARE(boxes.boxes.size(), 1);
    QStringList after;
    for (TLabel *label : labels)
        after << label->text();
    QCOMPARE(after, before);
    QCOMPARE(m_window.form->ColorMaterialSource1->Color(), color1);
    QCOMPARE(m_window.form->ColorMaterialSource2->Color(), color2);
    // The rejected text stays in its box and the window stays open.
    QCOMPARE(m_window.form->findChild<TEdit *>(edit)->text(), text);
    QVERIFY(m_window.form->isVisible());
}

void TestForm1Input::cornerButtonShape()
{
    TCornerButton *button = m_window.form->CornerButton1;
    // clickArea() is the turned box as a polygon in the form's coordinates, corners in the order
    // below.
    const QPolygonF area = button->clickArea();
    // Top-left, top-right, bottom-right, bottom-left of the unturned box.
    const QList<QPointF> corners = {{351.6, 495.3}, {452.4, 437.1}, {468.8, 465.5}, {368.0, 523.7}};
    for (int i = 0; i < 4; ++i) {
        QVERIFY2(QLineF(area[i], corners[i]).length() < 0.1,
                 qPrintable(
                     QStringLiteral("corner %1: %2, %3").arg(i).arg(area[i].x()).arg(area[i].y())));
    }
    // The animation starts the fade at 0.3 as the window is loaded; the opacity stays in 0..1.
    QCOMPARE(button->Opacity(), 0.300000011920929);
    button->setOpacity(1.5);
    // Opacity is clamped into 0..1: 1.5 reads back as 1 and -0.5 as 0.
    QCOMPARE(button->Opacity(), 1.0);
    button->setOpacity(-0.5);
    QCOMPARE(button->Opacity(), 0.0);
}

void TestForm1Input::cornerButtonHitTest_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<bool>("closes");
    // The unturned box spans x 352 to 448 and y 464 to 504: (440, 450) lies above it yet inside
    // the turned area, while (360, 470) lies inside it but outside the turned area, so the press
    // falls to the viewport beneath.
    QTest::newRow("(440, 450) above the unturned box")
        << QPoint(440, 450) << "CornerButton1" << true;
    QTest::newRow("(410, 480) centre") << QPoint(410, 480) << "CornerButton1" << true;
    QTest::newRow("(360, 470) inside the unturned box")
        << QPoint(360, 470) << "Viewport3D1" << false;
}

void TestForm1Input::cornerButtonHitTest()
{
    QFETCH(QPoint, point);
    QFETCH(QString, receiver);
    QFETCH(bool, closes);
    QSignalSpy closed(m_window.form.get(), &TForm::closed);
    // Records, in order, each widget that receives the press.
    PressRecorder presses;
    // The click is given as a point of the window, not as a target widget, so the window's own
    // routing picks the receiver.
    m_window.clickThroughWindow(point);
    QVERIFY(!presses.receivers.isEmpty());
    // The last receiver is the widget that finally handled the press.
    QCOMPARE(presses.receivers.last()->objectName(), receiver);
    QCOMPARE(closed.count(), closes ? 1 : 0);
    QCOMPARE(m_window.form->isVisible(), !closes);
}

// A press just outside the turned rectangle but inside the mask's fringe is routed to the
// button by Qt, which must hand it on to the preview beneath.
void TestForm1Input::cornerButtonFringeReachesPreview()
{
    TCornerButton *button = m_window.form->CornerButton1;
    const QPolygonF area = button->clickArea();
    // Midpoint of the top edge, from the top-left and top-right corners.
    const QPointF topMiddle = (area[0] + area[1]) / 2;
    // The unit vector from the bottom-left toward the top-left corner is at right angles to the
    // top edge and points out of the button.
    const QPointF outward = QLineF(area[3], area[0]).unitVector().p2() - area[3];
    // 1.2 pixels out from the edge, rounded to whole pixels.
    const QPoint point = (topMiddle + outward * 1.2).toPoint();
    // The point lies in the button's mask, in the button's coordinates, so Qt delivers the press
    // to the button first.
    QVERIFY(button->mask().contains(button->mapFromParent(point)));
    // Tested at the pixel's centre, the point is outside the turned polygon, so the button must
    // not act on it.
    QVERIFY(!area.containsPoint(QPointF(point) + QPointF(0.5, 0.5), Qt::OddEvenFill));

    QSignalSpy closed(m_window.form.get(), &TForm::closed);
    PressRecorder presses;
    m_window.clickThroughWindow(point);
    // The button gets the press first, then hands it on to the viewport, and the window is not
    // closed.
    QCOMPARE(presses.receivers.size(), 2);
    QCOMPARE(presses.receivers[0], static_cast<QWidget *>(button));
    QCOMPARE(presses.receivers[1], static_cast<QWidget *>(m_window.form->Viewport3D1));
    QCOMPARE(closed.count(), 0);
}

// QTEST_MAIN makes a full QApplication, which the widgets and the clipboard need.
QTEST_MAIN(TestForm1Input)
#include "tst_form1input.moc"
