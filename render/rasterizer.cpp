// The rasteriser's front: the vertex transform, clipping and projection, the band schedule and
// the choice of path (the set-up in rasterizer_setup.cpp, the paths in their own sources).

#include "rasterizer_p.h"

#include "designcamera.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <span>

using namespace Raster;

namespace {

// Triangles are clipped to the near and far planes and to a guard band of four times the view
// in x and y, which bounds screen coordinates; drawing cuts them at the image edge.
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

// The planes outside which `v` lies, one bit each.
unsigned outcode(const QVector4D &v)
{
    // NaN counts as outside. Written out: GCC keeps the loop of six as a loop.
    auto outside = [&](int plane) { return unsigned(!(planeDistance(v, plane) >= 0)) << plane; };
    return outside(0) | outside(1) | outside(2) | outside(3) | outside(4) | outside(5);
}

// The mesh's vertices in clip space (`clip`) and their outcodes (`codes`).
void transformVertices(const Mesh3D &mesh, const QMatrix4x4 &matrix, QVector4D *clip,
                       unsigned *codes)
{
    for (std::size_t i = 0, count = mesh.vertices.size(); i < count; ++i) {
        clip[i] = matrix.map(QVector4D(mesh.vertices[i], 1.0f));
        codes[i] = outcode(clip[i]);
    }
}

// A triangle clipped by up to six planes has at most 3 + 6 corners.
struct Polygon
{
    std::array<QVector4D, 9> corners;
    int count = 0;
};

// Cuts `polygon` by one plane into `out`, each corner's distance worked out once.
void clipPolygon(const Polygon &polygon, int plane, Polygon &out)
{
    std::array<float, 9> distances;
    for (int i = 0; i < polygon.count; ++i)
        distances[std::size_t(i)] = planeDistance(polygon.corners[std::size_t(i)], plane);
    out.count = 0;
    for (int i = 0; i < polygon.count; ++i) {
        const int n = i + 1 == polygon.count ? 0 : i + 1;
        const QVector4D &current = polygon.corners[std::size_t(i)];
        const QVector4D &next = polygon.corners[std::size_t(n)];
        const float dCurrent = distances[std::size_t(i)];
        const float dNext = distances[std::size_t(n)];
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
    d->queued = 0;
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
    transformVertices(mesh, modelViewProjection, clip.data(), codes.data());

    // After clipping, x and y lie within the guard band; anything else (NaN or infinity from a
    // NaN or infinite size) is dropped before it can reach the integer arithmetic.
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
    auto submitScreen = [&](const ScreenVertex &sa, const ScreenVertex &sb, const ScreenVertex &sc)
        __attribute__((always_inline))
    {
        const qint64 area = (sb.x - sa.x) * (sc.y - sa.y) - (sc.x - sa.x) * (sb.y - sa.y);
        if (area == 0)
            return;
        // With y pointing down on the screen, a face whose outward side looks at the camera
        // comes out with a negative area; a mirrored transform reverses that.
        const bool facesCamera = (area < 0) != mirrored;
        if (!facesCamera)
            return;
        if (d->queued == d->triangles.size())
            d->triangles.resize(std::max<std::size_t>(64, d->triangles.size() * 2));
        Triangle &t = d->triangles[d->queued];
        if (area > 0 ? makeTriangle(sa, sb, sc, argb, d->size.width(), d->size.height(), t)
                     : makeTriangle(sa, sc, sb, argb, d->size.width(), d->size.height(), t))
            ++d->queued;
    };
    // A vertex inside every plane is projected once for all the triangles that share it.
    std::vector<ScreenVertex> &screen = d->screen;
    std::vector<char> &onScreen = d->onScreen;
    screen.resize(clip.size());
    onScreen.resize(clip.size());
    // Through plain pointers, here and in the triangles' loop: a store through a char (as into
    // `onScreen`) or into the queue may alias anything, which would have each vector's start
    // loaded again for every vertex and every triangle.
    const QVector4D *clipped = clip.data();
    const unsigned *code = codes.data();
    ScreenVertex *projected = screen.data();
    char *visible = onScreen.data();
    for (std::size_t i = 0, count = clip.size(); i < count; ++i)
        visible[i] = code[i] == 0 && toScreen(clipped[i], projected[i]);

    std::array<Polygon, 2> polygons;
    // Room for every triangle of the mesh at once: a record is large, and growing the queue a
    // step at a time would copy it over and over in the first frame. Clipping may cut one in more.
    if (d->triangles.size() < d->queued + mesh.triangles.size())
        d->triangles.resize(d->queued + mesh.triangles.size());
    for (const auto &triangle : mesh.triangles) {
        const unsigned ca = code[triangle[0]], cb = code[triangle[1]], cc = code[triangle[2]];
        if (ca & cb & cc)
            continue; // wholly outside one plane
        const QVector4D &a = clipped[triangle[0]], &b = clipped[triangle[1]],
                        &c = clipped[triangle[2]];
        const unsigned crossed = ca | cb | cc;
        if (crossed == 0) {
            if (visible[triangle[0]] && visible[triangle[1]] && visible[triangle[2]])
                submitScreen(projected[triangle[0]], projected[triangle[1]],
                             projected[triangle[2]]);
            continue;
        }
        // Cut plane by plane, from one of the two polygons into the other.
        Polygon *polygon = &polygons[0], *cut = &polygons[1];
        polygon->corners[0] = a;
        polygon->corners[1] = b;
        polygon->corners[2] = c;
        polygon->count = 3;
        for (int plane = 0; plane < PlaneCount && polygon->count >= 3; ++plane)
            if (crossed & (1u << plane)) {
                clipPolygon(*polygon, plane, *cut);
                std::swap(polygon, cut);
            }
        // Each corner projected once for the fan of triangles that shares it.
        std::array<ScreenVertex, 9> corners;
        std::array<bool, 9> projects;
        for (int i = 0; i < polygon->count; ++i)
            projects[std::size_t(i)] =
                toScreen(polygon->corners[std::size_t(i)], corners[std::size_t(i)]);
        for (std::size_t i = 1; i + 1 < std::size_t(polygon->count); ++i)
            if (projects[0] && projects[i] && projects[i + 1])
                submitScreen(corners[0], corners[i], corners[i + 1]);
    }
}

// drawMesh() only queues the triangles; resolve() rasterises them a band of rows at a time into a
// sample buffer that stays in the cache (samples take 32 bytes a pixel: a whole image's would be
// megabytes streamed through memory every frame), resolving each band before the next. The band
// buffer and the image are kept until the size changes, and only the runs of each row that this
// frame or the last one drew are resolved: the rest is background in both.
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

// Draws the queued triangles into the bands that `clip` (frame pixels) touches and resolves them
// into the image at `bits`, the frame's top-left at `position`: when `incremental` (the image
// holds the previous frame) only the runs this frame or the last drew, else the whole of `clip`.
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
        for (const Triangle &t : std::span(d->triangles.data(), d->queued)) {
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
    for (const qint64 target : vectorTargets())
        paths.push_back(Path(target));
    return paths;
}

QString SoftwareRasterizer::pathName(Path path)
{
    return path == Path::Portable ? QStringLiteral("portable")
                                  : QString::fromLatin1(vectorTargetName(qint64(path))).toLower();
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
    if (path == Path::Portable) {
        d->drawTriangle = drawTrianglePortable;
        d->resolveRow = resolveRowPortable;
    } else {
        vectorPath(qint64(path), d->drawTriangle, d->resolveRow);
    }
}
