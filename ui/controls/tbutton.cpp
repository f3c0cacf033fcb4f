/*
 * Push button with the shared text settings that clicks on a plain Enter while it has focus; other
 * keys go to QPushButton.
 */
#include "tbutton.h"

#include <QKeyEvent>

TButton::TButton(QWidget *parent) : QPushButton(parent), TTextSettings(this, QPalette::ButtonText)
{
    setAutoDefault(false);
    applyTextSettings();
}

bool TButton::clickOnEnter(QAbstractButton *button, QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Masking out KeypadModifier lets the keypad's Enter count as unmodified.
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    button->click();
    event->accept();
    return true;
}

void TButton::keyPressEvent(QKeyEvent *event)
{
    if (!clickOnEnter(this, event))
        QPushButton::keyPressEvent(event);
}
