#pragma once

// The accessibility room: what a screen reader learns about the window beyond what Qt's own
// interfaces tell it. It uses the form, controls and scene rooms and the renderer's camera; no
// room uses it. The application shell installs it.

class QAccessibleEvent;


// Qt describes the entry boxes and the buttons well by itself: an entry box is named by the
// label whose buddy it is (the form sets Label1..Label3 as the buddies' captions of Edit1..Edit3
// and the hint Label17 for Edit4), a button by its text. Four things need interfaces of ours:
//
// - TForm: a top-level form is a window (role Window, named by its title); Qt would take a
//   plain QWidget for a client area inside some other window.
// - TLabel: a label captioned by another label (the form sets Label6 as the buddy caption of
//   Label4, Label9 of Label13 and so on) is named "caption value", so that a result heard on its
//   own still says what it is; Qt would name it by the bare value. A label that captions another
//   reports the relation the other way too, as Qt's own label interface does.
// - TViewport3D: its shapes are QObjects, not widgets, so Qt sees an empty widget. A viewport
//   exposes each shape that the form names (a dynamic property "accessibleName", the same name
//   QWidget uses) as a child of role Graphic; a viewport with no named shape is a decoration,
//   the divider line, and reads as a separator.
// - TShape3D: named from the form; its description is its material's colour as 8 hexadecimal
//   digits (ARGB, as the window shows colour numbers), and its extent is the screen rectangle
//   that its mesh projects to. When the colour changes it announces DescriptionChanged.
//
// Interfaces are made on demand and cached by Qt per object, so the factory must be installed
// before anything asks for one: the application shell installs it before it creates a window.

// Installs the factory for the classes above. Safe to call again (Qt ignores a factory that is
// already installed); must be called again after a new QApplication, which starts without it.
void installAccessibleInterfaces();

// Where the shapes' DescriptionChanged events go: QAccessible::updateAccessibility, which hands
// them to the platform's bridge (AT-SPI) while a reader listens. Qt's offscreen platform has no
// bridge and drops every event, so a test installs its own sink to see them. Returns the sink
// that was installed before; nullptr restores updateAccessibility.
using AccessibleEventSink = void (*)(QAccessibleEvent *event);
AccessibleEventSink setAccessibleEventSink(AccessibleEventSink sink);
