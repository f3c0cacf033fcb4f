#pragma once

// Tells a form when its X11 window is wholly covered by other windows.
//
// Qt 6.4's X11 platform plugin reports a window as exposed for as long as it is mapped: it does
// not ask the X server whether other windows cover it. The server can say so (VisibilityNotify,
// for windows that select VisibilityChangeMask); this asks for it on the form's window and passes
// each answer to TForm::setCovered. Under a compositing window manager the server reports every
// window unobscured, since each is drawn off-screen and composed, so there it changes nothing.
//
// Does nothing on other platforms, or when the program was built without libxcb.

class TForm;

void WatchX11Coverage(TForm &form);
