#pragma once

#include <QObject>

class QContextMenuEvent;
class TForm1;
class TLabel;

// The window's own context menu: it copies a result label's text to the clipboard.
//
// The result labels take no mouse input and no focus, so a right-click over one passes through
// to the window, and so does a context-menu request that no control under the pointer (or, from
// the keyboard, with the focus) answers itself; the entry boxes keep their standard menus. The
// menu offers every result, each named by its caption and its value ("１６進「FF0000FF」をコピー"),
// an empty one disabled; opened over a result or its caption, it opens with that result's item
// under the pointer and highlighted, so a second click or Enter copies it. The menu key and
// Shift+F10 open the same menu, with the first result highlighted, where the focused control has
// no menu of its own.
class ResultCopyMenu : public QObject
{
    Q_OBJECT

public:
    // Watches `form`'s context-menu requests; the form owns it.
    explicit ResultCopyMenu(TForm1 *form);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Open(const QContextMenuEvent &request);
    TLabel *ResultAt(QPoint formPoint) const;

    TForm1 *m_form;
};
