#pragma once

// The scene room: the 3D preview. A TViewport3D draws the TShape3D objects it holds (TSphere,
// TDisk), each in the flat colour of a TColorMaterialSource, through the renderer (mesh,
// design camera, rasteriser). It uses the form room (loading, named colours) and the renderer,
// no other room; the shapes know their viewport only as a SceneHost.

#include "alphacolors.h"
#include "rasterizer.h"
#include "tshape3d.h"

#include <QImage>
#include <QWidget>

#include <functional>

// A 3D scene in a rectangle of the window, seen through the design camera (see designcamera.h).
//
// The scene is the viewport's direct children that derive from TShape3D, drawn in the order of
// their creation. Drawing is done in software into an image at the screen's pixel density
// (see SoftwareRasterizer): three flat-coloured meshes in strips of a few hundred by a hundred
// pixels cost less this way than keeping a GPU context per viewport, and the pixels are the same
// on every machine.
//
// A shape or material change only marks the scene stale and asks for a paint; the next paint
// draws it once, however many changes came in between. When that paint goes to the window's
// backing store, the rasteriser finishes the frame straight into it, where the window shows it,
// instead of into an image of its own that is then copied there. A paint with nothing changed
// (another widget's update over the preview) copies the kept image, which is brought up to date
// first when the last frame went to the window only; grab(), render() and any paint that is not
// a plain whole-pixel one into the backing store take the kept image as well.
//
// An overlay (setOverlay) is painted over the scene in the same paint: a widget above the
// preview can leave its painting to it, and the window then blends that widget in the preview's
// one pass instead of painting the same pixels twice.
class TViewport3D : public QWidget, public SceneHost
{
    Q_OBJECT
    Q_PROPERTY(quint32 Color READ Color WRITE setColor NOTIFY ColorChanged)

public:
    explicit TViewport3D(QWidget *parent = nullptr);
    ~TViewport3D() override;

    // The background every drawing starts from; the image is always opaque.
    quint32 Color() const { return m_color; }
    void setColor(quint32 color);

    QList<TShape3D *> shapes() const;

    // The scene is out of date: draw it again at the next paint.
    void invalidateScene() override;

    // Brings the image up to date (drawing it when stale) and returns it: the scene at the
    // widget's size times its device pixel ratio.
    const QImage &sceneImage();
    // Test hook: how many times the scene has been drawn (not merely painted) so far.
    int renderCount() const { return m_renderCount; }

    // Paints over the scene at every paint, through the viewport's painter (its coordinates,
    // clipped to what is being painted), right after the scene. The scene room sees nothing of
    // what it paints; the form connects it. It must not throw.
    using Overlay = std::function<void(QPainter &painter)>;
    void setOverlay(Overlay overlay);

signals:
    void ColorChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void childEvent(QChildEvent *event) override;

private:
    QSize pixelSize() const;
    bool needsDrawing() const;
    // Draws the scene's meshes into the rasteriser, to be resolved.
    void drawScene(QSize pixelSize, qreal devicePixelRatio);
    void render(QSize pixelSize, qreal devicePixelRatio);
    // Draws the stale scene straight into the window's backing store where `painter` paints;
    // false, having done nothing, when it is not such a paint.
    bool renderIntoBackingStore(QPainter &painter);

    quint32 m_color = TAlphaColors::claWhite;
    SoftwareRasterizer m_rasterizer;
    bool m_stale = true;
    bool m_imageCurrent = false; // the kept image holds the latest frame
    int m_renderCount = 0;
    Overlay m_overlay;
};
