/*
 * Tells a form whether X11 reports its window as fully obscured, through TForm::setCovered.
 * watchX11Coverage makes a CoverageWatcher only when Qt runs on X11 with a connection. The watcher
 * filters the form's Qt events to learn its native window on each Show or WinIdChange, and adds
 * VisibilityChangeMask to the event mask Qt chose for that window. As a native event filter it
 * then sees every xcb event and acts only on visibility events for that window. It is the form's
 * child, so it goes with the form, and its destructor takes the native filter out again.
 */
#include "x11coverage.h"

#include "tform.h"

#ifdef TINTALO_HAVE_XCB

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

class CoverageWatcher : public QObject, public QAbstractNativeEventFilter
{
public:
    CoverageWatcher(TForm &form, xcb_connection_t *connection)
        : QObject(&form), m_form(&form), m_connection(connection)
    {
        form.installEventFilter(this);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    // When the form outlives the application object there is no filter list left to leave, and
    // instance() is null.
    ~CoverageWatcher() override
    {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &, void *message, qintptr *) override
    {
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The top bit marks an event sent by another client, so masking it lets a sent
        // VisibilityNotify count too. m_form is null once the form has been deleted.
        if ((event->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY || !m_form)
            return false;
        const auto *visibility = reinterpret_cast<const xcb_visibility_notify_event_t *>(event);
        // Events for any other window, an earlier native window of the form among them, are
        // ignored.
        if (visibility->window == m_window)
            m_form->setCovered(visibility->state == XCB_VISIBILITY_FULLY_OBSCURED);
        return false; // Qt does not use these; leave them to anyone else who asked
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The native window exists from the first show on and may be made anew.
        if (watched == m_form &&
            (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange))
            select();
        return false;
    }

private:
    void select()
    {
        const auto window = static_cast<xcb_window_t>(m_form->internalWinId());
        // 0 means no native window yet. A window equal to the last one was already selected, so a
        // second Show changes nothing.
        if (!window || window == m_window)
            return;
        m_window = window;
        // Qt chose the window's other events; add this one to them.
        xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        if (!attributes)
            return;
        // your_event_mask is what this client has selected. Setting the event mask replaces that,
        // so without the OR Qt's own events on the window would stop.
        const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
        std::free(attributes);
        xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }

    QPointer<TForm> m_form;
    xcb_connection_t *m_connection;
    xcb_window_t m_window = 0;
};

} // namespace

void watchX11Coverage(TForm &form)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    // Owned by the form as its QObject parent, so no other handle is kept.
    new CoverageWatcher(form, x11->connection());
}

#else

void watchX11Coverage(TForm &) {}

#endif
