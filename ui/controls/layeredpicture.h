#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>

#include <functional>

class QPainter;

// A drawing made once and painted many times at varying opacity, with the pixels it would have
// if it were drawn afresh each time.
//
// A painter with an opacity below 1 blends each primitive (a fill, an outline, a run of text) on
// its own: where a style draws an outline over a fill and text over both, what lies beneath
// shows through each of them in turn. One cached image painted with that opacity would blend
// the finished drawing once instead, and differ wherever primitives overlap (a button's text over
// a coloured background by up to a fifth of the channel range). So record() catches the
// primitives one by one, each drawn at full opacity into an image of its own, and keeps them as
// a few layers: a primitive joins the last layer when none of its pixels touches a pixel of that
// layer, and starts a new one otherwise. Painting the layers in order with the painter's opacity
// then blends what direct drawing blends, up to the rounding of the stored 8-bit premultiplied
// pixels (a step or two of 255).
//
// The layers are drawn in the target's own pixel grid: at its device pixel ratio and shifted by
// the fraction of a device pixel at which the target's origin lies (a widget at an odd position
// on a 1.5x screen starts half-way into a pixel). Painting a layer is then an aligned blend of a
// small image, with no transform and no smoothing.
class LayeredPicture
{
public:
    // Records what `draw` paints, as it would paint through `target`: an active painter, at most
    // translated, on the device where the picture will be painted. `draw` gets a painter on a
    // stand-in device of the size and resolution of `like` (by default `target`'s device; a
    // widget whose look another widget's painter paints, say), set up as a new QPainter is; it
    // must not keep it. Throws std::bad_alloc when the images cannot be had, leaving the picture
    // empty.
    void record(const QPainter &target, const std::function<void(QPainter &)> &draw,
                const QPaintDevice *like = nullptr);
    void clear();

    // Whether the picture was recorded for `target`'s pixel grid (device pixel ratio and pixel
    // phase); when not, painting it would shift or blur it.
    bool fits(const QPainter &target) const;

    // Paints the layers in order with `target`'s opacity. `target` must fit.
    void paint(QPainter &target) const;

    struct Layer
    {
        QImage image;  // premultiplied ARGB, in device pixels
        QPoint offset; // in device pixels, from the pixel that holds the target's origin
    };
    const QList<Layer> &layers() const { return m_layers; }

private:
    QList<Layer> m_layers;
    qreal m_devicePixelRatio = 0;
    QPointF m_phase; // fraction of a device pixel, 0 <= x, y < 1
};
