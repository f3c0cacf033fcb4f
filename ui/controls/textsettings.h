#pragma once

#include "alphacolors.h"
#include "tfont.h"

#include <QPalette>

class QWidget;

// Which text attributes a label or button takes from the look instead of its own properties.
namespace TStyledSetting {
enum : int { ssFamily = 1, ssSize = 2, ssStyle = 4, ssFontColor = 8, ssOther = 16 };
// What a text control has when its definition stores no StyledSettings.
inline constexpr int Default = ssFamily | ssSize | ssFontColor;
} // namespace TStyledSetting

// The text attributes of one control, and how they become the QFont and colour it draws with.
// The look supplies the default family, size 11, regular and black; a label or button takes each
// attribute named in its StyledSettings from the look and the rest from its own Font and
// FontColor. An entry box has no StyledSettings, which is the same as none of them set: it keeps
// its own font (the look's font would only replace one still at the default size, which is the
// same font) and its own colour, which is the look's black until one is set.
class TTextSettings
{
public:
    // `styledSettings` is the control's StyledSettings until it stores its own.
    TTextSettings(QWidget *control, QPalette::ColorRole textRole,
                  int styledSettings = TStyledSetting::Default);

    TFont *Font() { return &m_font; }
    quint32 FontColor() const { return m_fontColor; }
    int StyledSettings() const { return m_styledSettings; }
    // Return true when the value changed.
    bool setFontColor(quint32 color);
    bool setStyledSettings(int settings);

    // Gives the control the font and colour that result; called on every change. While the
    // control's form is loading it only notes that they are due, and Loaded() gives them, so a
    // control gets one font from all of its stored values.
    void Apply();
    void Loaded();

    static constexpr quint32 LookFontColor = TAlphaColors::claBlack;

private:
    QWidget *m_control;
    QPalette::ColorRole m_textRole;
    TFont m_font;
    quint32 m_fontColor = LookFontColor;
    int m_styledSettings;
    bool m_pending = false;
};
