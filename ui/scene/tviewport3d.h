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

// A 3D scene in a rectangle of the window, seen through the design camera (see designcamera.h).
//
// The scene is the viewport's direct children that derive from TShape3D, drawn in the order of
// their creation. Drawing is done in software into an image at the screen's pixel density
// (see SoftwareRasterizer): three flat-coloured meshes in strips of a few hundred by a hundred
// pixels cost less this way than keeping a GPU context per viewport, and the pixels are the same
// on every machine.
//
// The image is kept between paints. A shape or material change only marks it stale and asks
// for a paint; the next paint draws it once, however many changes came in between, and a paint
// with nothing changed only copies the kept image.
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

signals:
    void ColorChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void childEvent(QChildEvent *event) override;

private:
    void render(QSize pixelSize, qreal devicePixelRatio);

    quint32 m_color = TAlphaColors::claWhite;
    SoftwareRasterizer m_rasterizer;
    bool m_stale = true;
    int m_renderCount = 0;
};
