#pragma once

#include <QList>
#include <QObject>

#include <functional>

class QContextMenuEvent;
class QWidget;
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
    struct Result
    {
        TLabel *label;
        TLabel *caption; // the label beside it that names it, or the one that names its kind
        bool captionBeside;
    };

    using Results = std::function<QList<Result>()>;

    // Watches `form`'s context-menu requests; the form owns it. `results` gives them in the
    // window's reading order, asked for when a menu opens (the labels exist only once the form's
    // definition has been loaded); a separator stands before the first result of the second
    // conversion.
    ResultCopyMenu(QWidget *form, Results results, int firstOfSecondConversion);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void open(const QContextMenuEvent &request);
    TLabel *resultAt(QPoint formPoint) const;

    QWidget *m_form;
    Results m_results;
    int m_firstOfSecondConversion;
};
