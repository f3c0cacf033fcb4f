#include "platformfailure.h"

#include <QCoreApplication>
#include <QList>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <utility>

#ifdef TINTALO_HAVE_WAYLAND_CLIENT
#include <wayland-client-core.h>
#endif

namespace {
struct HeldMessage
{
    QtMsgType type;
    QByteArray file, function, category;
    int line;
    QString text;
};

QtMessageHandler g_previous = nullptr;
QMutex g_mutex; // Qt may log from its own threads while the platform starts
QList<HeldMessage> g_held;
bool g_holding = false;

void holdOrExit(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    QMutexLocker lock(&g_mutex);
    if (!g_holding) {
        lock.unlock();
        g_previous(type, context, text);
        return;
    }
    if (type != QtFatalMsg) {
        g_held.append({type, context.file, context.function, context.category, context.line, text});
        return;
    }
    QStringList messages;
    for (const HeldMessage &message : std::as_const(g_held))
        messages << message.text;
    messages << text;
    const QString line = platformFailureLine(messages, qEnvironmentVariable("DISPLAY"),
                                             qEnvironmentVariable("WAYLAND_DISPLAY"),
                                             qEnvironmentVariable("XDG_RUNTIME_DIR"));
    std::fputs(qPrintable(line + u'\n'), stderr);
    // Qt aborts once this handler returns. Nothing has been opened or written yet, and the
    // font look-up thread may still run, so leave without running any destructors.
    std::_Exit(1);
}

#ifdef TINTALO_HAVE_WAYLAND_CLIENT
// libwayland writes its complaints (an unset XDG_RUNTIME_DIR, say) straight to stderr: they are
// held with Qt's, and written as libwayland would once the platform is up.
void holdOrWriteWaylandLog(const char *format, va_list arguments)
{
    va_list copy;
    va_copy(copy, arguments);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    QByteArray text(qMax(size, 0) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.chop(1);
    QMutexLocker lock(&g_mutex);
    if (g_holding) {
        g_held.append({QtWarningMsg, {}, {}, "wayland", 0, QString::fromLocal8Bit(text).trimmed()});
        return;
    }
    lock.unlock();
    std::fputs(text.constData(), stderr);
}
#endif

// Called at the end of QCoreApplication's construction, when the platform is up.
void releaseHeldMessages()
{
    QMutexLocker lock(&g_mutex);
    g_holding = false;
    qInstallMessageHandler(g_previous);
    const QList<HeldMessage> held = std::exchange(g_held, {});
    lock.unlock();
    for (const HeldMessage &message : held) {
        const QMessageLogContext context(message.file.constData(), message.line,
                                         message.function.constData(),
                                         message.category.constData());
        g_previous(message.type, context, message.text);
    }
}
} // namespace

void exitCleanlyIfNoPlatform()
{
    g_holding = true;
    g_previous = qInstallMessageHandler(holdOrExit);
#ifdef TINTALO_HAVE_WAYLAND_CLIENT
    wl_log_set_handler_client(holdOrWriteWaylandLog);
#endif
    qAddPreRoutine(releaseHeldMessages);
}

QString platformFailureLine(const QStringList &messages, const QString &display,
                            const QString &waylandDisplay, const QString &runtimeDirectory)
{
    // What each platform plugin that was tried reports, in the order tried:
    // the X11 plugin: "could not connect to display :1", with nothing after "display" when
    // DISPLAY is unset;
    static const QRegularExpression noX11(QStringLiteral("could not connect to display ?(\\S*)"));
    // the Wayland plugin: "Failed to create wl_display (No such file or directory)";
    static const QRegularExpression noWayland(QStringLiteral("Failed to create wl_display"));
    // Qt's plugin loader: 'Could not find the Qt platform plugin "name" in ""'.
    static const QRegularExpression noPlugin(
        QStringLiteral("Could not find the Qt platform plugin \"([^\"]*)\""));
    static const QRegularExpression available(
        QStringLiteral("Available platform plugins are: ([^\n]*?)\\.?\n"));
    QStringList causes;
    bool x11Unset = false;
    for (const QString &message : messages) {
        if (const QRegularExpressionMatch match = noX11.match(message); match.hasMatch()) {
            x11Unset = match.captured(1).isEmpty();
            causes << (x11Unset
                           ? QStringLiteral("no X11 display (DISPLAY is not set)")
                           : QStringLiteral("could not connect to display ") + match.captured(1));
        } else if (noWayland.match(message).hasMatch()) {
            // Where libwayland looks for the compositor's socket.
            const QString name =
                waylandDisplay.isEmpty() ? QStringLiteral("wayland-0") : waylandDisplay;
            if (name.startsWith(u'/'))
                causes << QStringLiteral("could not connect to Wayland display ") + name;
            else if (runtimeDirectory.isEmpty() && waylandDisplay.isEmpty())
                causes << QStringLiteral("no Wayland display (XDG_RUNTIME_DIR is not set)");
            else if (runtimeDirectory.isEmpty())
                causes << QStringLiteral("could not connect to Wayland display %1 "
                                         "(XDG_RUNTIME_DIR is not set)")
                              .arg(name);
            else
                causes << QStringLiteral("could not connect to Wayland display ") +
                              runtimeDirectory + u'/' + name;
        } else if (const QRegularExpressionMatch match = noPlugin.match(message);
                   match.hasMatch()) {
            QString cause = QStringLiteral("no Qt platform plugin \"%1\"").arg(match.captured(1));
            if (const QRegularExpressionMatch list = available.match(messages.last());
                list.hasMatch())
                cause += QStringLiteral(" (there are: %1)").arg(list.captured(1));
            causes << cause;
        }
    }
    // Only X11 was tried, and there is no display of either kind to go to.
    if (causes.size() == 1 && x11Unset && display.isEmpty() && waylandDisplay.isEmpty())
        causes = {QStringLiteral("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)")};
    // Any other failure: the first line that Qt wrote about it.
    if (causes.isEmpty() && !messages.isEmpty())
        causes << messages.first().trimmed().section(u'\n', 0, 0);
    return QStringLiteral("tintalo: cannot open the window: ") + causes.join(QStringLiteral("; "));
}
