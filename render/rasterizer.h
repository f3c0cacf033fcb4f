#pragma once

#include "mesh3d.h"

#include <QImage>
#include <QMatrix4x4>
#include <QSize>
#include <QVector4D>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

// A small z-buffered triangle rasteriser for flat-coloured meshes, four samples per pixel.
//
// A frame is clear(), then drawMesh() for each shape in drawing order, then resolve(). Each
// sample keeps its own colour (8 bits a channel, as an ARGB number) and depth; drawing tests and
// blends per sample, and the four samples of a pixel are averaged into the finished image.
// Vertex positions are snapped to 1/256 pixel and covered with exact integer edge functions under
// the top-left rule, so neighbouring triangles neither overlap nor leave cracks, and the same
// input always gives the same pixels.
//
// drawMesh() only transforms, clips and queues the triangles; resolve() rasterises them one
// band of rows at a time into a small sample buffer that stays in the processor's cache, and
// resolves each band into the image before going on. Samples take 32 bytes a pixel, so a
// whole-image sample buffer would be megabytes streamed through memory every frame; the band
// buffer is a few hundred kilobytes, used over and over.
//
// The band buffer and the image are kept from one frame to the next and made again only when
// the size changes; only the runs of each row that this frame or the last one drew are
// resolved, since the rest of the image is background in both.
//
// Three paths do the per-sample work (see Path): the portable one, the reference, and two that use
// the processor's vector unit. Both vector paths keep a triangle's row set-up in vector registers,
// keep edge functions that fit in 32 bits in 32-bit lanes, and clear a band row as they resolve it.
// The SSE2 path splits a triangle's run in a row into the few pixels at its ends, whose samples are
// tested against the edges, and the pixels between, which lie wholly inside and only take the depth
// test. The AVX2 path, chosen at run time where the processor has it, takes two pixels a step (one
// where the edge functions need 64 bits) and tests every pixel of the run against the edges without
// branching, which costs less than the branches it saves along the many short runs of thin
// triangles. Every path computes each depth by the same float sums from the same start, so all
// three give the same pixels.
class SoftwareRasterizer
{
public:
    // Pixel size of the image; a no-op when unchanged. Throws std::bad_alloc when the memory
    // for it cannot be had, leaving an empty rasteriser.
    void resize(QSize pixelSize);
    QSize size() const { return m_size; }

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
    // The finished frame, Format_RGB32, of size(). Written in place by resolve(): a copy that
    // is still held then costs a detach.
    const QImage &image() const { return m_image; }
    void setDevicePixelRatio(qreal ratio) { m_image.setDevicePixelRatio(ratio); }

    // How the inner loops run: Portable, one sample at a time (the reference); Sse2, the four
    // samples of a pixel side by side; Avx2, two pixels side by side. All give the same pixels;
    // the choice exists so that tests and benchmarks can compare them.
    enum class Path { Portable, Sse2, Avx2 };
    // The paths that this build can run on this processor, Portable first and the fastest last;
    // a new rasteriser takes the fastest.
    static std::vector<Path> availablePaths();
    // A path that is not available falls back to Portable.
    void setPath(Path path);
    Path path() const { return m_path; }

    // Rows in a band of the sample buffer.
    static constexpr int BandRows = 16;

private:
    static constexpr float FarthestDepth = 1.0f; // the far plane

