#pragma once

// Keeps OpenGL out of the process on Wayland desktops whose compositor draws the window frames:
// some 50 MB less resident memory (Mesa's driver and libLLVM), with the same window.
//
// Before Qt 6.4's Wayland plugin shows a window it asks its EGL integration whether it may draw a
// frame, and asking sets EGL up, although nothing here is drawn with OpenGL. Where the compositor
// offers to draw frames itself (zxdg_decoration_manager_v1: KDE Plasma, sway, most others), Qt's
// frame is never drawn anyway, so QT_WAYLAND_DISABLE_WINDOWDECORATION skips the question. Where
// frames are left to the client (GNOME, weston), Qt's frame is the only title bar and stays.
//
// Call before the QApplication exists, with the program's arguments (Qt's -platform among them).
// Leaves the variable alone when the user has set it, and does nothing when Qt will not try
// Wayland (an X11 session), when no Wayland compositor answers or when the program was built
// without libwayland-client.
void preferCompositorWindowFrames(int argc, char **argv);
