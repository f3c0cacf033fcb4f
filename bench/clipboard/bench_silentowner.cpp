// How long the window stands still when the clipboard's owner never answers: Ctrl+V in an entry
// box, and opening its context menu, each until the program takes input again; first with Qt's
// own waits, then with the program's limit on them (app/platform/clipboardwait.h). The window
// runs in-process on a private Xvfb; the silent owner is a second X connection that takes
// CLIPBOARD and reads nothing.

#include "benchtools.h"
#include "clipboardwait.h"
#include "privateserver.h"
#include "tapplication.h"
#include "tform1.h"
#include "xcbreply.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

// Each measurement starts from an idle loop, as a user's key or click does.
void Idle()
{
    QEventLoop loop;
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
}

double PasteMs()
{
    Form1->Edit4->setFocus();
    Idle();
    QElapsedTimer start;
    start.start();
    QTest::keyClick(Form1->Edit4, Qt::Key_V, Qt::ControlModifier);
    return msSince(start);
}

// The entry box makes its menu (asking whether there is text to paste) and pops it up; the
// menu is then closed.
double ContextMenuMs()
{
    Idle();
    const QPoint at = Form1->Edit4->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, Form1->Edit4->mapToGlobal(at));
    QElapsedTimer start;
    start.start();
    QCoreApplication::sendEvent(Form1->Edit4, &event);
    const double ms = msSince(start);
    if (QWidget *menu = QApplication::activePopupWidget())
        menu->close();
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    const PrivateServer xvfb = startPrivateXvfb();
    if (!xvfb) {
        std::fputs("Xvfb could not be started (scripts/deps.sh installs it)\n", stderr);
        return 1;
    }
    QApplication toolkit(argc, argv);
    TApplication application;
    application.CreateForm(Form1);
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    application.Run(); // makes and shows the window; the benchmark then takes its own turns
    if (!Form1 || !QTest::qWaitForWindowExposed(Form1))
        return 1;

    // The silent owner.
    xcb_connection_t *owner = xcb_connect(nullptr, nullptr);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(owner)).data;
    const xcb_window_t window = xcb_generate_id(owner);
    xcb_create_window(owner, 0, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(owner, window, internAtom(owner, "CLIPBOARD"), XCB_CURRENT_TIME);
    xcb_flush(owner);

    std::printf("%-40s %12s %16s\n", "A silent CLIPBOARD owner (ms)", "Ctrl+V", "context menu");
    const auto measure = [](const char *what) {
        std::printf("%-40s %12.0f %16.0f\n", what, PasteMs(), ContextMenuMs());
        std::fflush(stdout);
    };
    measure("Qt's own waits");
    limitClipboardWaits();
    measure("with the limit on them");
    xcb_disconnect(owner);
    return 0;
}
