#pragma once

// Picking a colour through the desktop portal (org.freedesktop.portal.Screenshot.PickColor, from
// version 2 of that interface), the way a Wayland client may: the desktop lets the user point at
// a pixel and hands back its colour, or nothing when the user cancels.
//
// The call names a request object, whose Response signal carries the answer; the picker listens
// on the path the portal will use before it calls, so no answer can come too early. Whether the
// portal is there is asked once, with a short wait, the first time anyone wants to know.

#include "screencolorpicker.h"

#include <QDBusConnection>
#include <QString>
#include <QVariantMap>

#include <optional>

class PortalColorPicker : public ScreenColorPicker
{
    Q_OBJECT

public:
    // Uses `bus`, normally the session bus.
    explicit PortalColorPicker(QDBusConnection bus = QDBusConnection::sessionBus(),
                               QObject *parent = nullptr);

    bool isAvailable() override;
    void pick(QWidget *window) override;
    bool isPicking() const override { return !m_requestPath.isEmpty(); }

private slots:
    void onResponse(uint response, const QVariantMap &results);

private:
    void finish(std::optional<QRgb> color);

    QDBusConnection m_bus;
    std::optional<bool> m_available;
    QString m_requestPath;
    int m_requests = 0;
};
