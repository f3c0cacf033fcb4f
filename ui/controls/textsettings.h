#pragma once

// The controls room: the 2D controls of the window (TLabel, TEdit, TButton, TCornerButton) and
// what they share: the stored text attributes below, the font (TFont) and the 2D scale
// (TPosition). A control is a Qt widget that takes the definition's stored values; the look
// (Qt's style) draws it. It uses the form room (the loading state) and Qt Widgets, no other room.

#include "alphacolors.h"
#include "tform.h"
#include "tfont.h"

#include <QPalette>

class QWidget;

// Which text attributes a label or button takes from the look instead of its own properties.
namespace TStyledSetting {
enum : int { ssFamily = 1, ssSize = 2, ssStyle = 4, ssFontColor = 8, ssOther = 16 };
// What a text control has when its definition stores no StyledSettings.
inline constexpr int Default = ssFamily | ssSize | ssFontColor;
} // namespace TStyledSetting

// The stored text attributes of a text control, declared once for all of them: put this in the
// class body of a control that derives from TTextSettings. "Font" is an object property, so the
// definition stores its parts as "Font.Size" and "Font.Style".
#define TEXT_SETTINGS_PROPERTIES                                                                   \
    Q_PROPERTY(TFont *Font READ Font CONSTANT)                                                     \
    Q_PROPERTY(quint32 FontColor READ FontColor WRITE setFontColor)                                \
    Q_PROPERTY(int StyledSettings READ StyledSettings WRITE setStyledSettings)

// The text attributes of one control, and how they become the QFont and colour it draws with.
// The look supplies the default family, size 11, regular and black; a label or button takes each
// attribute named in its StyledSettings from the look and the rest from its own Font and
// FontColor. An entry box starts with none of them set: it keeps its own font (the look's font
// would only replace one still at the default size, which is the same font) and its own colour,
// which is the look's black until one is set.
//
// A text control derives from this beside its Qt widget class. While the control's form is
// loading, a change only notes that the font and colour are due, and Loaded() gives them, so a
// control gets one font from all of its stored values.
class TTextSettings : public FormComponent
{
public:
    TFont *Font() { return &m_font; }
    quint32 FontColor() const { return m_fontColor; }
    int StyledSettings() const { return m_styledSettings; }
    void setFontColor(quint32 color);
    void setStyledSettings(int settings);

    void Loaded() override;

    static constexpr quint32 LookFontColor = TAlphaColors::claBlack;

protected:
    // `control` is the widget that derives from this; `styledSettings` is its StyledSettings
    // until it stores its own.
    TTextSettings(QWidget *control, QPalette::ColorRole textRole,
                  int styledSettings = TStyledSetting::Default);
    ~TTextSettings() = default;

    // Gives the control the font and colour that result; called on every change.
    void applyTextSettings();

private:
    QWidget *m_control;
    QPalette::ColorRole m_textRole;
    TFont m_font;
    quint32 m_fontColor = LookFontColor;
    int m_styledSettings;
    bool m_pending = false;
};
