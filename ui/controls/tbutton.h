#pragma once

#include "textsettings.h"

#include <QPushButton>

// A push button. Besides the click of the mouse it clicks on Space (as every Qt button does) and
// on Enter while it has the focus: a QPushButton outside a dialog lets Enter pass.
class TButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(TFont *Font READ Font CONSTANT)
    Q_PROPERTY(quint32 FontColor READ FontColor WRITE setFontColor NOTIFY TextSettingsChanged)
    Q_PROPERTY(
        int StyledSettings READ StyledSettings WRITE setStyledSettings NOTIFY TextSettingsChanged)

public:
    explicit TButton(QWidget *parent = nullptr);

    TFont *Font() { return m_text.Font(); }
    quint32 FontColor() const { return m_text.FontColor(); }
    int StyledSettings() const { return m_text.StyledSettings(); }
    void setFontColor(quint32 color);
    void setStyledSettings(int settings);

    // Clicks `button` for Enter or Return without modifiers (the keypad's Enter included); returns
    // whether it did. Shared with the corner button.
    static bool ClickOnEnter(QAbstractButton *button, QKeyEvent *event);

    // Called by the form once its definition is read: the font from the final values.
    Q_INVOKABLE void Loaded() { m_text.Loaded(); }

signals:
    void TextSettingsChanged();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TTextSettings m_text{this, QPalette::ButtonText};
};
