#pragma once

// Installs the way of picking a colour from the screen that the running platform offers
// (screencolorpicker.h): the portal on Wayland, a grab of the screen on X11 and Windows, none
// elsewhere (the offscreen platform, say).
void installScreenColorPicker();
