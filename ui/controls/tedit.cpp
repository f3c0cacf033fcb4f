#include "tedit.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <limits>

// No StyledSettings stored: the font and colour are all the box's own.
TEdit::TEdit(QWidget *parent)
    : QLineEdit(parent), TTextSettings(this, QPalette::Text, TStyledSettings())
{
    setFrame(false);
    setTextMargins(1, 0, 1, 0);
    // Qt's default limit of 32,767 characters cuts a longer paste short without a word, and the
    // command would then convert what is left as if it were the typed number.
    setMaxLength(std::numeric_limits<int>::max());
    applyTextSettings();
}

void TEdit::setPassword(bool password)
{
    setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
}

void TEdit::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    QStyleOptionFrame frame;
    initStyleOption(&frame);
    frame.lineWidth = 1;
    frame.midLineWidth = 0;
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_FrameLineEdit, &frame, &painter, this);
}
