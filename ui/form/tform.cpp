#include "tform.h"

#include "exception.h"
#include "handlerguard.h"
#include "propertypath.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QWindow>

#include <algorithm>

TForm::TForm(QWidget *parent) : QWidget(parent) {}

TForm::~TForm() = default;

bool TForm::isLoading(const QObject *component)
{
    for (const QObject *object = component; object; object = object->parent())
        if (auto *form = qobject_cast<const TForm *>(object))
            return form->isLoading();
    return false;
}

void TForm::beginLoading()
{
    m_loading = true;
    // The components do not exist yet, so the form watches the whole application while its
    // definition is read; nothing else runs meanwhile.
    QCoreApplication::instance()->installEventFilter(this);
}

void TForm::finishLoading()
{
    QCoreApplication::instance()->removeEventFilter(this);
    m_loading = false;
    // findChildren lists the tree depth first, each parent before its children: creation order.
    const QList<QObject *> components = findChildren<QObject *>();
    for (QObject *component : components)
        if (auto *loadable = dynamic_cast<FormComponent *>(component))
            loadable->Loaded();
    connectComponents();
    for (QObject *component : components) {
        const QVariant onClick = component->property("OnClick");
        if (onClick.isValid())
            bindEvent(component, "OnClick", onClick.toString());
    }
}

bool TForm::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        // The window handle exists from the first show on; a new one replaces it after a
        // re-creation.
        if (windowHandle() != m_watchedWindow) {
            if (m_watchedWindow)
                m_watchedWindow->removeEventFilter(this);
            m_watchedWindow = windowHandle();
            if (m_watchedWindow)
                m_watchedWindow->installEventFilter(this);
        }
        updateSeen();
        break;
    case QEvent::Hide:
    case QEvent::WindowStateChange:
        updateSeen();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void TForm::setCovered(bool covered)
{
    m_covered = covered;
    if (!m_watchedWindow)
        return;
    // Going out of sight only stops things. Coming back runs the handlers that catch up, which
    // must not run inside the platform's reading of its events (this may be called from there):
    // the expose event that follows, or the event loop, whichever comes first, re-reads it.
    if (covered)
        updateSeen();
    else
        QMetaObject::invokeMethod(this, &TForm::updateSeen, Qt::QueuedConnection);
}

void TForm::updateSeen()
{
    const bool seen = isVisible() && !isMinimized() && !m_covered && m_watchedWindow &&
                      m_watchedWindow->isExposed();
    if (seen == m_seen)
        return;
    m_seen = seen;
    emit seenChanged(seen);
}

bool TForm::eventFilter(QObject *watched, QEvent *event)
{
    // Qt has set the window's exposure before it sends the event, and the widgets paint only
    // when the window handles it, after this.
    if (watched == m_watchedWindow && event->type() == QEvent::Expose)
        updateSeen();
    if (m_loading && applyStoredPropertyPath(watched, event))
        return true;
    return QWidget::eventFilter(watched, event);
}

void TForm::bindEvent(QObject *component, const char *event, const QString &handlerName)
{
    const auto found =
        std::find_if(m_handlers.cbegin(), m_handlers.cend(),
                     [&handlerName](const auto &entry) { return entry.first == handlerName; });
    auto *button = qobject_cast<QAbstractButton *>(component);
    if (found == m_handlers.cend() || !button) {
        throw tintalo::Exception(
            QStringLiteral("Error reading %1.%2: the form has no "
                           "handler '%3' for it")
                .arg(component->objectName(), QLatin1String(event), handlerName)
                .toStdU16String());
    }
    // The handler runs inside the error boundary, so an exception it throws passes through our
    // own code only and never unwinds through Qt's.
    QObject::connect(button, &QAbstractButton::clicked, this,
                     [handler = found->second, button] { runHandler([&] { handler(button); }); });
}

void TForm::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}
