#pragma once

// A private X server for a program that needs the X11 platform: Xvfb on a free display, which the
// program's DISPLAY then names, with QT_QPA_PLATFORM set to xcb. Call before the QApplication is
// made; the server ends with the returned process.

#include <QCoreApplication>
#include <QProcess>

#include <memory>

#ifdef __linux__
#include <csignal>
#include <sys/prctl.h>
#endif

// Stops the server as it goes.
struct PrivateXvfb
{
    std::unique_ptr<QProcess> process;
    explicit operator bool() const { return bool(process); }
    ~PrivateXvfb()
    {
        if (process) {
            process->terminate();
            process->waitForFinished(5000);
        }
    }
};

// Empty when no Xvfb could be started.
inline PrivateXvfb startPrivateXvfb(const QString &screen = QStringLiteral("1024x768x24"))
{
    auto xvfb = std::make_unique<QProcess>();
    // Its messages are not the test's, and it must not outlive a test that aborts.
    xvfb->setStandardErrorFile(QProcess::nullDevice());
#ifdef __linux__
    xvfb->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
    // Xvfb picks a free display and writes its number once it accepts connections.
    xvfb->start(QStringLiteral("Xvfb"),
                {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                 QStringLiteral("0"), screen, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QByteArray display;
    if (xvfb->waitForStarted(10000))
        while (!display.endsWith('\n') && xvfb->waitForReadyRead(10000))
            display += xvfb->readAllStandardOutput();
    if (display.trimmed().isEmpty())
        return {};
    qputenv("DISPLAY", ":" + display.trimmed());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("WAYLAND_DISPLAY");
    return {std::move(xvfb)};
}
