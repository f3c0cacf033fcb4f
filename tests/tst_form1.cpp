// The main window as the user meets it: every control's place, text, font and colour read from
// the running window, the focus cycle, the buttons' keys, the click sequences of both
// conversions with their error boxes, and the turned exit button's hit-testing through the
// window's real mouse routing.

#include "boxcatcher.h"
#include "tanimationclock.h"
#include "tapplication.h"
#include "tcolormaterialsource.h"
#include "tform1.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <QWindow>

#include <limits>
#include <memory>

namespace {
constexpr quint32 Black = 0xFF000000, Blue = 0xFF0000FF, DarkGreen = 0xFF006400,
                  Crimson = 0xFFDC143C;

// Records which widget receives each mouse press, after Qt's routing has chosen it.
class PressRecorder : public QObject
{
public:
    PressRecorder() { qApp->installEventFilter(this); }
    ~PressRecorder() override { qApp->removeEventFilter(this); }
    QList<QWidget *> receivers;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            if (auto *widget = qobject_cast<QWidget *>(watched))
                receivers << widget;
        return false;
    }
};
} // namespace

class TestForm1 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup() { m_form.reset(); }

    void screenshot();
    void windowProperties();
    void definitionOrder();
    void controls_data();
    void controls();
    void tallTextIsCentredOnItsBox();
    void noteFitsOnOneLine();
    void textsAreSetInOneFont_data();
    void textsAreSetInOneFont();
    void entryBoxShowsWholeDigits();
    void tabOrder();
    void buttonKeys_data();
    void buttonKeys();
    void rgbToNumberClicks();
    void numberToRgbClicks();
    void failingRunChangesNothing_data();
    void failingRunChangesNothing();
    void cornerButtonShape();
    void cornerButtonHitTest_data();
    void cornerButtonHitTest();
    void cornerButtonFringeReachesPreview();
    void controlsStayWhenResized();

private:
    QWidget *Control(const char *name) { return m_form->findChild<QWidget *>(name); }
    void ClickThroughWindow(QPoint point)
    {
        QTest::mouseClick(m_form->windowHandle(), Qt::LeftButton, {}, point);
    }

    std::unique_ptr<TApplication> m_application;
    std::unique_ptr<TForm1> m_form;
};

// The window as the program shows it: with the application's font, icon and translations.
void TestForm1::initTestCase()
{
    m_application = std::make_unique<TApplication>();
    m_application->Initialize();
    // These tests check the window as it is loaded; a tick of the real clock while a window is
    // shown would move the button's opacity off its start value, depending on the machine's speed.
    TAnimationClock::instance()->setTimeSource([] { return 0.0; });
}

