#include "clipboardwait.h"

#ifdef TINTALO_HAVE_XCB

#include "xcbreply.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto FirstAnswer = 1000ms; // what a silent owner may cost
constexpr auto NextAnswer = 100ms;   // each of Qt's further questions in the same stall

class ClipboardWatchdog : public QObject
{
public:
    explicit ClipboardWatchdog(xcb_connection_t *qtConnection)
        : QObject(QCoreApplication::instance())
    {
        // Qt's windows are the ones with its connection's resource ids.
        const xcb_setup_t *setup = xcb_get_setup(qtConnection);
        m_idBase = setup->resource_id_base;
        m_idMask = setup->resource_id_mask;
        QCoreApplication::instance()->installEventFilter(this);
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                [this] { m_stallStart.store(0); });
        m_thread = std::thread([this] { watch(); });
    }

    ~ClipboardWatchdog() override
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::ContextMenu:
        case QEvent::Drop:
            if (m_stallStart.load() == 0) {
                {
                    // Under the lock, so the watchdog cannot miss it between its check and
                    // its wait.
                    const std::lock_guard lock(m_mutex);
                    m_stallStart.store(Clock::now().time_since_epoch().count());
                }
                m_wake.notify_one();
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    void watch()
    {
        xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
        Clock::rep answeredStall = 0;
        Clock::time_point lastAnswer;
        std::unique_lock lock(m_mutex);
        for (;;) {
            // Asleep while the loop is idle, so an idle or hidden window costs no wake-ups; a
            // look every 50 ms only while input is being handled.
            m_wake.wait(lock, [this] { return m_stop || m_stallStart.load() != 0; });
            if (m_stop || m_wake.wait_for(lock, 50ms, [this] { return m_stop; }))
                break;
            const Clock::rep stall = m_stallStart.load();
            if (stall == 0 || xcb_connection_has_error(connection))
                continue;
            const auto now = Clock::now();
            const bool due = stall == answeredStall
                                 ? now - lastAnswer >= NextAnswer
                                 : now - Clock::time_point(Clock::duration(stall)) >= FirstAnswer;
            if (!due)
                continue;
            answeredStall = stall;
            lastAnswer = now;
            refuse(connection);
        }
        xcb_disconnect(connection);
    }

    // Sends a refusal to Qt's clipboard requestor window, if there is one.
    void refuse(xcb_connection_t *connection) const
    {
        const xcb_window_t requestor = findRequestor(connection);
        if (requestor == XCB_NONE)
            return;
        xcb_selection_notify_event_t notify = {};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = XCB_CURRENT_TIME;
        notify.requestor = requestor;
        notify.property = XCB_NONE;
        char bytes[32] = {};
        std::memcpy(bytes, &notify, sizeof notify);
        xcb_send_event(connection, false, requestor, XCB_EVENT_MASK_NO_EVENT, bytes);
        xcb_flush(connection);
    }

    // Qt's requestor is an unmapped child of the root window that Qt names.
    xcb_window_t findRequestor(xcb_connection_t *connection) const
    {
        static constexpr char Name[] = "Qt Clipboard Requestor Window";
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, screen->root), nullptr));
        if (!tree)
            return XCB_NONE;
        const xcb_atom_t nameAtom = internAtom(connection, "_NET_WM_NAME");
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = 0, n = xcb_query_tree_children_length(tree.get()); i < n; ++i) {
            if ((children[i] & ~m_idMask) != m_idBase)
                continue;
            const Reply<xcb_get_property_reply_t> name(
                xcb_get_property_reply(connection,
                                       xcb_get_property(connection, false, children[i], nameAtom,
                                                        XCB_GET_PROPERTY_TYPE_ANY, 0, sizeof Name),
                                       nullptr));
            if (name && xcb_get_property_value_length(name.get()) == int(sizeof Name - 1) &&
                std::memcmp(xcb_get_property_value(name.get()), Name, sizeof Name - 1) == 0)
                return children[i];
        }
        return XCB_NONE;
    }

    uint32_t m_idBase = 0;
    uint32_t m_idMask = 0;
    // When the loop last left idleness for input (Clock ticks), 0 while it is idle.
    std::atomic<Clock::rep> m_stallStart{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace

void limitClipboardWaits()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    static QPointer<ClipboardWatchdog> watchdog; // one for the application, which owns it
    if (!x11 || !x11->connection() || watchdog)
        return;
    watchdog = new ClipboardWatchdog(x11->connection());
}

#else

void limitClipboardWaits() {}

#endif
