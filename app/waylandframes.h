#pragma once

// Keeps OpenGL out of the process on Wayland desktops whose compositor draws the window frames.
//
// Before Qt 6.4's Wayland platform plugin shows a window it asks its EGL client-buffer
// integration whether it may draw a frame around it, and asking sets EGL up: Mesa's driver and
// libLLVM join the process, some 50 MB resident, although nothing here is drawn with OpenGL (the
// window is painted into shared memory). Without that integration Qt 6.4 draws no frame at all.
// Where the compositor offers to draw frames itself (zxdg_decoration_manager_v1: KDE Plasma,
// sway, most others), Qt's frame is never drawn anyway, so QT_WAYLAND_DISABLE_WINDOWDECORATION
// skips the question and EGL with it. Where frames are left to the client (GNOME, weston), Qt's
// frame is the window's only title bar and stays, EGL included.
//
// Call before the QApplication exists, with the program's arguments (Qt's -platform among them).
// Leaves the variable alone when the user has set it, and does nothing when Qt will not try
// Wayland (an X11 session), when no Wayland compositor answers or when the program was built
// without libwayland-client.
void PreferCompositorWindowFrames(int argc, char **argv);
