#pragma once

// Private servers for tests that need one: a child that writes the address its clients use (an X
// display number, a bus address) on its standard output once it accepts connections. Its
// messages are not the test's, and it ends with the test, even with one that aborts.

#include <QCoreApplication>
#include <QProcess>

#include <memory>

#ifdef __linux__
#include <csignal>
#include <sys/prctl.h>
#endif

struct StopServer
{
    void operator()(QProcess *process) const
    {
        process->terminate();
        process->waitForFinished(5000);
        delete process;
    }
};

struct PrivateServer
{
    std::unique_ptr<QProcess, StopServer> process; // stops the server as it goes
    QByteArray address;                            // the first line it wrote, trimmed
    explicit operator bool() const { return bool(process); }
};

// Empty when the server could not be started or named no address.
inline PrivateServer startPrivateServer(const QString &program, const QStringList &arguments)
{
    PrivateServer server{std::unique_ptr<QProcess, StopServer>(new QProcess), {}};
    server.process->setStandardErrorFile(QProcess::nullDevice());
#ifdef __linux__
    server.process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
    server.process->start(program, arguments);
    if (server.process->waitForStarted(10000))
        while (!server.address.endsWith('\n') && server.process->waitForReadyRead(10000))
            server.address += server.process->readAllStandardOutput();
    server.address = server.address.trimmed();
    if (server.address.isEmpty())
        return {};
    return server;
}

// Xvfb on a free display, which DISPLAY then names, with QT_QPA_PLATFORM set to xcb. Call before
// the QApplication is made.
inline PrivateServer startPrivateXvfb(const QString &screen = QStringLiteral("1024x768x24"))
{
    PrivateServer xvfb = startPrivateServer(QStringLiteral("Xvfb"),
                                            {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                             QStringLiteral("-screen"), QStringLiteral("0"), screen,
                                             QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (xvfb) {
        qputenv("DISPLAY", ":" + xvfb.address);
        qputenv("QT_QPA_PLATFORM", "xcb");
        qunsetenv("WAYLAND_DISPLAY");
    }
    return xvfb;
}
