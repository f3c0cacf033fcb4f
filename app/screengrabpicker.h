#pragma once

// Picking a colour where a client may read the screen (X11, Windows): each screen is covered by
// a still picture of itself with a crosshair through the pointer; a left click takes the pixel
// under the pointer's hot spot, in the screen's own device pixels (at a device pixel ratio of 2
// a logical point covers four of them, and the one the pointer is on is taken). Escape, a right
// click or a lost overlay cancels.

#include "screencolorpicker.h"

#include <QList>
#include <QPointer>

#include <optional>

class QWidget;

class ScreenGrabPicker : public ScreenColorPicker
{
    Q_OBJECT

public:
    using ScreenColorPicker::ScreenColorPicker;
    ~ScreenGrabPicker() override;

    bool isAvailable() override;
    void pick(QWidget *window) override;
    bool isPicking() const override { return !m_overlays.isEmpty(); }

private:
    void finish(std::optional<QRgb> color);

    QList<QPointer<QWidget>> m_overlays;
};
