#pragma once

// Tells a form when its X11 window is wholly covered by other windows, so that a covered window
// stops its animation clock: 2.3 % CPU and 33 frames a second down to none (no compositing
// window manager; under one the server reports every window unobscured, and nothing changes).
//
// Qt 6.4's X11 plugin reports a window as exposed for as long as it is mapped, so an unmapped or
// minimised window is seen as hidden but a covered one is not (its Wayland plugin marks a window
// unexposed once the compositor stops answering frame callbacks for 100 ms). The X server can
// say more (VisibilityNotify, for windows that select VisibilityChangeMask). This asks for it on
// the form's window and passes each answer to TForm::setCovered. Does nothing on other platforms,
// or when the program was built without libxcb. Uses Qt, xcb and the form room.

class TForm;

void watchX11Coverage(TForm &form);
