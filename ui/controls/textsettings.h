#pragma once

// The controls room: the 2D controls of the window (TLabel, TEdit, TButton, TCornerButton) and
// what they share: the stored text attributes below, the font (TFont) and the 2D scale
// (TPosition). A control is a Qt widget that takes the definition's stored values; the look
// (Qt's style) draws it. It uses the form room (the loading state) and Qt Widgets, no other room.

#include "alphacolors.h"
#include "tfont.h"
#include "tform.h"

#include <QPalette>

class QWidget;

// Which text attributes a label or button takes from the look instead of its own properties.
// The namespace gives the set a meta-object, so that Qt knows StyledSettings as flags with the
// members' names as keys; the definition spells the members `TStyledSetting::ssFamily`, which
// works unchanged with the names brought out below.
namespace TextSettingFlags {
Q_NAMESPACE
enum class TStyledSetting : int {
    ssFamily = 1,
    ssSize = 2,
    ssStyle = 4,
    ssFontColor = 8,
    ssOther = 16
};
Q_DECLARE_FLAGS(TStyledSettings, TStyledSetting)
Q_FLAG_NS(TStyledSettings)
Q_DECLARE_OPERATORS_FOR_FLAGS(TStyledSettings)
} // namespace TextSettingFlags
using TextSettingFlags::TStyledSetting;
using TextSettingFlags::TStyledSettings;

// The stored text attributes of a text control, declared once for all of them: put this in the
// class body of a control that derives from TTextSettings. "Font" is an object property, so the
// definition stores its parts as "Font.Size" and "Font.Style". StyledSettings names its type with
// the namespace: moc finds a flag type's meta-object only through the qualified name.
#define TEXT_SETTINGS_PROPERTIES                                                                   \
    Q_PROPERTY(TFont *Font READ Font CONSTANT)                                                     \
    Q_PROPERTY(quint32 FontColor READ FontColor WRITE setFontColor)                                \
    Q_PROPERTY(TextSettingFlags::TStyledSettings StyledSettings READ StyledSettings WRITE          \
                   setStyledSettings)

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
    TStyledSettings StyledSettings() const { return m_styledSettings; }
    void setFontColor(quint32 color);
    void setStyledSettings(TStyledSettings settings);

    void Loaded() override;

    static constexpr quint32 LookFontColor = TAlphaColors::claBlack;
    // What a text control has when its definition stores no StyledSettings.
    static constexpr TStyledSettings DefaultStyledSettings =
        TStyledSetting::ssFamily | TStyledSetting::ssSize | TStyledSetting::ssFontColor;

protected:
    // `control` is the widget that derives from this; `styledSettings` is its StyledSettings
    // until it stores its own.
    TTextSettings(QWidget *control, QPalette::ColorRole textRole,
                  TStyledSettings styledSettings = DefaultStyledSettings);
    ~TTextSettings() = default;

    // Gives the control the font and colour that result; called on every change.
    void applyTextSettings();

private:
    QWidget *m_control;
    QPalette::ColorRole m_textRole;
    TFont m_font;
    quint32 m_fontColor = LookFontColor;
    TStyledSettings m_styledSettings;
    bool m_pending = false;
};
