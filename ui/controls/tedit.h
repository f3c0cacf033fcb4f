#pragma once

#include "textsettings.h"

#include <QClipboard>
#include <QLineEdit>

// A one-line entry box. The definition gives it a 20-pixel bold font in a box 22 pixels high;
// the look's frame and margins would leave the text a strip of about 16 pixels and cut the
// digits. So the box draws without the look's frame and margins, and draws a one-pixel frame of
// the look over its edge itself; the text then has the whole height.
//
// The box takes at most MaxTextLength characters from the user. A number here is a dozen
// characters; the limit is far above any text typed or pasted by mistake, and keeps every key
// and the error box that quotes the text quick (bench/longtext measures both). An edit that
// would make the text longer than that (a paste, a drop, a key at the limit) is refused whole,
// never cut short, and a tool tip at the box says why: a number cut short would convert as if
// it were the typed one. setText is not limited.
class TEdit : public QLineEdit, public TTextSettings
{
    Q_OBJECT
    TEXT_SETTINGS_PROPERTIES
    Q_PROPERTY(bool Password READ Password WRITE setPassword)

public:
    static constexpr int MaxTextLength = 10000;

    explicit TEdit(QWidget *parent = nullptr);

    bool Password() const { return echoMode() == QLineEdit::Password; }
    void setPassword(bool password);

    // Shows the tool tip that says an edit was refused for its length.
    void showTooLong();

protected:
    void paintEvent(QPaintEvent *event) override;
    // A paste by key or middle click that would pass the limit is refused before the text goes
    // in: the box's own edit takes each pasted character into its undo history first, which for
    // millions of characters takes seconds, only for the limit to take them out again.
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool refusePaste(QClipboard::Mode mode);
};
