// Loading a form: while setupUi gives the text controls their stored values one by one, they wait
// for Loaded() before they build a font and measure it. These tests check that the wait changes
// nothing of the result (a control loaded into a form ends as one given the same values outside
// a form, where each value applies at once), that a control gets one font while the form loads
// instead of one per setter, and that once loaded every change applies at once again.

#include "propertypath.h"
#include "tbutton.h"
#include "tcornerbutton.h"
#include "tedit.h"
#include "tform.h"
#include "tform1.h"
#include "tlabel.h"

#include <QHash>
#include <QTest>

#include <memory>
#include <optional>

namespace {
constexpr TFont::TFontStyles Bold = TFont::fsBold;
constexpr TStyledSettings Family = TStyledSetting::ssFamily,
                          FontColor = TStyledSetting::ssFontColor, Style = TStyledSetting::ssStyle;
constexpr quint32 Blue = 0xFF0000FF;

// The stored values of one text control, set in the order uic sets them: box, then the dotted
// font values (dynamic properties, as in the definition), colour, StyledSettings, text. Zero or
// empty means "not stored".
struct Stored
{
    QRect box;
    double size = 0;
    std::optional<TFont::TFontStyles> style;
    quint32 color = 0;
    std::optional<TStyledSettings> styledSettings;
    QString text;
};

QWidget *Make(const QString &kind, QWidget *parent, const Stored &stored)
{
    QWidget *control = nullptr;
    if (kind == "label")
        control = new TLabel(parent);
    else if (kind == "edit")
        control = new TEdit(parent);
    else if (kind == "button")
        control = new TButton(parent);
    else
        control = new TCornerButton(parent);
    if (auto *label = qobject_cast<TLabel *>(control))
        label->setGeometry(stored.box);
    else if (auto *corner = qobject_cast<TCornerButton *>(control))
        corner->setGeometry(stored.box);
    else
        control->setGeometry(stored.box);
    // Outside loading, a dotted value is written to its sub-object as the loading form does.
    const auto setStored = [control](QStringView path, const QVariant &value) {
        if (TForm::isLoading(control))
            control->setProperty(path.toLatin1().constData(), value);
        else
            resolvePropertyPath(control, path).write(value);
    };
    if (stored.size > 0)
        setStored(u"Font.Size", stored.size);
    if (stored.style) // a number, as uic stores a set in a dynamic property
        setStored(u"Font.Style", stored.style->toInt());
    if (stored.color != 0)
        control->setProperty("FontColor", stored.color);
    if (stored.styledSettings)
        control->setProperty("StyledSettings", QVariant::fromValue(*stored.styledSettings));
    control->setProperty("text", stored.text);
    return control;
}

QColor TextColor(QWidget *control)
{
    const QPalette::ColorRole role = qobject_cast<TLabel *>(control)  ? QPalette::WindowText
                                     : qobject_cast<TEdit *>(control) ? QPalette::Text
                                                                      : QPalette::ButtonText;
    return control->palette().color(role);
}

// Counts the FontChange events each widget receives.
class FontChangeCounter : public QObject
{
public:
    FontChangeCounter() { qApp->installEventFilter(this); }
    ~FontChangeCounter() override { qApp->removeEventFilter(this); }
    QHash<QObject *, int> counts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FontChange)
            ++counts[watched];
        return false;
    }
};
} // namespace

Q_DECLARE_METATYPE(Stored)

class TestFormLoading : public QObject
{
    Q_OBJECT

private slots:
    void loadedMatchesAppliedAtOnce_data();
    void loadedMatchesAppliedAtOnce();
    void oneFontPerControlWhileLoading();
    void changesAfterLoadingApplyAtOnce();
    void storedSetsArriveAsFlags_data();
    void storedSetsArriveAsFlags();
};

void TestFormLoading::loadedMatchesAppliedAtOnce_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Stored>("stored");

    // Size 20 bold in boxes lower than its line: the label is grown around the box.
    QTest::newRow("label 20 bold, 15 px box")
        << "label" << Stored{{32, 32, 25, 15}, 20, Bold, 0, Family | FontColor, "B"};
    QTest::newRow("label 20 bold, 22 px box, empty")
        << "label" << Stored{{120, 88, 233, 22}, 20, Bold, 0, Family | FontColor, ""};
    QTest::newRow("label own colour")
        << "label" << Stored{{64, 208, 120, 15}, 20, Bold, Blue, Family, ""};
    // Nothing stored: the look's font and colour.
    QTest::newRow("label look font") << "label" << Stored{{40, 96, 57, 15}, 0, {}, 0, {}, "１６進"};
    // Size stored but left to the look by the default StyledSettings.
    QTest::newRow("label size from look")
        << "label" << Stored{{40, 96, 57, 15}, 20, Bold, 0, {}, "１６進"};
    QTest::newRow("edit 20 bold, coloured")
        << "edit" << Stored{{64, 32, 100, 22}, 20, Bold, Blue, {}, "0"};
    QTest::newRow("edit 20 bold, look colour")
        << "edit" << Stored{{40, 280, 257, 22}, 20, Bold, 0, {}, ""};
    QTest::newRow("button 20 bold")
        << "button" << Stored{{456, 128, 137, 30}, 20, Bold, 0, Family | FontColor, "ＲＧＢ→数値"};
    QTest::newRow("corner button, style from look")
        << "corner" << Stored{{352, 464, 97, 41}, 20, {}, 0, Family | Style, "終了"};
}

