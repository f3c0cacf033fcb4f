/*
 * Picks a screen colour through the desktop portal's Screenshot interface over D-Bus. isAvailable
 * asks once for that interface's version and keeps the answer. pick subscribes to the Response
 * signal on the request path it predicts from the bus's unique name and a fresh token, then calls
 * PickColor without waiting. The colour comes to onResponse; a failed call ends in the watcher's
 * handler. Both end in finish, which unsubscribes, clears m_requestPath and emits picked or
 * cancelled. m_requestPath is both the isPicking flag and the guard that lets a request end only
 * once.
 */
#include "portalcolorpicker.h"

#include "handlerguard.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenshot = QStringLiteral("org.freedesktop.portal.Screenshot");
constexpr int kAskTimeoutMs = 1000;

// A portal colour channel is a double from 0 to 1.
int ChannelByte(double value)
{
    if (!std::isfinite(value))
        return 0;
    // For example 0.5 gives lround(127.5) = 128, -0.2 clamps to 0 and 1.3 to 255; NaN and
    // infinities give 0.
    return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}
} // namespace

PortalColorPicker::PortalColorPicker(QDBusConnection bus, QObject *parent)
    : ScreenColorPicker(parent), m_bus(std::move(bus))
{}

bool PortalColorPicker::isAvailable()
{
    if (!m_available) {
        // Set to false before asking, so any failure below (no bus, an error reply, the timeout)
        // is the answer for good.
        m_available = false;
        if (m_bus.isConnected()) {
            QDBusMessage ask = QDBusMessage::createMethodCall(
                kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("Get"));
            ask << kScreenshot << QStringLiteral("version");
            const QDBusMessage answer = m_bus.call(ask, QDBus::Block, kAskTimeoutMs);
            if (answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty())
                m_available = qvariant_cast<QDBusVariant>(answer.arguments().constFirst())
                                  .variant()
                                  .toUInt() >= 2;
        }
    }
    return *m_available;
}

void PortalColorPicker::pick(QWidget *window)
{
    // A fresh token for each call on this connection: tintalo1, then tintalo2, and so on.
    const QString token = QStringLiteral("tintalo%1").arg(++m_requests);
    // The portal names the request after the caller's unique name, ":1.42" as "1_42".
    const QString sender = m_bus.baseService().mid(1).replace(u'.', u'_');
    m_requestPath =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    m_bus.connect(kService, m_requestPath, QStringLiteral("org.freedesktop.portal.Request"),
                  QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));

    QString parent;
    // Only on X11 is the portal given a parent window, as "x11:" and the window id in hexadecimal.
    // Elsewhere the empty string names no parent.
    if (window && QGuiApplication::platformName() == QLatin1String("xcb"))
        parent = QStringLiteral("x11:%1").arg(window->window()->winId(), 0, 16);
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kScreenshot, QStringLiteral("PickColor"));
    call << parent << QVariantMap{{QStringLiteral("handle_token"), token}};
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    // Captured so that a late failure of an earlier call cannot end a newer request.
    const QString path = m_requestPath;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, path](QDBusPendingCallWatcher *done) {
                // deleteLater rather than delete, since the watcher is still emitting finished.
                done->deleteLater();
                runHandler([this, path, done] {
                    // A successful reply only acknowledges the request; the colour itself still
                    // comes through Response.
                    if (done->isError() && path == m_requestPath)
                        finish(std::nullopt);
                });
            });
}

void PortalColorPicker::onResponse(uint response, const QVariantMap &results)
{
    runHandler([&] {
        std::optional<QRgb> color;
        const QVariant value = results.value(QStringLiteral("color"));
        // Response 0 is success. Any other code, a missing colour or one that is not three doubles
        // ends as cancelled.
        if (response == 0 && value.canConvert<QDBusArgument>()) {
            const QDBusArgument argument = qvariant_cast<QDBusArgument>(value);
            if (argument.currentSignature() == QLatin1String("(ddd)")) {
                double red = 0, green = 0, blue = 0;
                argument.beginStructure();
                argument >> red >> green >> blue;
                argument.endStructure();
                color = qRgb(ChannelByte(red), ChannelByte(green), ChannelByte(blue));
            }
        }
        finish(color);
    });
}

void PortalColorPicker::finish(std::optional<QRgb> color)
{
    // An answer after the request has already ended, such as a failed call after its Response,
    // does nothing.
    if (m_requestPath.isEmpty())
        return;
    m_bus.disconnect(kService, m_requestPath, QStringLiteral("org.freedesktop.portal.Request"),
                     QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
    // Cleared before emitting, so isPicking reads false in the slots, and a slot that calls pick
    // again starts a fresh request.
    m_requestPath.clear();
    if (color)
        emit picked(*color);
    else
        emit cancelled();
}
