#include "selectionguard.h"

#ifdef TINTALO_HAVE_XCB

#include "xcbreply.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

#include <cstring>

namespace {

class SelectionGuard : public QAbstractNativeEventFilter
{
public:
    explicit SelectionGuard(xcb_connection_t *connection)
        : m_connection(connection), m_multiple(internAtom(connection, "MULTIPLE")),
          m_clipboard(internAtom(connection, "CLIPBOARD")),
          m_release(internAtom(connection, "_TINTALO_SELECTION_GUARD"))
    {
        // The window that the note to release the server is sent to.
        m_window = xcb_generate_id(connection);
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        xcb_create_window(connection, 0, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_flush(connection);
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        // Whatever comes after the request that the server was grabbed for comes after Qt has
        // read its list.
        release();
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST)
            return false;
        const auto *request = reinterpret_cast<const xcb_selection_request_event_t *>(event);
        if (request->target == m_release && request->requestor == m_window)
            return true;
        if (request->target != m_multiple || !owns(request->selection))
            return false;
        if (request->property == XCB_NONE) {
            refuse(*request);
            return true;
        }
        xcb_grab_server(m_connection);
        const Reply<xcb_get_property_reply_t> list(xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, false, request->requestor, request->property,
                             XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
            nullptr));
        const uint32_t bytes = list ? list->bytes_after : 0;
        constexpr uint32_t pairBytes = 8;
        if (!list || list->type == XCB_NONE || list->format != 32 || bytes == 0 ||
            bytes % pairBytes != 0 || bytes / pairBytes > MaxMultiplePairs) {
            xcb_ungrab_server(m_connection);
            refuse(*request);
            return true;
        }
        // Qt handles the request as soon as this returns, without taking other events first:
        // the note, whichever loop takes it, arrives after Qt has read the list. Qt also handles
        // selection requests while it waits for another owner's answer (paste), so the note is
        // one. Should it go astray, the loop's next turn releases the server all the same.
        m_grabbed = true;
        xcb_selection_request_event_t note = {};
        note.response_type = XCB_SELECTION_REQUEST;
        note.owner = m_window;
        note.requestor = m_window;
        note.selection = m_clipboard;
        note.target = m_release;
        send(m_window, note);
        QTimer::singleShot(0, [this] { release(); });
        return false;
    }

private:
    bool owns(xcb_atom_t selection) const
    {
        const QClipboard *clipboard = QGuiApplication::clipboard();
        if (selection == XCB_ATOM_PRIMARY)
            return clipboard->ownsSelection();
        return selection == m_clipboard && clipboard->ownsClipboard();
    }

    void release()
    {
        if (!m_grabbed)
            return;
        m_grabbed = false;
        xcb_ungrab_server(m_connection);
        xcb_flush(m_connection);
    }

    void refuse(const xcb_selection_request_event_t &request)
    {
        xcb_selection_notify_event_t notify = {};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = XCB_NONE;
        send(request.requestor, notify);
    }

    // An event is sent as 32 bytes, more than most event structures hold.
    template <typename Event> void send(xcb_window_t window, const Event &event)
    {
        static_assert(sizeof(Event) <= 32);
        char bytes[32] = {};
        std::memcpy(bytes, &event, sizeof event);
        xcb_send_event(m_connection, false, window, XCB_EVENT_MASK_NO_EVENT, bytes);
        xcb_flush(m_connection);
    }

    xcb_connection_t *m_connection;
    xcb_atom_t m_multiple;
    xcb_atom_t m_clipboard;
    xcb_atom_t m_release;
    xcb_window_t m_window = XCB_NONE;
    bool m_grabbed = false;
};

} // namespace

void guardSelectionRequests()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    // Lives as long as the process: Qt may take selection requests until its connection closes.
    static SelectionGuard guard(x11->connection());
    QCoreApplication::instance()->installNativeEventFilter(&guard);
}

#else

void guardSelectionRequests() {}

#endif