void TestForm1::init()
{
    m_form.reset(loadForm<TForm1>());
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

// Saves the window as it looks at start, for a person to look at (first, before the
// animations of earlier windows have moved the shared clock on).
void TestForm1::screenshot()
{
    const QString path = QDir::temp().filePath(QStringLiteral("tintalo-window-start.png"));
    QVERIFY(m_form->grab().save(path));
    qInfo("window at start: %s", qPrintable(path));
}

void TestForm1::windowProperties()
{
    QCOMPARE(m_form->windowTitle(), QStringLiteral("ＴＩＮＴＡＬＯ　Ｖｅｒ1.00　2012.10.13"));
    QCOMPARE(m_form->size(), QSize(640, 558));
    // Resizable: nothing fixes the size.
    QCOMPARE(m_form->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    QCOMPARE(m_form->minimumSize(), QSize(0, 0));
}

void TestForm1::definitionOrder()
{
    const QStringList expected = {"Label1",        "Label2",          "Label3",
                                  "Edit1",         "Edit2",           "Edit3",
                                  "Button1",       "Label4",          "Label5",
                                  "Button2",       "Edit4",           "Viewport3D1",
                                  "Sphere1",       "FloatAnimation1", "ColorMaterialSource1",
                                  "Sphere2",       "FloatAnimation2", "ColorMaterialSource2",
                                  "Label7",        "Label6",          "Label8",
                                  "Label9",        "Label10",         "Label11",
                                  "Label12",       "Label13",         "Label14",
                                  "Label15",       "Viewport3D2",     "Disk1",
                                  "CornerButton1", "FloatAnimation3", "Label16",
                                  "Label17"};
    QStringList created;
    for (QObject *object : m_form->findChildren<QObject *>())
        if (expected.contains(object->objectName()))
            created << object->objectName();
    QCOMPARE(created, expected);
    // The 2D controls are painted in this order too: the exit button over the preview.
    const QObjectList &children = m_form->children();
    QVERIFY(children.indexOf(m_form->CornerButton1) > children.indexOf(m_form->Viewport3D1));
}

void TestForm1::controls_data()
{
    QTest::addColumn<QRect>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<quint32>("color");

    const auto row = [](const char *name, QRect box, const QString &text, int size, bool bold,
                        quint32 color) {
        QTest::newRow(name) << box << text << size << bold << color;
    };
    row("Label1", {32, 32, 25, 15}, "B", 20, true, Black);
    row("Label2", {200, 32, 25, 15}, "G", 20, true, Black);
    row("Label3", {376, 32, 25, 15}, "R", 20, true, Black);
    row("Label4", {120, 88, 233, 22}, "", 20, true, Black);
    row("Label5", {120, 128, 241, 22}, "", 20, true, Black);
    row("Label6", {40, 96, 57, 15}, "１６進", 11, false, Black);
    row("Label8", {40, 128, 57, 15}, "10進", 11, false, Black);
    row("Label9", {32, 200, 25, 25}, "B", 20, true, Black);
    row("Label10", {200, 200, 25, 25}, "G", 20, true, Black);
    row("Label11", {376, 200, 25, 25}, "R", 20, true, Black);
    row("Label12", {40, 240, 201, 25}, "", 20, true, Black);
    row("Label13", {64, 208, 120, 15}, "", 20, true, Blue);
    row("Label14", {240, 208, 120, 15}, "", 20, true, DarkGreen);
    row("Label15", {448, 208, 120, 15}, "", 20, true, Crimson);
    row("Label16", {40, 312, 257, 22}, "", 20, true, Black);
    row("Label17", {336, 280, 265, 15}, "１６進入力は　0ｘ　をつける", 11, false, Black);
    row("Edit1", {64, 32, 100, 22}, "0", 20, true, Blue);
    row("Edit2", {240, 32, 100, 22}, "0", 20, true, DarkGreen);
    row("Edit3", {424, 32, 100, 22}, "0", 20, true, Crimson);
    row("Edit4", {40, 280, 257, 22}, "", 20, true, Black);
    row("Button1", {456, 128, 137, 30}, "ＲＧＢ→数値", 20, true, Black);
    row("Button2", {464, 304, 137, 30}, "数値→ＲＧＢ", 20, true, Black);
    row("CornerButton1", {352, 464, 97, 41}, "終了", 20, false, Black);
}

void TestForm1::controls()
{
    QFETCH(QRect, box);
    QFETCH(QString, text);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    QFETCH(quint32, color);

    QWidget *control = Control(QTest::currentDataTag());
    QVERIFY(control);
    QRect actualBox = control->geometry();
    QString actualText;
    QColor actualColor;
    if (auto *label = qobject_cast<TLabel *>(control)) {
        actualBox = label->bounds();
        actualText = label->text();
        actualColor = label->palette().color(QPalette::WindowText);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(label->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    } else if (auto *edit = qobject_cast<TEdit *>(control)) {
        actualText = edit->text();
        actualColor = edit->palette().color(QPalette::Text);
        // No limit: a paste is never cut short (Qt's default would cut it at 32,767).
        QCOMPARE(edit->maxLength(), std::numeric_limits<int>::max());
    } else if (auto *corner = qobject_cast<TCornerButton *>(control)) {
        actualBox = corner->bounds();
        actualText = corner->text();
        actualColor = corner->palette().color(QPalette::ButtonText);
    } else if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        actualText = button->text();
        actualColor = button->palette().color(QPalette::ButtonText);
    }
    QCOMPARE(actualBox, box);
    QCOMPARE(actualText, text);
    QCOMPARE(control->font().pixelSize(), pixelSize);
    QCOMPARE(control->font().bold(), bold);
    QCOMPARE(actualColor.rgba(), color);
}

void TestForm1::tallTextIsCentredOnItsBox()
{
    for (TLabel *label : m_form->findChildren<TLabel *>()) {
        const QRect box = label->bounds();
        const QRect widget = label->geometry();
        QVERIFY2(widget.height() >= label->fontMetrics().height(), qPrintable(label->objectName()));
        QVERIFY2(qAbs(widget.center().y() - box.center().y()) <= 1,
                 qPrintable(label->objectName()));
        QCOMPARE(widget.left(), box.left());
        QCOMPARE(widget.width(), box.width());
    }
}

void TestForm1::noteFitsOnOneLine()
{
    const QString note = m_form->Label7->text();
    QVERIFY(note.contains(QStringLiteral("FontColor")));
    QVERIFY(!note.contains(u'\n'));
    const int width = QFontMetrics(m_form->Label7->font()).horizontalAdvance(note);
    QVERIFY2(width <= 473, qPrintable(QString::number(width)));
}

// Japanese and Latin letters of one text come from one font, so they share shapes, weights and
// a baseline; with a font for Latin alone, Qt would set the kana and kanji in a fallback font.
void TestForm1::textsAreSetInOneFont_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::newRow("Label6") << "Label6" << QString();
    QTest::newRow("Label7") << "Label7" << QString();
    QTest::newRow("Label8") << "Label8" << QString();
    QTest::newRow("Button1") << "Button1" << QString();
    QTest::newRow("CornerButton1") << "CornerButton1" << QString();
    QTest::newRow("Edit4 with a mixed text") << "Edit4" << QStringLiteral("0x色FF");
}

void TestForm1::textsAreSetInOneFont()
{
    QFETCH(QString, control);
    QFETCH(QString, text);
    if (QFontDatabase::families(QFontDatabase::Japanese).isEmpty())
        QSKIP("no font with Japanese is installed");
    auto *widget = m_form->findChild<QWidget *>(control);
    QVERIFY(widget);
    if (text.isEmpty())
        text = widget->property("text").toString();
    QVERIFY(!text.isEmpty());
    QTextLayout layout(text, widget->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    QCOMPARE(runs.size(), 1);
    QVERIFY(QFontDatabase::writingSystems(runs.first().rawFont().familyName())
                .contains(QFontDatabase::Japanese));
    // The control's own font, not a fallback: a text of kana or kanji alone is one run too.
    QCOMPARE(runs.first().rawFont().familyName(), QFontInfo(widget->font()).family());
}

// The 20-pixel bold digits must not be cut by the 22-pixel box: render the box and look for
// rows of the text colour along its top and bottom edges.
void TestForm1::entryBoxShowsWholeDigits()
{
    TEdit *edit = m_form->Edit1;
    edit->setText(QStringLiteral("8"));
    const QImage image = edit->grab().toImage();
    const QRgb blue = QColor::fromRgba(Blue).rgb();
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == blue) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
    QVERIFY(top > 0);
    QVERIFY(bottom < image.height() - 1);
    const int glyphHeight = QFontMetrics(edit->font()).tightBoundingRect("8").height();
    QVERIFY2(bottom - top + 1 >= glyphHeight - 2,
             qPrintable(QStringLiteral("%1..%2 of %3").arg(top).arg(bottom).arg(glyphHeight)));
}

void TestForm1::tabOrder()
{
    QApplication::setActiveWindow(m_form.get());
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    m_form->Edit1->setFocus();
    const QStringList cycle = {"Edit2", "Edit3",         "Button1", "Button2",
                               "Edit4", "CornerButton1", "Edit1"};
    QStringList forward;
    for (int i = 0; i < cycle.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(forward, cycle);
    QStringList backward;
    for (int i = 0; i < cycle.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        backward << QApplication::focusWidget()->objectName();
    }
    const QStringList reversed = {"CornerButton1", "Edit4", "Button2", "Button1",
                                  "Edit3",         "Edit2", "Edit1"};
    QCOMPARE(backward, reversed);
}

void TestForm1::buttonKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter)
                                  << Qt::KeyboardModifiers(Qt::KeypadModifier);
    QTest::newRow("Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers();
}

void TestForm1::buttonKeys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QApplication::setActiveWindow(m_form.get());
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    m_form->Button1->setFocus();
    QTest::keyClick(m_form->Button1, Qt::Key(key), modifiers);
    QCOMPARE(m_form->Label4->text(), QStringLiteral("FF000000"));

    // The exit button takes the same keys.
    QSignalSpy closed(m_form.get(), &TForm::closed);
    m_form->CornerButton1->setFocus();
    QTest::keyClick(m_form->CornerButton1, Qt::Key(key), modifiers);
    QCOMPARE(closed.count(), 1);
    QVERIFY(!m_form->isVisible());
}

