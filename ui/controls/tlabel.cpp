#include "tlabel.h"

#include "propertypath.h"
#include "tform.h"

#include <QEvent>

TLabel::TLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    setWordWrap(true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    m_text.Apply();
}

void TLabel::setGeometry(const QRect &box)
{
    m_box = box;
    PlaceAroundBox();
}

void TLabel::setFontColor(quint32 color)
{
    if (m_text.setFontColor(color))
        emit TextSettingsChanged();
}

void TLabel::setStyledSettings(int settings)
{
    if (m_text.setStyledSettings(settings))
        emit TextSettingsChanged();
}

void TLabel::Loaded()
{
    m_text.Loaded();
    PlaceAroundBox();
}

bool TLabel::event(QEvent *event)
{
    if (ApplyStoredPropertyPath(this, event))
        return true;
    return QLabel::event(event);
}

void TLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        PlaceAroundBox();
}

void TLabel::PlaceAroundBox()
{
    // While the form loads, the font is not yet the one the label will have: measuring it would
    // look up a font that is never shown.
    if (m_box.isNull() || TForm::IsLoading(this))
        return;
    const int lineHeight = fontMetrics().height();
    const int grow = qMax(0, lineHeight - m_box.height() + 1) / 2;
    QWidget::setGeometry(m_box.adjusted(0, -grow, 0, grow));
}
