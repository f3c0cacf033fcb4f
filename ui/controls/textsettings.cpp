#include "textsettings.h"

#include "tform.h"

#include <QApplication>
#include <QWidget>

namespace {
QFont makeFont(const QString &family, double pixelSize, int style)
{
    QFont font = QApplication::font();
    if (!family.isEmpty())
        font.setFamilies({family});
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setBold((style & TFont::fsBold) != 0);
    font.setItalic((style & TFont::fsItalic) != 0);
    font.setUnderline((style & TFont::fsUnderline) != 0);
    font.setStrikeOut((style & TFont::fsStrikeOut) != 0);
    return font;
}
} // namespace

TTextSettings::TTextSettings(QWidget *control, QPalette::ColorRole textRole, int styledSettings)
    : m_control(control), m_textRole(textRole), m_styledSettings(styledSettings)
{
    QObject::connect(&m_font, &TFont::Changed, control, [this] { applyTextSettings(); });
}

void TTextSettings::setFontColor(quint32 color)
{
    if (color == m_fontColor)
        return;
    m_fontColor = color;
    applyTextSettings();
}

void TTextSettings::setStyledSettings(int settings)
{
    if (settings == m_styledSettings)
        return;
    m_styledSettings = settings;
    applyTextSettings();
}

void TTextSettings::Loaded()
{
    if (m_pending)
        applyTextSettings();
}

void TTextSettings::applyTextSettings()
{
    if (TForm::isLoading(m_control)) {
        m_pending = true;
        return;
    }
    m_pending = false;
    using namespace TStyledSetting;
    const auto fromLook = [this](int setting) { return (m_styledSettings & setting) != 0; };
    m_control->setFont(makeFont(fromLook(ssFamily) ? QString() : m_font.Family(),
                                fromLook(ssSize) ? TFont::DefaultSize : m_font.Size(),
                                fromLook(ssStyle) ? 0 : m_font.Style()));
    const quint32 color = fromLook(ssFontColor) ? LookFontColor : m_fontColor;
    QPalette palette = m_control->palette();
    palette.setColor(m_textRole, QColor::fromRgba(color));
    m_control->setPalette(palette);
}