void TestForm1::rgbToNumberClicks()
{
    BoxCatcher boxes;
    QTest::mouseClick(m_form->Button1, Qt::LeftButton);
    QCOMPARE(m_form->Label4->text(), QStringLiteral("FF000000"));
    QCOMPARE(m_form->Label5->text(), QStringLiteral("4278190080"));
    QCOMPARE(m_form->ColorMaterialSource1->Color(), 0xFF000000u);

    m_form->Edit1->setText(QStringLiteral("255"));
    QTest::mouseClick(m_form->Button1, Qt::LeftButton);
    QCOMPARE(m_form->Label4->text(), QStringLiteral("FF0000FF"));
    QCOMPARE(m_form->Label5->text(), QStringLiteral("4278190335"));
    QCOMPARE(m_form->ColorMaterialSource1->Color(), 0xFF0000FFu);
    // The entry boxes keep what was typed, and the other command's outputs are untouched.
    QCOMPARE(m_form->Edit1->text(), QStringLiteral("255"));
    QCOMPARE(m_form->Label12->text(), QString());
    QCOMPARE(m_form->ColorMaterialSource2->Color(), 0xFFBC8F8Fu);
    QVERIFY(boxes.boxes.isEmpty());
}

void TestForm1::numberToRgbClicks()
{
    BoxCatcher boxes;
    m_form->Edit4->setText(QStringLiteral("0xFF"));
    QTest::mouseClick(m_form->Button2, Qt::LeftButton);
    QCOMPARE(m_form->Label16->text(), QStringLiteral("255"));
    QCOMPARE(m_form->Label13->text(), QStringLiteral("255"));
    QCOMPARE(m_form->Label14->text(), QStringLiteral("0"));
    QCOMPARE(m_form->Label15->text(), QStringLiteral("0"));
    QCOMPARE(m_form->Label12->text(), QStringLiteral("000000FF"));
    QCOMPARE(m_form->ColorMaterialSource2->Color(), 0x000000FFu);

    m_form->Edit4->setText(QStringLiteral("65280"));
    QTest::mouseClick(m_form->Button2, Qt::LeftButton);
    QCOMPARE(m_form->Label16->text(), QString());
    QCOMPARE(m_form->Label13->text(), QStringLiteral("0"));
    QCOMPARE(m_form->Label14->text(), QStringLiteral("255"));
    QCOMPARE(m_form->Label15->text(), QStringLiteral("0"));
    QCOMPARE(m_form->Label12->text(), QStringLiteral("0000FF00"));
    QCOMPARE(m_form->ColorMaterialSource2->Color(), 0x0000FF00u);
    QCOMPARE(m_form->Label4->text(), QString());
    QVERIFY(boxes.boxes.isEmpty());
}

