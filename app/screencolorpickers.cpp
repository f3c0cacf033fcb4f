/*
 * Sets the screen colour picker factory from Qt's platform name: grabbed screenshots on xcb and
 * windows, the portal on wayland when D-Bus is built in.
 */
#include "screencolorpickers.h"

#include "screencolorpicker.h"
#include "screengrabpicker.h"

#ifdef TINTALO_HAVE_DBUS
#include "portalcolorpicker.h"
#endif

#include <QGuiApplication>

void installScreenColorPicker()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb") || platform == QLatin1String("windows")) {
        setScreenColorPickerFactory([] { return std::make_unique<ScreenGrabPicker>(); });
#ifdef TINTALO_HAVE_DBUS
    } else if (platform == QLatin1String("wayland")) {
        setScreenColorPickerFactory([] { return std::make_unique<PortalColorPicker>(); });
#endif
    } else {
        // Every other platform, and wayland without D-Bus, gets a null factory.
        setScreenColorPickerFactory(nullptr);
    }
}
