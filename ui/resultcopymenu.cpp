#include "resultcopymenu.h"

#include "colorcode.h"
#include "tlabel.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>

#include <utility>

ResultCopyMenu::ResultCopyMenu(QWidget *form, Results results, int firstOfSecondConversion)
    : QObject(form), m_form(form), m_results(std::move(results)),
      m_firstOfSecondConversion(firstOfSecondConversion)
{
    form->installEventFilter(this);
}

bool ResultCopyMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_form)
        return false;
    if (event->type() == QEvent::ContextMenu) {
        open(*static_cast<QContextMenuEvent *>(event));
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

TLabel *ResultCopyMenu::resultAt(QPoint formPoint) const
{
    for (const Result &result : m_results())
        if (result.label->geometry().contains(formPoint) ||
            (result.captionBeside && result.caption->geometry().contains(formPoint)))
            return result.label;
    return nullptr;
}

void ResultCopyMenu::addCodeReadyCopies(QMenu *menu, const QString &caption, const QString &hexText)
{
    QMenu *forms = menu->addMenu(caption + QStringLiteral("をコード用にコピー"));
    bool isNumber = false;
    const uint value = hexText.toUInt(&isNumber, 16);
    forms->setEnabled(isNumber);
    if (!isNumber)
        return;
    const tintalo::CodeTexts texts = tintalo::ColorToCodeTexts(value);
    const auto add = [forms](const QString &prefix, const std::u16string &code,
                             const QString &suffix) {
        const QString copied = QString::fromStdU16String(code);
        QAction *action = forms->addAction(prefix + u'「' + copied + u'」' + suffix);
        connect(action, &QAction::triggered, action,
                [copied] { QApplication::clipboard()->setText(copied); });
    };
    add(QString(), texts.CHex, QStringLiteral("をコピー"));
    add(QString(), texts.PascalHex, QStringLiteral("をコピー"));
    add(QStringLiteral("CSS"), texts.Css, QStringLiteral("をコピー（アルファ値なし）"));
}

void ResultCopyMenu::open(const QContextMenuEvent &request)
{
    emit aboutToOpen();
    auto *menu = new QMenu(m_form);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("ResultCopyMenu"));
    const bool byMouse = request.reason() == QContextMenuEvent::Mouse;
    TLabel *pointed = byMouse ? resultAt(m_form->mapFromGlobal(request.globalPos())) : nullptr;
    QAction *highlighted = nullptr;
    const QList<Result> results = m_results();
    for (int i = 0; i < results.size(); ++i) {
        if (i == m_firstOfSecondConversion)
            menu->addSeparator();
        const QString text = results[i].label->text();
        const QString caption = results[i].caption->text();
        QAction *action =
            menu->addAction(text.isEmpty() ? caption + QStringLiteral("をコピー")
                                           : caption + u'「' + text + QStringLiteral("」をコピー"));
        action->setEnabled(!text.isEmpty());
        // The text as the menu opened: a later conversion cannot run while the menu is up.
        connect(action, &QAction::triggered, action,
                [text] { QApplication::clipboard()->setText(text); });
        if (action->isEnabled() && (pointed ? results[i].label == pointed : !highlighted))
            highlighted = action;
        if (results[i].hex)
            addCodeReadyCopies(menu, caption, text);
    }
    if (!m_commands.isEmpty()) {
        menu->addSeparator();
        menu->addActions(m_commands);
    }
    if (byMouse && !pointed)
        highlighted = nullptr;
    if (pointed && highlighted) {
        // QMenu puts the item's corner at the point; the pointer should rest inside it.
        menu->ensurePolished();
        const QRect item = menu->actionGeometry(highlighted);
        menu->popup(request.globalPos() - QPoint(item.height() / 2, item.height() / 2),
                    highlighted);
    } else {
        menu->popup(request.globalPos());
    }
    if (highlighted)
        menu->setActiveAction(highlighted);
}
