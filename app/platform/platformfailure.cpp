#include "platformfailure.h"

#include <QCoreApplication>
#include <QList>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <utility>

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
                                             qEnvironmentVariable("WAYLAND_DISPLAY"));
    std::fputs(qPrintable(line + u'\n'), stderr);
    // Qt aborts once this handler returns. Nothing has been opened or written yet, and the
    // font look-up thread may still run, so leave without running any destructors.
    std::_Exit(1);
}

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
    qAddPreRoutine(releaseHeldMessages);
}

QString platformFailureLine(const QStringList &messages, const QString &display,
                            const QString &waylandDisplay)
{
    QString cause;
    // The X11 plugin: "could not connect to display :1", with nothing after "display" when
    // DISPLAY is unset.
    static const QRegularExpression noConnection(QStringLiteral("could not connect to display"));
    // Qt's plugin loader: 'Could not find the Qt platform plugin "name" in ""'.
    static const QRegularExpression noPlugin(
        QStringLiteral("Could not find the Qt platform plugin \"([^\"]*)\""));
    static const QRegularExpression available(
        QStringLiteral("Available platform plugins are: ([^\n]*?)\\.?\n"));
    for (const QString &message : messages) {
        if (message.contains(noConnection)) {
            cause = display.isEmpty() && waylandDisplay.isEmpty()
                        ? QStringLiteral("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)")
                        : message.trimmed();
            break;
        }
        if (const QRegularExpressionMatch match = noPlugin.match(message); match.hasMatch()) {
            cause = QStringLiteral("no Qt platform plugin \"%1\"").arg(match.captured(1));
            if (const QRegularExpressionMatch list = available.match(messages.last());
                list.hasMatch())
                cause += QStringLiteral(" (there are: %1)").arg(list.captured(1));
            break;
        }
    }
    // Any other failure: the first line that Qt wrote about it.
    if (cause.isEmpty() && !messages.isEmpty())
        cause = messages.first().trimmed().section(u'\n', 0, 0);
    return QStringLiteral("tintalo: cannot open the window: ") + cause;
}
