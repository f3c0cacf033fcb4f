#pragma once

#include "mesh3d.h"

#include <QImage>
#include <QMatrix4x4>
#include <QSize>

#include <vector>

// A small z-buffered triangle rasteriser for flat-coloured meshes, four samples per pixel.
//
// Each sample keeps its own colour (8 bits a channel, as an ARGB number) and depth; drawing
// tests and blends per sample, and resolve() averages the four into the finished pixel. Vertex
// positions are snapped to 1/256 pixel and covered with exact integer edge functions under the
// top-left rule, so neighbouring triangles neither overlap nor leave cracks, and the same input
// always gives the same pixels.
//
// The buffers are kept from one drawing to the next and made again only when the size changes.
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

    // The average of each pixel's samples, opaque, into `image` (reallocated to size() when its
    // size or format differs, otherwise written in place).
    void resolve(QImage &image) const;

private:
    struct ScreenVertex
    {
        qint64 x, y; // 1/256 pixel
        double z;    // depth, 0 (near) to 1 (far)
    };
    void drawTriangle(const ScreenVertex &a, const ScreenVertex &b, const ScreenVertex &c,
                      quint32 argb);

    QSize m_size;
    std::vector<quint32> m_color; // 4 samples a pixel, row by row
    std::vector<float> m_depth;
};
