#pragma once

#include <QDialog>

class QAbstractButton;
class QDialogButtonBox;
class QTextEdit;

// The box that shows an error's message: modal, owned by the main window, with an empty title,
// no icon and one OK button.
//
// A message carries the text the user typed, which can be as long as anything pasted, and a run
// of digits has no place to break a line. So the message stands in a read-only plain-text view
// that breaks lines between words where it can and anywhere where it must, never interprets
// markup, and lets the text be selected. The box takes the width the text needs up to 500
// pixels and the height it needs up to what the screen it opens on has room for; beyond that the
// view scrolls, and the OK button stays in sight.
class ErrorBox : public QDialog
{
    Q_OBJECT

public:
    ErrorBox(const QString &text, QWidget *owner);

    QString text() const { return m_text; }
    QTextEdit *textView() const { return m_view; }
    QAbstractButton *okButton() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fitToScreen();
    void keepOnScreen();

    QString m_text;
    QTextEdit *m_view;
    QDialogButtonBox *m_buttons;
};
