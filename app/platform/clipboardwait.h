#pragma once

// Keeps a clipboard owner that never answers from freezing the window for long.
//
// Qt 6.4's X11 clipboard asks the owner of CLIPBOARD or PRIMARY for its contents on the
// user-interface thread and waits for the answer up to five seconds a question; its API has no
// shorter wait and no asking without waiting. Reading the text for a paste asks up to three
// times (the list of formats, the list again, the text), so Ctrl+V, a middle click or opening
// an entry box's context menu froze the window for 15 s when the owner stayed silent.
//
// Qt's wait ends at the first SelectionNotify event sent to its requestor window, whoever sent
// it. So a watchdog thread answers for the owner: when the loop has not gone idle for a second
// since a key, a button or a context menu reached the program, it sends Qt's requestor window
// the refusal an owner sends (property None), and again every tenth of a second until the loop
// is idle. A paste from a silent owner then gives nothing after about a second; an owner that
// answers within the second is read as before. A refusal that arrives when Qt is not waiting is
// an event that Qt drops.
//
// Does nothing on other platforms, or when the program was built without libxcb.
void limitClipboardWaits();
