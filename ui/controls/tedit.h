#pragma once

#include "textsettings.h"

#include <QLineEdit>

// A one-line entry box. The definition gives it a 20-pixel bold font in a box 22 pixels high;
// the look's frame and margins would leave the text a strip of about 16 pixels and cut the
// digits. So the box draws without the look's frame and margins, and draws a one-pixel frame of
// the look over its edge itself; the text then has the whole height.
class TEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(TFont *Font READ Font CONSTANT)
    Q_PROPERTY(quint32 FontColor READ FontColor WRITE setFontColor NOTIFY TextSettingsChanged)
    Q_PROPERTY(bool Password READ Password WRITE setPassword)

public:
    explicit TEdit(QWidget *parent = nullptr);

    TFont *Font() { return m_text.Font(); }
    quint32 FontColor() const { return m_text.FontColor(); }
    void setFontColor(quint32 color);
    bool Password() const { return echoMode() == QLineEdit::Password; }
    void setPassword(bool password);

    // Called by the form once its definition is read: the font from the final values.
    Q_INVOKABLE void Loaded() { m_text.Loaded(); }

signals:
    void TextSettingsChanged();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // No StyledSettings: the font and colour are all the box's own.
    TTextSettings m_text{this, QPalette::Text, 0};
};
