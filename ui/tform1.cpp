#include "tform1.h"

#include "commands.h"
#include "resultcopymenu.h"
#include "tanimationclock.h"

#include <QPointer>

TForm1 *Form1 = nullptr;

namespace {
// Texts pass unchanged both ways: UTF-16 code units as they are, spaces included.
std::u16string_view textOf(const QString &text)
{
    return {QStringView(text).utf16(), static_cast<std::size_t>(text.size())};
}

QString toQString(const std::u16string &text)
{
    return QString::fromStdU16String(text);
}
} // namespace

TForm1::TForm1(QWidget *parent) : TForm(parent)
{
    setHandlers<TForm1>({
        {"Button1Click", &TForm1::Button1Click},
        {"Button2Click", &TForm1::Button2Click},
        {"CornerButton1Click", &TForm1::CornerButton1Click},
    });
    // Each result with the caption that names it, in reading order: the RGB-to-number results,
    // then, after a separator, the number-to-RGB ones.
    new ResultCopyMenu(
        this,
        [this]() -> QList<ResultCopyMenu::Result> {
            return {{Label4, Label6, true},   {Label5, Label8, true},   {Label13, Label9, true},
                    {Label14, Label10, true}, {Label15, Label11, true}, {Label12, Label6, false},
                    {Label16, Label8, false}};
        },
        2);
    // Nothing animates while the window cannot be seen: the clock sleeps, and on the way back it
    // brings the animations to where they would be before the first frame is painted.
    connect(this, &TForm::seenChanged, this,
            [](bool seen) { TAnimationClock::instance()->setSuspended(!seen); });
}

TForm1::~TForm1()
{
    // The next window must not find the clock asleep.
    if (!isSeen())
        if (TAnimationClock *clock = TAnimationClock::existingInstance())
            clock->setSuspended(false);
}

void TForm1::connectComponents()
{
    // The exit button fades over the preview on every clock event; the preview's paint blends
    // it in the same pass (see TCornerButton, Painting through a host).
    CornerButton1->setPaintHost(Viewport3D1);
    Viewport3D1->setOverlay([button = QPointer<TCornerButton>(CornerButton1)](QPainter &painter) {
        if (button)
            button->paintOver(painter);
    });
}

void TForm1::Button1Click(QObject *)
{
    const tintalo::RgbToNumberResult result =
        tintalo::RgbToNumber(textOf(Edit1->text()), textOf(Edit2->text()), textOf(Edit3->text()));
    Label4->setText(toQString(result.HexText));
    Label5->setText(toQString(result.DecimalText));
    ColorMaterialSource1->setColor(result.Number);
}

void TForm1::Button2Click(QObject *)
{
    const tintalo::NumberToRgbResult result = tintalo::NumberToRgb(textOf(Edit4->text()));
    Label16->setText(toQString(result.DecimalText));
    Label13->setText(toQString(result.BlueText));
    Label14->setText(toQString(result.GreenText));
    Label15->setText(toQString(result.RedText));
    Label12->setText(toQString(result.HexText));
    ColorMaterialSource2->setColor(result.Number);
}

void TForm1::CornerButton1Click(QObject *)
{
    close();
}
