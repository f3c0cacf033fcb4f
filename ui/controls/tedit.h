#pragma once

#include "textsettings.h"

#include <QLineEdit>

// A one-line entry box. The definition gives it a 20-pixel bold font in a box 22 pixels high;
// the look's frame and margins would leave the text a strip of about 16 pixels and cut the
// digits. So the box draws without the look's frame and margins, and draws a one-pixel frame of
// the look over its edge itself; the text then has the whole height.
class TEdit : public QLineEdit, public TTextSettings
{
    Q_OBJECT
    TEXT_SETTINGS_PROPERTIES
    Q_PROPERTY(bool Password READ Password WRITE setPassword)

public:
    explicit TEdit(QWidget *parent = nullptr);

    bool Password() const { return echoMode() == QLineEdit::Password; }
    void setPassword(bool password);

protected:
    void paintEvent(QPaintEvent *event) override;
};
