/*
 * Turns a text control's stored font parts, colour and StyledSettings into the QFont and palette
 * colour its widget draws with. Every setter, and every Changed signal from the control's TFont,
 * ends in applyTextSettings. While the control's form is loading, that call only marks the
 * settings as pending, and Loaded applies them once from the final values.
 */
#include "textsettings.h"

#include "tform.h"

#include <QApplication>
#include <QWidget>

namespace {
// Starts from the application font, so an empty family keeps the toolkit's default family and only
// the given parts change.
QFont makeFont(const QString &family, double pixelSize, TFont::TFontStyles style)
{
    QFont font = QApplication::font();
    if (!family.isEmpty())
        font.setFamilies({family});
    // Pixel sizes are whole and at least one pixel: 10.4 becomes 10, and 0.3 rounds to 0 and is
    // raised to 1.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setBold(style.testFlag(TFont::fsBold));
    font.setItalic(style.testFlag(TFont::fsItalic));
    font.setUnderline(style.testFlag(TFont::fsUnderline));
    font.setStrikeOut(style.testFlag(TFont::fsStrikeOut));
    return font;
}
} // namespace

TTextSettings::TTextSettings(QWidget *control, QPalette::ColorRole textRole,
                             TStyledSettings styledSettings)
    : m_control(control), m_textRole(textRole), m_styledSettings(styledSettings)
{
    // The control is the connection's context, so the connection ends when the control is
    // destroyed.
    QObject::connect(&m_font, &TFont::Changed, control, [this] { applyTextSettings(); });
}

void TTextSettings::setFontColor(quint32 color)
{
    if (color == m_fontColor)
        return;
    m_fontColor = color;
    applyTextSettings();
}

void TTextSettings::setStyledSettings(TStyledSettings settings)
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
    // A call during loading only sets m_pending, and Loaded() applies it later.
    if (TForm::isLoading(m_control)) {
        m_pending = true;
        return;
    }
    m_pending = false;
    const auto fromLook = [this](TStyledSetting setting) {
        return m_styledSettings.testFlag(setting);
    };
    // Each attribute named in StyledSettings comes from the look: the default family, size 11 and
    // regular style.
    m_control->setFont(
        makeFont(fromLook(TStyledSetting::ssFamily) ? QString() : m_font.Family(),
                 fromLook(TStyledSetting::ssSize) ? TFont::DefaultSize : m_font.Size(),
                 fromLook(TStyledSetting::ssStyle) ? TFont::TFontStyles() : m_font.Style()));
    const quint32 color = fromLook(TStyledSetting::ssFontColor) ? LookFontColor : m_fontColor;
    // Only the text role's colour is replaced; the widget's other palette colours stay as they
    // were.
    QPalette palette = m_control->palette();
    palette.setColor(m_textRole, QColor::fromRgba(color));
    m_control->setPalette(palette);
}
