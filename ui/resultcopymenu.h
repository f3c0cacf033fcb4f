#pragma once

#include <QList>
#include <QObject>

#include <functional>
#include <utility>

class QAction;
class QContextMenuEvent;
class QMenu;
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
//
// A hexadecimal result has a submenu beside its item with the number as code takes it ("0x…",
// "$…") and the colour as a stylesheet takes it ("#RRGGBB", alpha dropped); each item copies
// exactly the text it shows. The window's other commands (setCommands) follow the results.
class ResultCopyMenu : public QObject
{
    Q_OBJECT

public:
    struct Result
    {
        TLabel *label;
        TLabel *caption; // the label beside it that names it, or the one that names its kind
        bool captionBeside;
        bool hex = false; // eight hexadecimal digits: offers the code-ready forms
    };

    using Results = std::function<QList<Result>()>;

    // Watches `form`'s context-menu requests; the form owns it. `results` gives them in the
    // window's reading order, asked for when a menu opens (the labels exist only once the form's
    // definition has been loaded); a separator stands before the first result of the second
    // conversion.
    ResultCopyMenu(QWidget *form, Results results, int firstOfSecondConversion);

    // Shown after a separator below the results; the caller owns them and keeps their enabled
    // state, which it can bring up to date on aboutToOpen.
    void setCommands(QList<QAction *> commands) { m_commands = std::move(commands); }

signals:
    void aboutToOpen();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void open(const QContextMenuEvent &request);
    TLabel *resultAt(QPoint formPoint) const;
    static void addCodeReadyCopies(QMenu *menu, const QString &caption, const QString &hexText);

    QWidget *m_form;
    Results m_results;
    int m_firstOfSecondConversion;
    QList<QAction *> m_commands;
};
