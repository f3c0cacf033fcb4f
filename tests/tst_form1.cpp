// The main window as the user sees it: every control's place, text, font and colour read from
// the running window, and the layout kept when the window is resized.

#include "form1window.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QTest>
#include <QTextLayout>

#include <limits>

// The slots share one Form1Window for the whole run: QtTest calls initTestCase once, so start()
// runs once, and calls init and cleanup around every test function and every data row, so open()
// and close() bracket each of them.
class TestForm1 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_window.start(); }
    void init() { m_window.open(); }
    void cleanup() { m_window.close(); }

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
    void controlsStayWhenResized();

private:
    // The one window every slot reads; controls are reached through its form member or by object
    // name through control().
    Form1Window m_window;
};

// Saves the window as it looks at start, for a person to look at (first, before the
// animations of earlier windows have moved the shared clock on).
void TestForm1::screenshot()
{
    // The file name is fixed, so each run overwrites the last picture in the system's temporary
    // directory.
    const QString path = QDir::temp().filePath(QStringLiteral("tintalo-window-start.png"));
    // grab() renders the form into a pixmap; save() returns false when the file cannot be written,
    // which fails the test.
    QVERIFY(m_window.form->grab().save(path));
    qInfo("window at start: %s", qPrintable(path));
}

void TestForm1::windowProperties()
{
    // Compared character for character, so the full-width letters and spaces must stay full-width.
    QCOMPARE(m_window.form->windowTitle(),
             QStringLiteral("ＴＩＮＴＡＬＯ　Ｖｅｒ1.00　2012.10.13"));
    QCOMPARE(m_window.form->size(), QSize(640, 558));
    // Resizable: nothing fixes the size.
    QCOMPARE(m_window.form->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    // Zero and QWIDGETSIZE_MAX are Qt's defaults, so any fixed, minimum or maximum size set on the
    // form shows up here.
    QCOMPARE(m_window.form->minimumSize(), QSize(0, 0));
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
    // findChildren walks the tree depth first in each parent's creation order; keeping only the
    // expected names leaves out any other child Qt or the form adds.
    QStringList created;
    for (QObject *object : m_window.form->findChildren<QObject *>())
        if (expected.contains(object->objectName()))
            created << object->objectName();
    QCOMPARE(created, expected);
    // The 2D controls are painted in this order too: the exit button over the preview.
    const QObjectList &children = m_window.form->children();
    // Among sibling widgets a later entry in children() is painted on top, so the button's index
    // must be above the viewport's.
    QVERIFY(children.indexOf(m_window.form->CornerButton1) >
            children.indexOf(m_window.form->Viewport3D1));
}

void TestForm1::controls_data()
{
    QTest::addColumn<QRect>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<quint32>("color");

    // Keeps each row to one line; the row's data tag doubles as the control's object name.
    const auto row = [](const char *name, QRect box, const QString &text, int size, bool bold,
                        quint32 color) {
        QTest::newRow(name) << box << text << size << bold << color;
    };
    row("Label1", {32, 32, 25, 15}, "B", 20, true, Black);
    row("Label2", {200, 32, 25, 15}, "G", 20, true, Black);
    row("Label3", {376, 32, 25, 15}, "R", 20, true, Black);
    // Result labels start empty and are filled only by a conversion.
    row("Label4", {120, 88, 233, 22}, "", 20, true, Black);
    row("Label5", {120, 128, 241, 22}, "", 20, true, Black);
    // The small notes use an 11-pixel regular font; the other controls use 20 pixels, mostly bold.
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
    // Each entry box starts at "0", in the colour of its channel.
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

    // Looked up by the row's data tag, so every tag in controls_data must equal an object name.
    QWidget *control = m_window.control(QTest::currentDataTag());
    QVERIFY(control);
    // Widget geometry is the default box; labels and the corner button replace it with bounds(),
    // their designed box, because their widget can differ from it.
    QRect actualBox = control->geometry();
    QString actualText;
    QColor actualColor;
    // TCornerButton is tested ahead of the general QAbstractButton branch, so it is measured by
    // bounds() rather than by its geometry.
    if (auto *label = qobject_cast<TLabel *>(control)) {
        actualBox = label->bounds();
        actualText = label->text();
        // Each branch reads the palette role its kind of widget paints text with: WindowText for
        // labels, Text for edits and ButtonText for buttons.
        actualColor = label->palette().color(QPalette::WindowText);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // Labels let presses fall through to whatever lies beneath and never take the focus.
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
    // rgba() packs all four channels into one 32-bit value, the form of the colour constants in
    // the rows.
    QCOMPARE(actualColor.rgba(), color);
}

void TestForm1::tallTextIsCentredOnItsBox()
{
    // Covers every TLabel on the form, including those not listed in controls_data.
    for (TLabel *label : m_window.form->findChildren<TLabel *>()) {
        const QRect box = label->bounds();
        const QRect widget = label->geometry();
        // A 15-pixel box such as Label1's cannot hold a 20-pixel font, so the widget must be at
        // least one line of its font tall.
        QVERIFY2(widget.height() >= label->fontMetrics().height(), qPrintable(label->objectName()));
        // The widget grows equally above and below its box: box y 32, height 15 and widget y 28,
        // height 23 both have centre y 39; one pixel is allowed for integer rounding.
        QVERIFY2(qAbs(widget.center().y() - box.center().y()) <= 1,
                 qPrintable(label->objectName()));
        QCOMPARE(widget.left(), box.left());
        QCOMPARE(widget.width(), box.width());
    }
}

void TestForm1::noteFitsOnOneLine()
{
    // Label7 is not among the controls_data rows; its text is checked only here.
    const QString note = m_window.form->Label7->text();
    QVERIFY(note.contains(QStringLiteral("FontColor")));
    QVERIFY(!note.contains(u'\n'));
    // horizontalAdvance measures the whole line in the label's own font; the failure message
    // reports the measured width against the 473-pixel limit.
    const int width = QFontMetrics(m_window.form->Label7->font()).horizontalAdvance(note);
    QVERIFY2(width <= 473, qPrintable(QString::number(width)));
}

// Japanese and Latin letters of one text come from one font, so they share shapes, weights and
// a baseline; with a font for Latin alone, Qt would set the kana and kanji in a fallback font.
void TestForm1::textsAreSetInOneFont_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    // A null text means the control's own text is used; Edit4 starts empty, so its row supplies a
    // text mixing Latin and kanji.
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
    // Without any Japanese font, Qt has to fall back, so the check cannot pass.
    if (QFontDatabase::families(QFontDatabase::Japanese).isEmpty())
        QSKIP("no font with Japanese is installed");
    auto *widget = m_window.form->findChild<QWidget *>(control);
    QVERIFY(widget);
    // The text property is read the same way for labels, buttons and edits.
    if (text.isEmpty())
        text = widget->property("text").toString();
    QVERIFY(!text.isEmpty());
    // One line laid out with no width limit, so the whole text lies in it and glyphRuns covers
    // every character.
    QTextLayout layout(text, widget->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // Qt starts a new glyph run wherever the font changes, so one run means one font for every
    // character.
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
    // Edit1's text colour is Blue in controls_data.
    TEdit *edit = m_window.form->Edit1;
    // The ink of "8" reaches both the top and the bottom of the digit height.
    edit->setText(QStringLiteral("8"));
    const QImage image = edit->grab().toImage();
    // pixel() returns an opaque ARGB value, so the constant is made opaque too; exact equality
    // counts only pixels painted in the full text colour, not the blended edges.
    const QRgb blue = QColor::fromRgba(Blue).rgb();
    int top = -1, bottom = -1;
    // Records the first and the last row holding the text colour.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == blue) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
    // top stays -1 when no pixel matched, so this also fails when nothing was drawn; a match in
    // row 0 would mean the digit touches the box's edge.
    QVERIFY(top > 0);
    QVERIFY(bottom < image.height() - 1);
    const int glyphHeight = QFontMetrics(edit->font()).tightBoundingRect("8").height();
    // Two pixels are allowed for blended edge rows: for a glyph 15 pixels tall the coloured span
    // must cover at least 13 rows.
    QVERIFY2(bottom - top + 1 >= glyphHeight - 2,
             qPrintable(QStringLiteral("%1..%2 of %3").arg(top).arg(bottom).arg(glyphHeight)));
}

void TestForm1::controlsStayWhenResized()
{
    QMap<QString, QRect> before;
    // Direct children only, keyed by object name, so the comparison below looks up each child by
    // the same name.
    for (QWidget *widget : m_window.form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        before[widget->objectName()] = widget->geometry();
    m_window.form->resize(1000, 800);
    // The resize being taken at all shows that nothing holds the size fixed.
    QCOMPARE(m_window.form->size(), QSize(1000, 800));
    m_window.form->showMaximized();
    // Lets the resize and maximise events reach the widgets before their geometry is read.
    QApplication::processEvents();
    // Every control keeps its place and size: nothing lays them out again.
    for (QWidget *widget : m_window.form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        QCOMPARE(widget->geometry(), before.value(widget->objectName()));
}

// QTEST_MAIN makes a full QApplication, which widgets and fonts need.
QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
