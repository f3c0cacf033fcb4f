#pragma once

#include "textsettings.h"

#include <QPushButton>

// A push button. Besides the click of the mouse it clicks on Space (as every Qt button does) and
// on Enter while it has the focus: a QPushButton outside a dialog lets Enter pass.
class TButton : public QPushButton, public TTextSettings
{
    Q_OBJECT
    TEXT_SETTINGS_PROPERTIES

public:
    explicit TButton(QWidget *parent = nullptr);

    // Clicks `button` for Enter or Return without modifiers (the keypad's Enter included); returns
    // whether it did. Shared with the corner button.
    static bool clickOnEnter(QAbstractButton *button, QKeyEvent *event);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
