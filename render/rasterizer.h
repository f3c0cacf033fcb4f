#pragma once

// render/ is the preview's software renderer: the unit meshes (mesh3d.h), the design camera with
// the one mapping from clip space to pixels (designcamera.h), and this rasteriser, on QtGui only
// (no QObject, no widget: it and its tests need no window); the scene in ui/ builds on it.
//
// SoftwareRasterizer draws flat-coloured meshes z-buffered, four samples a pixel, each with its
// own colour (8 bits a channel) and depth: a frame is clear(), drawMesh() for each shape in
// drawing order, then resolve(), which averages each pixel's samples. Vertices are snapped to
// 1/256 pixel and covered by exact integer edge functions under the top-left rule, so neighbouring
// triangles neither overlap nor leave cracks, and the same input always gives the same pixels.

#include "mesh3d.h"

#include <QImage>
#include <QMatrix4x4>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

struct SoftwareRasterizerPrivate;

class SoftwareRasterizer
{
public:
    SoftwareRasterizer();
    ~SoftwareRasterizer();
    SoftwareRasterizer(SoftwareRasterizer &&) noexcept;
    SoftwareRasterizer &operator=(SoftwareRasterizer &&) noexcept;

    // Pixel size of the image; a no-op when unchanged. Throws std::bad_alloc when the memory
    // for it cannot be had, leaving an empty rasteriser.
    void resize(QSize pixelSize);
    QSize size() const;

    // Starts a frame: every sample takes `argb` and the farthest depth.
    void clear(quint32 argb);

    // Draws `mesh` transformed by `modelViewProjection` (to clip space) in the flat colour
    // `argb`, not premultiplied: result = source + destination * (1 - source alpha) per channel,
    // clamped at 1. A sample is written where it is nearer than or as near as what is there.
    // Faces whose outward side is turned away from the camera are skipped; `mirrored` says that
    // the model transform turns the mesh inside out (an odd number of negative sizes), which
    // swaps what counts as the outward side. Triangles are clipped to the near and far planes.
    void drawMesh(const Mesh3D &mesh, const QMatrix4x4 &modelViewProjection, quint32 argb,
                  bool mirrored);

    // Finishes the frame into image(): each pixel the average of its samples, opaque.
    void resolve();
    // Finishes the frame straight into `target` instead, for a frame shown once where it goes (a
    // window's backing store): its pixels within `clip` (frame pixels), the frame's top-left at
    // `position`, as far as `target` reaches; nothing else of `target` is touched. `target` must
    // be Format_RGB32, ARGB32 or ARGB32_Premultiplied (opaque pixels mean the same in all three);
    // another is left unchanged. image() keeps an earlier frame. The triangles stay queued until
    // the next clear(), so resolve() may follow for the same frame, drawing them again.
    void resolve(QImage &target, QPoint position, QRect clip);
    // The frame that resolve() finished last, Format_RGB32, of size(). Written in place: a copy
    // that is still held then costs a detach.
    const QImage &image() const;
    void setDevicePixelRatio(qreal ratio);

    // Test hooks: how the inner loops run, Portable (the reference, a sample at a time) or the
    // vector path for one instruction set (any other value: its Highway target). All give the
    // same pixels; a new rasteriser takes the fastest this processor runs.
    enum class Path : qint64 { Portable = 0 };
    // The paths available here, Portable first and the fastest last.
    static std::vector<Path> availablePaths();
    // "portable", or the instruction set in lower case: "sse4", "avx2", "neon"...
    static QString pathName(Path path);
    // A path that is not available falls back to Portable.
    void setPath(Path path);
    // The path drawing now, after any fallback.
    Path path() const;

private:
    void resolveInto(uchar *bits, qsizetype bytesPerLine, QPoint position, QRect clip,
                     bool incremental);

    std::unique_ptr<SoftwareRasterizerPrivate> d;
};