void TestForm1::failingRunChangesNothing_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("button");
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
void TestForm1::failingRunChangesNothing()
{
    QFETCH(QString, edit);
    QFETCH(QString, text);
    QFETCH(QString, button);
    BoxCatcher boxes;
    m_form->Edit3->setText(QStringLiteral("255"));
    QTest::mouseClick(m_form->Button1, Qt::LeftButton);
    m_form->Edit4->setText(QStringLiteral("0x80FF0000"));
    QTest::mouseClick(m_form->Button2, Qt::LeftButton);
    QVERIFY(boxes.boxes.isEmpty());

    QStringList before;
    const QList<TLabel *> labels = m_form->findChildren<TLabel *>();
    for (TLabel *label : labels)
        before << label->text();
    const quint32 color1 = m_form->ColorMaterialSource1->Color();
    const quint32 color2 = m_form->ColorMaterialSource2->Color();

    m_form->findChild<TEdit *>(edit)->setText(text);
    QTest::mouseClick(m_form->findChild<QAbstractButton *>(button), Qt::LeftButton);
    QTRY_COMPARE(boxes.boxes.size(), 1);
    QStringList after;
    for (TLabel *label : labels)
        after << label->text();
    QCOMPARE(after, before);
    QCOMPARE(m_form->ColorMaterialSource1->Color(), color1);
    QCOMPARE(m_form->ColorMaterialSource2->Color(), color2);
    QCOMPARE(m_form->findChild<TEdit *>(edit)->text(), text);
    QVERIFY(m_form->isVisible());
}

