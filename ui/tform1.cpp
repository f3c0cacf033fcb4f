#include "tform1.h"

#include "commands.h"
#include "resultcopymenu.h"

TForm1 *Form1 = nullptr;

namespace {
// Texts pass unchanged both ways: UTF-16 code units as they are, spaces included.
std::u16string_view TextOf(const QString &text)
{
    return {QStringView(text).utf16(), static_cast<std::size_t>(text.size())};
}

QString ToQString(const std::u16string &text)
{
    return QString::fromStdU16String(text);
}
} // namespace

TForm1::TForm1(QWidget *parent) : TForm(parent)
{
    new ResultCopyMenu(this);
}

void TForm1::Button1Click(QObject *)
{
    const tintalo::RgbToNumberResult result =
        tintalo::RgbToNumber(TextOf(Edit1->text()), TextOf(Edit2->text()), TextOf(Edit3->text()));
    Label4->setText(ToQString(result.HexText));
    Label5->setText(ToQString(result.DecimalText));
    ColorMaterialSource1->setColor(result.Number);
}

void TForm1::Button2Click(QObject *)
{
    const tintalo::NumberToRgbResult result = tintalo::NumberToRgb(TextOf(Edit4->text()));
    Label16->setText(ToQString(result.DecimalText));
    Label13->setText(ToQString(result.BlueText));
    Label14->setText(ToQString(result.GreenText));
    Label15->setText(ToQString(result.RedText));
    Label12->setText(ToQString(result.HexText));
    ColorMaterialSource2->setColor(result.Number);
}

void TForm1::CornerButton1Click(QObject *)
{
    close();
}
