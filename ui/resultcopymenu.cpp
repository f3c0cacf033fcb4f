#include "resultcopymenu.h"

#include "tform1.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>

namespace {
struct Result
{
    TLabel *label;
    TLabel *caption; // the label beside it that names it, or the one that names its kind
    bool captionBeside;
};

// In the window's reading order; a separator parts the two conversions.
QList<Result> ResultsOf(TForm1 *form)
{
    return {{form->Label4, form->Label6, true},   {form->Label5, form->Label8, true},
            {form->Label13, form->Label9, true},  {form->Label14, form->Label10, true},
            {form->Label15, form->Label11, true}, {form->Label12, form->Label6, false},
            {form->Label16, form->Label8, false}};
}
constexpr int FirstOfSecondConversion = 2;
} // namespace

ResultCopyMenu::ResultCopyMenu(TForm1 *form) : QObject(form), m_form(form)
{
    form->installEventFilter(this);
}

bool ResultCopyMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_form)
        return false;
    if (event->type() == QEvent::ContextMenu) {
        Open(*static_cast<QContextMenuEvent *>(event));
        return true;
    }
    // Some platforms (X11) turn the menu key into a context-menu request of their own, which
    // opens a menu before the key arrives, and the key then goes to that menu. Elsewhere, and
    // for Shift+F10, the key arrives here when the focused control did not take it; it becomes
    // the request the focused control would have had, so that an entry box shows its own menu.
    if (event->type() == QEvent::KeyPress && !QApplication::activePopupWidget()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool menuKey = key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier;
        const bool shiftF10 = key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier;
        if (menuKey || shiftF10) {
            QWidget *focus = m_form->focusWidget() ? m_form->focusWidget() : m_form;
            const QPoint point = focus->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
            QContextMenuEvent request(QContextMenuEvent::Keyboard, point, focus->mapToGlobal(point),
                                      key->modifiers());
            QApplication::sendEvent(focus, &request);
            return true;
        }
    }
    return false;
}

TLabel *ResultCopyMenu::ResultAt(QPoint formPoint) const
{
    for (const Result &result : ResultsOf(m_form))
        if (result.label->geometry().contains(formPoint) ||
            (result.captionBeside && result.caption->geometry().contains(formPoint)))
            return result.label;
    return nullptr;
}

void ResultCopyMenu::Open(const QContextMenuEvent &request)
{
    auto *menu = new QMenu(m_form);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("ResultCopyMenu"));
    const bool byMouse = request.reason() == QContextMenuEvent::Mouse;
    TLabel *pointed = byMouse ? ResultAt(m_form->mapFromGlobal(request.globalPos())) : nullptr;
    QAction *highlighted = nullptr;
    const QList<Result> results = ResultsOf(m_form);
    for (int i = 0; i < results.size(); ++i) {
        if (i == FirstOfSecondConversion)
            menu->addSeparator();
        const QString text = results[i].label->text();
        const QString caption = results[i].caption->text();
        QAction *action = menu->addAction(
            text.isEmpty() ? caption + QStringLiteral("をコピー")
                           : caption + u'「' + text + QStringLiteral("」をコピー"));
        action->setEnabled(!text.isEmpty());
        // The text as the menu opened: a later conversion cannot run while the menu is up.
        connect(action, &QAction::triggered, action,
                [text] { QApplication::clipboard()->setText(text); });
        if (action->isEnabled() && (pointed ? results[i].label == pointed : !highlighted))
            highlighted = action;
    }
    if (byMouse && !pointed)
        highlighted = nullptr;
    if (pointed && highlighted) {
        // QMenu puts the item's corner at the point; the pointer should rest inside it.
        menu->ensurePolished();
        const QRect item = menu->actionGeometry(highlighted);
        menu->popup(request.globalPos() - QPoint(item.height() / 2, item.height() / 2), highlighted);
    } else {
        menu->popup(request.globalPos());
    }
    if (highlighted)
        menu->setActiveAction(highlighted);
}
