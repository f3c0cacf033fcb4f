#pragma once

// A private X server for a program that needs the X11 platform: Xvfb on a free display, which the
// program's DISPLAY then names, with QT_QPA_PLATFORM set to xcb. Call before the QApplication is
// made; the server ends with the returned process.

#include <QCoreApplication>
#include <QProcess>

#include <memory>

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
inline PrivateXvfb startPrivateXvfb()
{
    auto xvfb = std::make_unique<QProcess>();
    // Xvfb picks a free display and writes its number once it accepts connections.
    xvfb->start(QStringLiteral("Xvfb"),
                {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                 QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                 QStringLiteral("tcp")});
    if (!xvfb->waitForStarted(10000) || !xvfb->waitForReadyRead(20000))
        return {};
    qputenv("DISPLAY", ":" + xvfb->readAllStandardOutput().trimmed());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("WAYLAND_DISPLAY");
    return {std::move(xvfb)};
}
