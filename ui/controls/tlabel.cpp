#include "tlabel.h"

#include "tform.h"

#include <QEvent>

TLabel::TLabel(QWidget *parent) : QLabel(parent), TTextSettings(this, QPalette::WindowText)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    setWordWrap(true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    applyTextSettings();
}

void TLabel::setGeometry(const QRect &box)
{
    m_box = box;
    placeAroundBox();
}

void TLabel::Loaded()
{
    TTextSettings::Loaded();
    placeAroundBox();
}

void TLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        placeAroundBox();
}

void TLabel::placeAroundBox()
{
    // While the form loads, the font is not yet the one the label will have: measuring it would
    // look up a font that is never shown.
    if (m_box.isNull() || TForm::isLoading(this))
        return;
    const int lineHeight = fontMetrics().height();
    const int grow = qMax(0, lineHeight - m_box.height() + 1) / 2;
    QWidget::setGeometry(m_box.adjusted(0, -grow, 0, grow));
}