void TestForm1::cornerButtonShape()
{
    TCornerButton *button = m_form->CornerButton1;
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
    QCOMPARE(button->Opacity(), 1.0);
    button->setOpacity(-0.5);
    QCOMPARE(button->Opacity(), 0.0);
}

void TestForm1::cornerButtonHitTest_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<bool>("closes");
    QTest::newRow("(440, 450) above the unturned box")
        << QPoint(440, 450) << "CornerButton1" << true;
    QTest::newRow("(410, 480) centre") << QPoint(410, 480) << "CornerButton1" << true;
    QTest::newRow("(360, 470) inside the unturned box")
        << QPoint(360, 470) << "Viewport3D1" << false;
}

void TestForm1::cornerButtonHitTest()
{
    QFETCH(QPoint, point);
    QFETCH(QString, receiver);
    QFETCH(bool, closes);
    QSignalSpy closed(m_form.get(), &TForm::closed);
    PressRecorder presses;
    ClickThroughWindow(point);
    QVERIFY(!presses.receivers.isEmpty());
    QCOMPARE(presses.receivers.last()->objectName(), receiver);
    QCOMPARE(closed.count(), closes ? 1 : 0);
    QCOMPARE(m_form->isVisible(), !closes);
}

// A press just outside the turned rectangle but inside the mask's fringe is routed to the
// button by Qt, which must hand it on to the preview beneath.
void TestForm1::cornerButtonFringeReachesPreview()
{
    TCornerButton *button = m_form->CornerButton1;
    const QPolygonF area = button->clickArea();
    const QPointF topMiddle = (area[0] + area[1]) / 2;
    const QPointF outward = QLineF(area[3], area[0]).unitVector().p2() - area[3];
    const QPoint point = (topMiddle + outward * 1.2).toPoint();
    QVERIFY(button->mask().contains(button->mapFromParent(point)));
    QVERIFY(!area.containsPoint(QPointF(point) + QPointF(0.5, 0.5), Qt::OddEvenFill));

    QSignalSpy closed(m_form.get(), &TForm::closed);
    PressRecorder presses;
    ClickThroughWindow(point);
    QCOMPARE(presses.receivers.size(), 2);
    QCOMPARE(presses.receivers[0], static_cast<QWidget *>(button));
    QCOMPARE(presses.receivers[1], static_cast<QWidget *>(m_form->Viewport3D1));
    QCOMPARE(closed.count(), 0);
}

void TestForm1::controlsStayWhenResized()
{
    QMap<QString, QRect> before;
    for (QWidget *widget : m_form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        before[widget->objectName()] = widget->geometry();
    m_form->resize(1000, 800);
    QCOMPARE(m_form->size(), QSize(1000, 800));
    m_form->showMaximized();
    QApplication::processEvents();
    for (QWidget *widget : m_form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        QCOMPARE(widget->geometry(), before.value(widget->objectName()));
}

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
