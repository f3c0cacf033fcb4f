#include "waylandframes.h"

#include <QByteArray>
#include <QtGlobal>

#if TINTALO_HAVE_WAYLAND_CLIENT
#include <wayland-client.h>

#include <cstring>

namespace {

// Whether Qt will try its Wayland plugin: named by a -platform argument or QT_QPA_PLATFORM, or,
// where neither names a plugin, a Wayland session (WAYLAND_DISPLAY or XDG_SESSION_TYPE says so).
// On an X11 session nothing more is done.
bool qtMayChooseWayland(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return std::strstr(argv[i + 1], "wayland") != nullptr;
    if (const QByteArray platform = qgetenv("QT_QPA_PLATFORM"); !platform.isEmpty())
        return platform.contains("wayland");
    return qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
           qgetenv("XDG_SESSION_TYPE") == QByteArrayLiteral("wayland");
}

// Whether the compositor announces the global through which a client asks it to draw frames.
bool compositorDrawsFrames()
{
    // The connection Qt will make, found the same way (WAYLAND_DISPLAY, else wayland-0); on an
    // X11 session there is none and this returns at once. Without XDG_RUNTIME_DIR only an
    // absolute socket path can be reached, and the library would complain about it on stderr.
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR") &&
        !qgetenv("WAYLAND_DISPLAY").startsWith('/'))
        return false;
    wl_display *display = wl_display_connect(nullptr);
    if (display == nullptr)
        return false;
    bool offered = false;
    static const wl_registry_listener listener = {
        [](void *data, wl_registry *, uint32_t, const char *interface, uint32_t) {
            if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0)
                *static_cast<bool *>(data) = true;
        },
        [](void *, wl_registry *, uint32_t) {},
    };
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &offered);
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return offered;
}

} // namespace

void preferCompositorWindowFrames(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_WAYLAND_DISABLE_WINDOWDECORATION") &&
        qtMayChooseWayland(argc, argv) && compositorDrawsFrames())
        qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", QByteArrayLiteral("1"));
}

#else

void preferCompositorWindowFrames(int, char **) {}

#endif