    struct ScreenVertex
    {
        qint64 x, y; // 1/256 pixel
        double z;    // depth, 0 (near) to 1 (far)
    };
    // A queued triangle, its corners in the order that gives a positive area.
    struct Triangle
    {
        ScreenVertex a, b, c;
        quint32 argb;
        int firstRow, lastRow; // within the image
    };
    // One edge function E(p) = dx * (p.y - y0) - dy * (p.x - x0) + bias, in 1/256 pixel.
    struct Edge
    {
        qint64 x0, y0, dx, dy, bias;
        qint64 at(qint64 x, qint64 y) const { return dx * (y - y0) - dy * (x - x0) + bias; }
    };
    // The three edges a->b, b->c, c->a; the bias of -1 on edges that are neither top nor left
    // applies the top-left rule.
    static std::array<Edge, 3> EdgesOf(const Triangle &t);
    // Depth is affine in screen space: z = z0 + zx * x + zy * y (x, y in 1/256 pixel).
    struct DepthPlane
    {
        double z0, zx, zy;
    };
    static DepthPlane DepthPlaneOf(const Triangle &t);
    // The depths at the four samples of column 0 in the row whose top is `rowTop`.
    static std::array<double, 4> SampleDepthsOf(const DepthPlane &plane, qint64 rowTop);
    // Where a sloped edge (dy != 0) crosses the sample line at `y`, as a column bound: the
    // inside lies left of it for dy > 0 and right of it for dy < 0. It allows for the samples'
    // offsets across a pixel, so it is loose by up to a pixel.
    static double ColumnBoundOf(const Edge &edge, qint64 y);
    void queueTriangle(const ScreenVertex &a, const ScreenVertex &b, const ScreenVertex &c,
                       quint32 argb);
    // Rasterises rows `fromRow` to `toRow` of a triangle into the band that starts at
    // `bandTop`. drawTriangle() is the portable form and the reference; the vector form gives
    // the same samples, depths and runs.
    void drawTriangle(const Triangle &t, int bandTop, int fromRow, int toRow);
    template <typename Pixels>
    void drawTriangleVector(const Triangle &t, int bandTop, int fromRow, int toRow);
    struct TriangleSetup;
    template <bool Opaque, typename Edges, typename Pixels>
    void drawTriangleRows(const TriangleSetup &setup, int bandTop, int firstRow, int lastRow);

    // One row's run of pixels of a triangle: the edge functions and depths at the four samples
    // of its first pixel, and their steps to the next pixel.
    struct Span
    {
        std::array<std::array<qint64, 4>, 3> e;
        std::array<qint64, 3> step;
        std::array<float, 4> z;
        float zStep;
        quint32 argb;
    };
    static void drawSpanScalar(const Span &span, int count, quint32 *color, float *depth);
    static void resolveSpanScalar(const quint32 *samples, int count, quint32 *pixels);

    // The columns of one row that a frame drew into.
    struct Run
    {
        int first = std::numeric_limits<int>::max();
        int last = -1;
        bool isEmpty() const { return first > last; }
        void add(int from, int to)
        {
            first = std::min(first, from);
            last = std::max(last, to);
        }
        void add(Run other) { add(other.first, other.last); }
    };
    // resolveSpanScalar() over `columns` of a band row into image row `row`, then background
    // and farthest depth put back into the samples of `used` (which lies within `columns`). The
    // vector form does the same with the vector unit, clearing as it goes.
    void resolveAndClearScalar(int bandRow, int row, Run columns, Run used);
    void resolveAndClearVector(int bandRow, int row, Run columns, Run used);

    QSize m_size;
    QImage m_image;
    bool m_imageValid = false; // the image holds the previous frame
    quint32 m_background = 0;
    static Path fastestPath();
    Path m_path = fastestPath();

    std::vector<Triangle> m_triangles; // this frame's, in drawing order
    std::vector<Run> m_drawn;          // per image row, this frame
    std::vector<Run> m_previousDrawn;  // per image row, the previous frame

    // BandRows rows of samples, 4 a pixel; outside m_bandUsed they hold the background and the
    // farthest depth.
    std::vector<quint32> m_bandColor;
    std::vector<float> m_bandDepth;
    std::array<Run, BandRows> m_bandUsed;
    bool m_bandClean = false; // holds the current background everywhere but m_bandUsed

    // Scratch space of drawMesh, kept to save an allocation per mesh.
    std::vector<QVector4D> m_clip;
    std::vector<unsigned> m_codes;
    std::vector<ScreenVertex> m_screen;
    std::vector<char> m_onScreen;
};
