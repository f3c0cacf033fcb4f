// The rasteriser's front: clipping and projection, the triangles' set-up, the band schedule and
// the choice of path. The per-sample work is in rasterizer_portable.cpp, rasterizer_sse2.cpp
// and rasterizer_avx2.cpp.

#include "rasterizer_p.h"

#include "designcamera.h"

#include <cmath>
#include <cstdlib>
#include <new>

using namespace Raster;

namespace {

// Triangles are clipped to the near and far planes and to a guard band of four times the view
// in x and y (so screen coordinates stay bounded); the visible part is cut at the image edge
// while drawing.
constexpr float GuardBand = 4.0f;
constexpr int PlaneCount = 6;

float planeDistance(const QVector4D &v, int plane)
{
    switch (plane) {
    case 0:
        return v.z() + v.w(); // near
    case 1:
        return v.w() - v.z(); // far
    case 2:
        return v.x() + GuardBand * v.w();
    case 3:
        return GuardBand * v.w() - v.x();
    case 4:
        return v.y() + GuardBand * v.w();
    default:
        return GuardBand * v.w() - v.y();
    }
}

// The planes outside which `v` lies, one bit each in planeDistance()'s order, with its
// distances computed by the same operations.
unsigned outcode(const QVector4D &v)
{
    const float guard = GuardBand * v.w();
    const std::array<float, PlaneCount> distances{v.z() + v.w(), v.w() - v.z(), v.x() + guard,
                                                  guard - v.x(), v.y() + guard, guard - v.y()};
    unsigned code = 0;
    for (std::size_t plane = 0; plane < distances.size(); ++plane)
        code |= unsigned(!(distances[plane] >= 0)) << plane; // NaN counts as outside
    return code;
}

// A triangle clipped by up to six planes has at most 3 + 6 corners.
struct Polygon
{
    std::array<QVector4D, 9> corners;
    int count = 0;
};

void clipPolygon(Polygon &polygon, int plane)
{
    Polygon out;
    for (int i = 0; i < polygon.count; ++i) {
        const QVector4D &current = polygon.corners[std::size_t(i)];
        const QVector4D &next = polygon.corners[std::size_t((i + 1) % polygon.count)];
        const float dCurrent = planeDistance(current, plane);
        const float dNext = planeDistance(next, plane);
        if (dCurrent >= 0)
            out.corners[std::size_t(out.count++)] = current;
        if ((dCurrent >= 0) != (dNext >= 0)) {
            // Always interpolate from the inside end, so the two triangles that share an edge
            // compute the same cut point and stay joined.
            const QVector4D &in = dCurrent >= 0 ? current : next;
            const QVector4D &outside = dCurrent >= 0 ? next : current;
            const float dIn = dCurrent >= 0 ? dCurrent : dNext;
            const float dOut = dCurrent >= 0 ? dNext : dCurrent;
            const float t = dIn / (dIn - dOut);
            out.corners[std::size_t(out.count++)] = in + (outside - in) * t;
        }
    }
    polygon = out;
}

// The three edges a->b, b->c, c->a, with the top-left rule's bias.
std::array<Edge, 3> edgesOf(const ScreenVertex &a, const ScreenVertex &b, const ScreenVertex &c)
{
    auto edge = [](const ScreenVertex &from, const ScreenVertex &to) {
        const qint64 dx = to.x - from.x, dy = to.y - from.y;
        const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
        return Edge{from.x, from.y, dx, dy, topLeft ? 0 : -1};
    };
    return {edge(a, b), edge(b, c), edge(c, a)};
}

DepthPlane depthPlaneOf(const ScreenVertex &a, const ScreenVertex &b, const ScreenVertex &c)
{
    const double area = double((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
    const double zx =
        (double(b.z - a.z) * double(c.y - a.y) - double(c.z - a.z) * double(b.y - a.y)) / area;
    const double zy =
        (double(c.z - a.z) * double(b.x - a.x) - double(b.z - a.z) * double(c.x - a.x)) / area;
    return {a.z - zx * double(a.x) - zy * double(a.y), zx, zy};
}

// Where a sloped edge (dy != 0) crosses the sample line at `y`, as a column bound: the inside
// lies left of it for dy > 0 and right of it for dy < 0. It allows for the samples' offsets
// across a pixel, so it is loose by up to a pixel.
double columnBoundOf(const Edge &edge, qint64 y)
{
    // Inside means E >= 0, that is dy * (x - x0) <= dx * (y - y0) + bias.
    const double x = double(edge.x0) +
                     (double(edge.dx) * double(y - edge.y0) + double(edge.bias)) / double(edge.dy);
    return (x - double(edge.dy > 0 ? SampleXMin : SampleXMax)) / SubPixel;
}

// std::llround without the call into the maths library: halves away from zero. For |x| < 2^52,
// as within the guard band, the fraction x - trunc(x) is exact.
qint64 roundToInt64(double x)
{
    const auto whole = qint64(x);
    const double fraction = x - double(whole);
    return whole + qint64(fraction >= 0.5) - qint64(fraction <= -0.5);
}

SoftwareRasterizer::Path fastestPath()
{
    static const SoftwareRasterizer::Path fastest = SoftwareRasterizer::availablePaths().back();
    return fastest;
}

} // namespace

bool Raster::makeTriangle(const ScreenVertex &a, const ScreenVertex &b, const ScreenVertex &c,
                          quint32 argb, int width, int height, Triangle &t)
{
    const qint64 minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
    const qint64 minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
    t.firstRow = int(std::max<qint64>(0, minY / SubPixel));
    t.lastRow = int(std::min<qint64>(height - 1, maxY / SubPixel));
    t.boxFirstColumn = int(std::max<qint64>(0, minX / SubPixel));
    t.boxLastColumn = int(std::min<qint64>(width - 1, maxX / SubPixel));
    if (t.firstRow > t.lastRow || maxX < 0 || t.boxFirstColumn > t.boxLastColumn)
        return false; // above, below or beside the image
    t.edges = edgesOf(a, b, c);
    for (std::size_t i = 0; i < 3; ++i)
        t.slopes[i] = t.edges[i].dy == 0 ? 0.0 : double(t.edges[i].dx) / double(t.edges[i].dy);
    t.plane = depthPlaneOf(a, b, c);
    t.argb = argb;
    for (std::size_t k = 0; k < 4; ++k)
        t.zAtColumn0[k] = t.plane.z0 + t.plane.zx * double(SampleX[k]);

    // The crossings at image row 0: the edge function at column 0 of each sample line, over
    // dy * 256 (what it loses a column). Right-hand edges take slots 0 and 1, left-hand ones 2
    // and 3, each in edge order; missing ones are unbounded.
    constexpr double Unbounded = std::numeric_limits<double>::infinity();
    for (std::size_t slot = 0; slot < 4; ++slot) {
        t.crossing[slot].fill(slot < 2 ? Unbounded : -Unbounded);
        t.crossingStep[slot] = 0;
        t.crossingDivisor[slot] = 1;
        t.slotEdge[slot] = -1;
        t.slotX0[slot] = slot < 2 ? Unbounded : -Unbounded;
        t.slotY0[slot] = t.slotDx[slot] = t.slotBias[slot] = t.slotSlope[slot] = 0;
        t.slotDy[slot] = 1;
        t.slotOffset[slot] = double(slot < 2 ? SampleXMin : SampleXMax);
    }
    t.flat = -1;
    std::size_t rightSlots = 0, leftSlots = 2;
    for (std::size_t i = 0; i < 3; ++i) {
        const Edge &edge = t.edges[i];
        if (edge.dy == 0) {
            t.flat = int(i);
            continue;
        }
        const std::size_t slot = edge.dy > 0 ? rightSlots++ : leftSlots++;
        for (std::size_t k = 0; k < 4; ++k)
            t.crossing[slot][k] = double(edge.at(SampleX[k], SampleY[k]));
        t.crossingStep[slot] = double(edge.dx * SubPixel);
        t.crossingDivisor[slot] = double(edge.dy * SubPixel);
        t.slotEdge[slot] = int(i);
        t.slotX0[slot] = double(edge.x0);
        t.slotY0[slot] = double(edge.y0);
        t.slotDx[slot] = double(edge.dx);
        t.slotDy[slot] = double(edge.dy);
        t.slotBias[slot] = double(edge.bias);
        t.slotSlope[slot] = t.slopes[i];
    }
    return true;
}

void Raster::setUpRows(const Triangle &t, int firstRow, RowSetup &setup)
{
    setup.boxFirstColumn = t.boxFirstColumn;
    setup.boxLastColumn = t.boxLastColumn;
    setup.argb = t.argb;

    const DepthPlane &plane = t.plane;
    const qint64 firstRowTop = qint64(firstRow) * SubPixel;
    for (std::size_t k = 0; k < 4; ++k)
        setup.rowZ[k] = t.zAtColumn0[k] + plane.zy * double(firstRowTop + SampleY[k]);
    setup.rowStepZ = plane.zy * double(SubPixel);
    setup.columnStepZ = plane.zx * double(SubPixel);

    // Whole numbers under 2^53 throughout, so exact (a stand-in stays infinite).
    const double rows = firstRow;
    for (std::size_t slot = 0; slot < 4; ++slot)
        for (std::size_t k = 0; k < 4; ++k)
            setup.crossing[slot][k] = t.crossing[slot][k] + t.crossingStep[slot] * rows;
    setup.crossingStep = t.crossingStep;
    setup.crossingDivisor = t.crossingDivisor;

    constexpr double Unbounded = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < 2; ++i) {
        auto bound = [&](int edge, double &first, double &last, double &step, double unbounded) {
            if (edge < 0) {
                first = last = unbounded;
                step = 0;
                return;
            }
            first = columnBoundOf(t.edges[std::size_t(edge)], firstRowTop + SampleY[0]);
            last = columnBoundOf(t.edges[std::size_t(edge)], firstRowTop + SampleY[3]);
            step = t.slopes[std::size_t(edge)];
        };
        bound(t.slotEdge[i], setup.rightFirst[i], setup.rightLast[i], setup.rightStep[i],
              Unbounded);
        bound(t.slotEdge[i + 2], setup.leftFirst[i], setup.leftLast[i], setup.leftStep[i],
              -Unbounded);
    }
    setup.flat = t.flat;
    if (t.flat >= 0) {
        const Edge &edge = t.edges[std::size_t(t.flat)];
        for (std::size_t k = 0; k < 4; ++k)
            setup.flatE[k] = edge.at(SampleX[k], firstRowTop + SampleY[k]);
        setup.flatStep = edge.dx * SubPixel;
    } else {
        setup.flatE = {};
        setup.flatStep = 0;
    }
}

SoftwareRasterizer::SoftwareRasterizer() : d(std::make_unique<SoftwareRasterizerPrivate>())
{
    setPath(fastestPath());
}

SoftwareRasterizer::~SoftwareRasterizer() = default;
SoftwareRasterizer::SoftwareRasterizer(SoftwareRasterizer &&) noexcept = default;
SoftwareRasterizer &SoftwareRasterizer::operator=(SoftwareRasterizer &&) noexcept = default;

QSize SoftwareRasterizer::size() const
{
    return d->size;
}

const QImage &SoftwareRasterizer::image() const
{
    return d->image;
}

void SoftwareRasterizer::setDevicePixelRatio(qreal ratio)
{
    d->image.setDevicePixelRatio(ratio);
}

void SoftwareRasterizer::resize(QSize pixelSize)
{
    pixelSize = pixelSize.expandedTo(QSize(0, 0));
    if (pixelSize == d->size)
        return;
    const auto bandSamples = std::size_t(pixelSize.width()) * BandRows * 4;
    // Fresh vectors rather than resize(), so that a smaller size gives its memory back.
    d->bandColor = std::vector<quint32>(bandSamples);
    d->bandDepth = std::vector<float>(bandSamples);
    d->bandClean = false;
    d->image = QImage(pixelSize, QImage::Format_RGB32);
    if (d->image.isNull() && !pixelSize.isEmpty()) {
        // QImage reports a failed allocation by being null; drawing into it would crash.
        d->size = QSize();
        d->bandColor.clear();
        d->bandDepth.clear();
        throw std::bad_alloc();
    }
    d->imageValid = false;
    d->size = pixelSize;
    d->drawn.assign(std::size_t(pixelSize.height()), Run());
    d->previousDrawn = d->drawn;
}

void SoftwareRasterizer::clear(quint32 argb)
{
    if (argb != d->background) {
        d->background = argb;
        d->bandClean = false;
        d->imageValid = false;
    }
    d->triangles.clear();
    d->previousDrawn.swap(d->drawn);
    std::fill(d->drawn.begin(), d->drawn.end(), Run());
}

void SoftwareRasterizer::drawMesh(const Mesh3D &mesh, const QMatrix4x4 &modelViewProjection,
                                  quint32 argb, bool mirrored)
{
    if (d->size.isEmpty())
        return;
    const QSizeF size(d->size);

    std::vector<QVector4D> &clip = d->clip;
    std::vector<unsigned> &codes = d->codes;
    clip.resize(mesh.vertices.size());
    codes.resize(mesh.vertices.size());
    for (std::size_t i = 0; i < clip.size(); ++i) {
        clip[i] = modelViewProjection.map(QVector4D(mesh.vertices[i], 1.0f));
        codes[i] = outcode(clip[i]);
    }

    // After clipping, x and y lie within the guard band; anything else (NaN or infinity from a
    // transform with a NaN or infinite size in it) is dropped before it can reach the integer
    // arithmetic.
    const double limit = (GuardBand + 1) * std::max(size.width(), size.height()) * SubPixel;
    auto toScreen = [&](const QVector4D &v, ScreenVertex &out) {
        const QPointF pixel = DesignCamera::clipToPixel(v, size);
        const double x = pixel.x() * SubPixel;
        const double y = pixel.y() * SubPixel;
        const double z = (v.z() / double(v.w())) * 0.5 + 0.5;
        if (!(std::abs(x) <= limit && std::abs(y) <= limit && std::isfinite(z)))
            return false;
        out = ScreenVertex{roundToInt64(x), roundToInt64(y), z};
        return true;
    };
    auto submitScreen = [&](const ScreenVertex &sa, const ScreenVertex &sb,
                            const ScreenVertex &sc) {
        const qint64 area = (sb.x - sa.x) * (sc.y - sa.y) - (sc.x - sa.x) * (sb.y - sa.y);
        if (area == 0)
            return;
        // With y pointing down on the screen, a face whose outward side looks at the camera
        // comes out with a negative area; a mirrored transform reverses that.
        const bool facesCamera = (area < 0) != mirrored;
        if (!facesCamera)
            return;
        Triangle t;
        if (area > 0 ? makeTriangle(sa, sb, sc, argb, d->size.width(), d->size.height(), t)
                     : makeTriangle(sa, sc, sb, argb, d->size.width(), d->size.height(), t))
            d->triangles.push_back(t);
    };
    auto submit = [&](const QVector4D &a, const QVector4D &b, const QVector4D &c) {
        ScreenVertex sa, sb, sc;
        if (toScreen(a, sa) && toScreen(b, sb) && toScreen(c, sc))
            submitScreen(sa, sb, sc);
    };
    // A vertex inside every plane is projected once for all the triangles that share it.
    std::vector<ScreenVertex> &screen = d->screen;
    std::vector<char> &onScreen = d->onScreen;
    screen.resize(clip.size());
    onScreen.resize(clip.size());
    for (std::size_t i = 0; i < clip.size(); ++i)
        onScreen[i] = codes[i] == 0 && toScreen(clip[i], screen[i]);

    // Room for every triangle of the mesh at once: a set-up record is large, and growing the
    // queue a step at a time would copy the records queued so far at each step (in the first
    // frame; later frames find the room they need).
    d->triangles.reserve(d->triangles.size() + mesh.triangles.size());
    for (const auto &triangle : mesh.triangles) {
        const unsigned ca = codes[triangle[0]], cb = codes[triangle[1]], cc = codes[triangle[2]];
        if (ca & cb & cc)
            continue; // wholly outside one plane
        const QVector4D &a = clip[triangle[0]], &b = clip[triangle[1]], &c = clip[triangle[2]];
        const unsigned crossed = ca | cb | cc;
        if (crossed == 0) {
            if (onScreen[triangle[0]] && onScreen[triangle[1]] && onScreen[triangle[2]])
                submitScreen(screen[triangle[0]], screen[triangle[1]], screen[triangle[2]]);
            continue;
        }
        Polygon polygon;
        polygon.corners[0] = a;
        polygon.corners[1] = b;
        polygon.corners[2] = c;
        polygon.count = 3;
        for (int plane = 0; plane < PlaneCount && polygon.count >= 3; ++plane)
            if (crossed & (1u << plane))
                clipPolygon(polygon, plane);
        for (int i = 1; i + 1 < polygon.count; ++i)
            submit(polygon.corners[0], polygon.corners[std::size_t(i)],
                   polygon.corners[std::size_t(i + 1)]);
    }
}

// drawMesh() only transforms, clips and queues the triangles; resolve() rasterises them one band
// of rows at a time into a small sample buffer that stays in the processor's cache, and resolves
// each band into the image before going on. Samples take 32 bytes a pixel, so a whole-image
// sample buffer would be megabytes streamed through memory every frame; the band buffer is a few
// hundred kilobytes, used over and over.
//
// The band buffer and the image are kept from one frame to the next and made again only when the
// size changes; only the runs of each row that this frame or the last one drew are resolved into
// the image, since the rest of it is background in both.
void SoftwareRasterizer::resolve()
{
    resolveInto(d->image.bits(), d->image.bytesPerLine(), QPoint(0, 0),
                QRect(QPoint(0, 0), d->size), d->imageValid);
    d->imageValid = true;
}

void SoftwareRasterizer::resolve(QImage &target, QPoint position, QRect clip)
{
    if (target.format() != QImage::Format_RGB32 && target.format() != QImage::Format_ARGB32 &&
        target.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    clip &= QRect(QPoint(0, 0), d->size) & target.rect().translated(-position);
    // A target of its own holds none of the earlier frames, so every pixel is written; and
    // image() misses this frame, which the next resolve() into it must allow for.
    d->imageValid = false;
    if (clip.isEmpty())
        return;
    resolveInto(target.bits(), target.bytesPerLine(), position, clip, false);
}

// Draws the queued triangles into the bands that `clip` (frame pixels, within the frame) touches
// and resolves its pixels into the image at `bits`, the frame's top-left at `position`: in each
// row only the runs that this frame or the last one drew when `incremental` (the image holds the
// previous frame), the whole of `clip` otherwise.
void SoftwareRasterizer::resolveInto(uchar *bits, qsizetype bytesPerLine, QPoint position,
                                     QRect clip, bool incremental)
{
    const int width = d->size.width();
    if (!d->bandClean) {
        std::fill(d->bandColor.begin(), d->bandColor.end(), d->background);
        std::fill(d->bandDepth.begin(), d->bandDepth.end(), FarthestDepth);
        d->bandUsed.fill(Run());
        d->bandClean = true;
    }
    for (int bandTop = 0; bandTop < d->size.height(); bandTop += BandRows) {
        const int bandBottom = std::min(bandTop + BandRows, d->size.height()) - 1;
        // Nothing drawn, so the band stays clean; `drawn` misses these rows, which is why only
        // a frame resolved whole counts as one that the next frame may resolve incrementally.
        if (bandBottom < clip.top() || bandTop > clip.bottom())
            continue;
        const Band band{d->bandColor.data(), d->bandDepth.data(), std::size_t(width), bandTop,
                        d->bandUsed.data(),  d->drawn.data()};
        for (const Triangle &t : d->triangles) {
            if (t.firstRow > bandBottom || t.lastRow < bandTop)
                continue;
            const int from = std::max(t.firstRow, bandTop), to = std::min(t.lastRow, bandBottom);
            d->drawTriangle(t, band, from, to);
        }

        for (int row = bandTop; row <= bandBottom; ++row) {
            const auto bandRow = std::size_t(row - bandTop);
            // Elsewhere the image shows the background, as it did after the last frame; here
            // the band holds the background wherever this frame drew nothing.
            Run columns;
            if (row >= clip.top() && row <= clip.bottom()) {
                columns = Run{clip.left(), clip.right()};
                if (incremental) {
                    columns = d->drawn[std::size_t(row)];
                    columns.add(d->previousDrawn[std::size_t(row)]);
                }
            }
            quint32 *pixels = nullptr;
            if (!columns.isEmpty())
                pixels = reinterpret_cast<quint32 *>(bits + (position.y() + row) * bytesPerLine) +
                         (position.x() + columns.first);
            const std::size_t rowStart = bandRow * std::size_t(width) * 4;
            d->resolveRow(d->bandColor.data() + rowStart, d->bandDepth.data() + rowStart, pixels,
                          columns, d->bandUsed[bandRow], d->background);
            d->bandUsed[bandRow] = Run();
        }
    }
}

std::vector<SoftwareRasterizer::Path> SoftwareRasterizer::availablePaths()
{
    std::vector<Path> paths{Path::Portable};
#if TINTALO_RASTERIZER_SSE2
    paths.push_back(Path::Sse2);
#endif
#if TINTALO_RASTERIZER_AVX2
    // Checks that the system saves the AVX registers too, not only that the processor has them.
    if (__builtin_cpu_supports("avx2"))
        paths.push_back(Path::Avx2);
#endif
    return paths;
}

SoftwareRasterizer::Path SoftwareRasterizer::path() const
{
    return d->path;
}

void SoftwareRasterizer::setPath(Path path)
{
    const std::vector<Path> paths = availablePaths();
    if (std::find(paths.begin(), paths.end(), path) == paths.end())
        path = Path::Portable;
    d->path = path;
    switch (path) {
    case Path::Portable:
        d->drawTriangle = drawTrianglePortable;
        d->resolveRow = resolveRowPortable;
        break;
#if TINTALO_RASTERIZER_SSE2
    case Path::Sse2:
        d->drawTriangle = drawTriangleSse2;
        d->resolveRow = resolveRowSse2;
        break;
#endif
#if TINTALO_RASTERIZER_AVX2
    case Path::Avx2:
        d->drawTriangle = drawTriangleAvx2;
        d->resolveRow = resolveRowAvx2;
        break;
#endif
    default:
        break;
    }
}
