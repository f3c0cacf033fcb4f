#pragma once

// The window's ways of taking a colour from outside: from the screen and from the clipboard.
//
// Each is a command of the window's context menu with a shortcut; either fills the blue, green
// and red boxes and then runs the RGB-to-number conversion as a click on its button would (the
// form's `fill`). A command that cannot work now is disabled: picking where the platform offers
// no way (screencolorpicker.h), the clipboard where it holds no colour in a CSS form
// (colorcode.h). The clipboard is read as plain text only.

#include "colorvalue.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class QAction;
class QWidget;
class ScreenColorPicker;

class ColorInputs : public QObject
{
    Q_OBJECT

public:
    using Fill = std::function<void(const tintalo::Components &)>;

    // The commands act on `form`, which owns this object and takes their shortcuts.
    ColorInputs(QWidget *form, Fill fill);
    ~ColorInputs() override;

    // Picking from the screen, then taking from the clipboard.
    QList<QAction *> actions() const { return {m_pick, m_paste}; }

    // Brings the commands' enabled state and texts up to date; asks the platform whether the
    // screen can be read.
    void refresh();

private:
    void refreshClipboard();
    void pickFromScreen();
    void takeFromClipboard();
    ScreenColorPicker *picker();

    QWidget *m_form;
    Fill m_fill;
    QAction *m_pick;
    QAction *m_paste;
    std::unique_ptr<ScreenColorPicker> m_picker;
    bool m_pickerMade = false;
};
