#include "tbutton.h"

#include "propertypath.h"

#include <QKeyEvent>

TButton::TButton(QWidget *parent) : QPushButton(parent)
{
    setAutoDefault(false);
    m_text.Apply();
}

void TButton::setFontColor(quint32 color)
{
    if (m_text.setFontColor(color))
        emit TextSettingsChanged();
}

void TButton::setStyledSettings(int settings)
{
    if (m_text.setStyledSettings(settings))
        emit TextSettingsChanged();
}

bool TButton::ClickOnEnter(QAbstractButton *button, QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    button->click();
    event->accept();
    return true;
}

bool TButton::event(QEvent *event)
{
    if (ApplyStoredPropertyPath(this, event))
        return true;
    return QPushButton::event(event);
}

void TButton::keyPressEvent(QKeyEvent *event)
{
    if (!ClickOnEnter(this, event))
        QPushButton::keyPressEvent(event);
}
