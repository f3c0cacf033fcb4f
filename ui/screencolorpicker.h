#pragma once

// Taking a colour from the screen: what the window needs of it, whatever the platform offers.
//
// How a colour is taken depends on the window system (a crosshair over a grab of the screen on
// X11 and Windows; on Wayland, which lets no client read the screen, the desktop portal asks the
// user). The application shell makes the picker that fits the platform and installs it here
// (setScreenColorPickerFactory); the window asks for one when it opens its menu. Without a
// factory, or where the platform offers no way, there is no picker and picking is disabled.

#include <QObject>
#include <QRgb>

#include <functional>
#include <memory>

class QWidget;

class ScreenColorPicker : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Whether a pick can be started now; may ask the platform the first time (briefly).
    virtual bool isAvailable() = 0;
    // Starts one pick for `window`, the window asking. Emits exactly one of picked (with the
    // colour, alpha FF) or cancelled (Escape, a refusal, an error), later or at once.
    virtual void pick(QWidget *window) = 0;
    virtual bool isPicking() const = 0;

signals:
    void picked(QRgb color);
    void cancelled();
};

using ScreenColorPickerFactory = std::function<std::unique_ptr<ScreenColorPicker>()>;

// Returns the factory installed before.
ScreenColorPickerFactory setScreenColorPickerFactory(ScreenColorPickerFactory factory);
// A new picker from the installed factory; null when there is none.
std::unique_ptr<ScreenColorPicker> makeScreenColorPicker();
