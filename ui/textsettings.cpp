/*
 * Turns a control's font settings and font colour into its QFont and palette text colour. Each
 * setter that changes something, and each change of the held TFont, calls Apply. While the
 * control's form is still loading, Apply only marks itself pending, and Loaded applies once
 * afterwards.
 */
#include "textsettings.h"

#include "tform.h"

#include <QApplication>
#include <QWidget>

namespace {
QFont MakeFont(const QString &family, double pixelSize, int style)
{
    QFont font = QApplication::font();
    if (!family.isEmpty())
        font.setFamilies({family});
    // Never below 1: a size of 0.4 rounds to 0 and becomes 1.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setBold((style & TFont::fsBold) != 0);
    font.setItalic((style & TFont::fsItalic) != 0);
    font.setUnderline((style & TFont::fsUnderline) != 0);
    font.setStrikeOut((style & TFont::fsStrikeOut) != 0);
    return font;
}
} // namespace

TTextSettings::TTextSettings(QWidget *control, QPalette::ColorRole textRole, Kind kind)
    : m_control(control), m_textRole(textRole), m_kind(kind)
{
    // The control is the connection's context, so the connection ends when the control is
    // destroyed.
    QObject::connect(&m_font, &TFont::Changed, control, [this] { Apply(); });
}

bool TTextSettings::setFontColor(quint32 color)
{
    // The colour counts as set even when unchanged, so an entry box stops using the look colour.
    m_fontColorSet = true;
    if (color == m_fontColor)
        return false;
    m_fontColor = color;
    Apply();
    return true;
}

bool TTextSettings::setStyledSettings(int settings)
{
    if (settings == m_styledSettings)
        return false;
    m_styledSettings = settings;
    Apply();
    return true;
}

QFont TTextSettings::LookFont()
{
    return MakeFont(QString(), TFont::DefaultSize, 0);
}

void TTextSettings::Loaded()
{
    if (m_pending)
        Apply();
}

void TTextSettings::Apply()
{
    if (TForm::IsLoading(m_control)) {
        m_pending = true;
        return;
    }
    m_pending = false;
    QFont font;
    quint32 color = 0;
    if (m_kind == Kind::EntryBox) {
        font = MakeFont(m_font.Family(), m_font.Size(), m_font.Style());
        color = m_fontColorSet ? m_fontColor : LookFontColor;
    } else {
        using namespace TStyledSetting;
        // A set bit takes that part from the look instead of from the stored font or colour.
        const auto fromLook = [this](int setting) { return (m_styledSettings & setting) != 0; };
        font = MakeFont(fromLook(ssFamily) ? QString() : m_font.Family(),
                        fromLook(ssSize) ? TFont::DefaultSize : m_font.Size(),
                        fromLook(ssStyle) ? 0 : m_font.Style());
        color = fromLook(ssFontColor) ? LookFontColor : m_fontColor;
    }
    m_control->setFont(font);
    QPalette palette = m_control->palette();
    palette.setColor(m_textRole, QColor::fromRgba(color));
    m_control->setPalette(palette);
}