void TestFormLoading::loadedMatchesAppliedAtOnce()
{
    QFETCH(QString, kind);
    QFETCH(Stored, stored);

    TForm loading;
    loading.beginLoading();
    QWidget *loaded = Make(kind, &loading, stored);
    loading.finishLoading();

    TForm plain; // not loading: every value applies as it is set
    QWidget *direct = Make(kind, &plain, stored);

    QCOMPARE(loaded->font(), direct->font());
    QCOMPARE(loaded->font().pixelSize(), direct->font().pixelSize());
    QCOMPARE(TextColor(loaded), TextColor(direct));
    QCOMPARE(loaded->geometry(), direct->geometry());
    if (auto *label = qobject_cast<TLabel *>(loaded))
        QCOMPARE(label->bounds(), qobject_cast<TLabel *>(direct)->bounds());
}

void TestFormLoading::oneFontPerControlWhileLoading()
{
    FontChangeCounter counter;
    std::unique_ptr<TForm1> form(loadForm<TForm1>());
    QVERIFY(!form->isLoading());
    int controls = 0;
    for (QWidget *control : form->findChildren<QWidget *>()) {
        if (!qobject_cast<TLabel *>(control) && !qobject_cast<TEdit *>(control) &&
            !qobject_cast<TButton *>(control) && !qobject_cast<TCornerButton *>(control))
            continue;
        ++controls;
        QVERIFY2(counter.counts.value(control) <= 1,
                 qPrintable(QStringLiteral("%1: %2 font changes")
                                .arg(control->objectName())
                                .arg(counter.counts.value(control))));
    }
    QCOMPARE(controls, 17 + 4 + 2 + 1);
}

void TestFormLoading::changesAfterLoadingApplyAtOnce()
{
    std::unique_ptr<TForm1> form(loadForm<TForm1>());
    TLabel *label = form->Label1; // 20 px bold in a 15 px box
    const QRect grown = label->geometry();
    QVERIFY(grown.height() > label->bounds().height());

    // Size from the look again: 11 px.
    label->setStyledSettings(TTextSettings::DefaultStyledSettings);
    QCOMPARE(label->font().pixelSize(), 11);
    QVERIFY(label->geometry().height() < grown.height());
    QCOMPARE(label->geometry().center().y(), label->bounds().center().y());

    form->Edit1->setFontColor(0xFF006400);
    QCOMPARE(form->Edit1->palette().color(QPalette::Text).rgba(), 0xFF006400u);
}

void TestFormLoading::storedSetsArriveAsFlags_data()
{
    // "Font.Style" as the generated code stores it in the dynamic property: the set's members
    // combined into a number. StyledSettings goes through its setter.
    QTest::addColumn<QVariant>("storedStyle");
    QTest::addColumn<TStyledSettings>("styledSettings");
    QTest::addColumn<QByteArray>("styleKeys");
    QTest::addColumn<QByteArray>("settingsKeys");

    QTest::newRow("none") << QVariant(0) << TStyledSettings() << QByteArray() << QByteArray();
    QTest::newRow("fsBold, ssFamily|ssFontColor")
        << QVariant(TFont::fsBold) << (TStyledSetting::ssFamily | TStyledSetting::ssFontColor)
        << QByteArray("fsBold") << QByteArray("ssFamily|ssFontColor");
    QTest::newRow("fsBold|fsItalic, ssSize")
        << QVariant(TFont::fsBold | TFont::fsItalic) << TStyledSettings(TStyledSetting::ssSize)
        << QByteArray("fsBold|fsItalic") << QByteArray("ssSize");
    // A value that already has the flag type arrives as well.
    QTest::newRow("fsUnderline|fsStrikeOut as flags, ssOther")
        << QVariant::fromValue(TFont::fsUnderline | TFont::fsStrikeOut)
        << TStyledSettings(TStyledSetting::ssOther) << QByteArray("fsUnderline|fsStrikeOut")
        << QByteArray("ssOther");
}

void TestFormLoading::storedSetsArriveAsFlags()
{
    QFETCH(QVariant, storedStyle);
    QFETCH(TStyledSettings, styledSettings);
    QFETCH(QByteArray, styleKeys);
    QFETCH(QByteArray, settingsKeys);

    TForm form;
    form.beginLoading();
    auto *label = new TLabel(&form);
    label->setProperty("Font.Style", storedStyle);
    label->setStyledSettings(styledSettings);
    form.finishLoading();

    // The path was applied: the font holds the value and the stored copy is gone.
    QVERIFY(!label->property("Font.Style").isValid());
    const PropertyTarget style = resolvePropertyPath(label, u"Font.Style");
    const PropertyTarget settings = resolvePropertyPath(label, u"StyledSettings");
    QVERIFY(style.property.isFlagType());
    QVERIFY(settings.property.isFlagType());
    QCOMPARE(style.read().metaType(), QMetaType::fromType<TFont::TFontStyles>());
    QCOMPARE(settings.read().metaType(), QMetaType::fromType<TStyledSettings>());
    // The keys are the definition's names.
    QCOMPARE(style.property.enumerator().valueToKeys(label->Font()->Style().toInt()), styleKeys);
    QCOMPARE(settings.property.enumerator().valueToKeys(label->StyledSettings().toInt()),
             settingsKeys);
    QCOMPARE(label->StyledSettings(), styledSettings);

    // None of these rows takes the style from the look, so the font shows it.
    const TFont::TFontStyles stored = label->Font()->Style();
    QCOMPARE(label->font().bold(), stored.testFlag(TFont::fsBold));
    QCOMPARE(label->font().italic(), stored.testFlag(TFont::fsItalic));
    QCOMPARE(label->font().underline(), stored.testFlag(TFont::fsUnderline));
    QCOMPARE(label->font().strikeOut(), stored.testFlag(TFont::fsStrikeOut));
}

QTEST_MAIN(TestFormLoading)
#include "tst_formloading.moc"
