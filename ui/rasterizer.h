#pragma once

#include "mesh3d.h"

#include <QImage>
#include <QMatrix4x4>
#include <QRect>
#include <QSize>
#include <QVector4D>

#include <vector>

// A small z-buffered triangle rasteriser for flat-coloured meshes, four samples per pixel.
//
// Each sample keeps its own colour (8 bits a channel, as an ARGB number) and depth; drawing
// tests and blends per sample, and resolve() averages the four into the finished pixel. Vertex
// positions are snapped to 1/256 pixel and covered with exact integer edge functions under the
// top-left rule, so neighbouring triangles neither overlap nor leave cracks, and the same input
// always gives the same pixels.
//
// The buffers and the image are kept from one drawing to the next and made again only when the
// size changes. Between drawings only the part that the previous drawing covered is cleared, and
// only the part that either drawing covered is resolved: the rest of the image is background in
// both.
class SoftwareRasterizer
{
public:
    // Pixel size of the image and its buffers; a no-op when unchanged.
    void resize(QSize pixelSize);
    QSize size() const { return m_size; }

    // Every sample takes `argb` and the farthest depth.
    void clear(quint32 argb);

    // Draws `mesh` transformed by `modelViewProjection` (to clip space) in the flat colour
    // `argb`, not premultiplied: result = source + destination * (1 - source alpha) per channel,
    // clamped at 1. A sample is written where it is nearer than or as near as what is there.
    // Faces whose outward side is turned away from the camera are skipped; `mirrored` says that
    // the model transform turns the mesh inside out (an odd number of negative sizes), which
    // swaps what counts as the outward side. Triangles are clipped to the near and far planes.
    void drawMesh(const Mesh3D &mesh, const QMatrix4x4 &modelViewProjection, quint32 argb,
                  bool mirrored);

    // Averages each pixel's samples into image(), opaque.
    void resolve();
    // The resolved drawing, Format_RGB32, of size(). Written in place by resolve(): a copy that
    // is still held then costs a detach.
    const QImage &image() const { return m_image; }
    void setDevicePixelRatio(qreal ratio) { m_image.setDevicePixelRatio(ratio); }

private:
    struct ScreenVertex
    {
        qint64 x, y; // 1/256 pixel
        double z;    // depth, 0 (near) to 1 (far)
    };
    void drawTriangle(const ScreenVertex &a, const ScreenVertex &b, const ScreenVertex &c,
                      quint32 argb);

    void fill(const QRect &area, quint32 argb);

    QSize m_size;
    std::vector<quint32> m_color; // 4 samples a pixel, row by row
    std::vector<float> m_depth;
    QImage m_image;
    // What the samples hold outside m_drawn: the clear colour, valid once a clear has covered
    // every sample since the last resize.
    quint32 m_background = 0;
    bool m_backgroundValid = false;
    QRect m_drawn;         // pixels touched since the last clear
    QRect m_previousDrawn; // pixels touched before the last clear
    bool m_imageValid = false;
    // Scratch space of drawMesh, kept to save an allocation per mesh.
    std::vector<QVector4D> m_clip;
    std::vector<unsigned> m_codes;
};
