#pragma once

#include "errorbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

// Watches for the shell's modal error boxes while the code under test runs its nested loop,
// records what each one shows and how it sits on its screen, and dismisses it with its OK
// button, as a user would.
struct ShownBox
{
    QString text;
    QString shownText; // what the text view holds, character for character
    QString title;
    bool hasIcon = false;
    QStringList buttons;
    bool buttonHasIcon = false;
    QWidget *owner = nullptr;
    QSize size;
    QRect frame;      // the box with its window frame, in screen coordinates
    QRect screenArea; // the available area of the screen it is on
    bool okInSight = false;
    bool linesFitWidth = false; // no line runs past the view's right edge
    bool endReachable = false;  // scrolled to the end, the text's last line is wholly in view
};

class BoxCatcher : public QObject
{
public:
    BoxCatcher()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
    }

    QList<ShownBox> boxes;

    static ShownBox Read(ErrorBox *box)
    {
        ShownBox shown;
        shown.text = box->text();
        QTextEdit *view = box->textView();
        // Raw: QTextEdit::toPlainText would turn no-break spaces into spaces.
        shown.shownText = view->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n');
        shown.title = box->windowTitle();
        for (QLabel *label : box->findChildren<QLabel *>())
            shown.hasIcon |= label->isVisible() && !label->pixmap().isNull();
        shown.buttons << box->okButton()->text();
        for (QAbstractButton *button : box->findChildren<QAbstractButton *>())
            shown.buttonHasIcon |= !button->icon().isNull();
        shown.owner = box->parentWidget();
        shown.size = box->size();
        shown.frame = box->frameGeometry();
        shown.screenArea = box->screen()->availableGeometry();
        QAbstractButton *ok = box->okButton();
        shown.okInSight = ok->isVisible() &&
                          box->rect().contains(QRect(ok->mapTo(box, QPoint()), ok->size()));
        shown.linesFitWidth = view->horizontalScrollBar()->maximum() == 0;
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        QTextCursor end(view->document());
        end.movePosition(QTextCursor::End);
        const QRect last = view->cursorRect(end);
        shown.endReachable = last.top() >= 0 && last.bottom() < view->viewport()->height();
        return shown;
    }

private:
    void Poll()
    {
        auto *box = qobject_cast<ErrorBox *>(QApplication::activeModalWidget());
        if (!box || box == m_lastBox || !box->isVisible())
            return;
        m_lastBox = box;
        boxes << Read(box);
        box->okButton()->click();
    }

    QTimer m_timer;
    QPointer<ErrorBox> m_lastBox; // a QPointer: the next box may reuse the address
};
