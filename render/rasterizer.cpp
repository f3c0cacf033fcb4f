#include "rasterizer.h"

#include <QVector4D>

#if defined(__SSE2__)
#define TINTALO_RASTERIZER_SSE2 1
#include <emmintrin.h>
#else
#define TINTALO_RASTERIZER_SSE2 0
#endif
// The AVX2 code is compiled for that instruction set function by function (GCC's and Clang's
// target attribute) and chosen at run time, so the build needs no flag and runs anywhere.
#if TINTALO_RASTERIZER_SSE2 && defined(__x86_64__) && defined(__GNUC__)
#define TINTALO_RASTERIZER_AVX2 1
#include <immintrin.h>
#else
#define TINTALO_RASTERIZER_AVX2 0
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <new>
#include <span>

namespace {

// Sub-pixel precision: positions are snapped to 1/256 pixel (8 fractional bits). With the guard
// band below, coordinates stay under 2^24 in these units, so edge functions (products of two
// coordinate differences) fit easily in 64 bits and are exact.
constexpr qint64 SubPixel = 256;

// The fixed 4-sample pattern (a rotated grid), in 1/256 pixel from the pixel's top-left corner:
// (0.375, 0.125), (0.875, 0.375), (0.125, 0.625), (0.625, 0.875). No two samples share a row or
// a column, so near-horizontal and near-vertical edges get four steps of coverage.
constexpr std::array<qint64, 4> SampleX{96, 224, 32, 160};
constexpr std::array<qint64, 4> SampleY{32, 96, 160, 224};
constexpr qint64 SampleXMin = 32, SampleXMax = 224;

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

unsigned outcode(const QVector4D &v)
{
    unsigned code = 0;
    for (int plane = 0; plane < PlaneCount; ++plane)
        if (!(planeDistance(v, plane) >= 0)) // NaN counts as outside
            code |= 1u << plane;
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

quint32 blend(quint32 source, quint32 destination)
{
    const quint32 alpha = source >> 24;
    if (alpha == 255)
        return source;
    const quint32 keep = 255 - alpha;
    quint32 result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const quint32 s = (source >> shift) & 0xFF;
        const quint32 d = (destination >> shift) & 0xFF;
        result |= std::min<quint32>(255, s + (d * keep + 127) / 255) << shift;
    }
    return result;
}

// Without branches: the comparisons are hard to predict along a triangle's edge.
int floorToInt(double x)
{
    const int i = int(x);
    return i - int(x < double(i));
}

int ceilToInt(double x)
{
    const int i = int(x);
    return i + int(x > double(i));
}

// The vector paths' ways of drawing a row's run, defined with them below.
struct Sse2Pixels;
struct Avx2Pixels;

// Writes one sample that passed the depth test.
inline void drawSample(quint32 argb, float z, quint32 &color, float &depth)
{
    depth = z;
    color = blend(argb, color);
}

} // namespace

void SoftwareRasterizer::resize(QSize pixelSize)
{
    pixelSize = pixelSize.expandedTo(QSize(0, 0));
    if (pixelSize == m_size)
        return;
    const auto bandSamples = std::size_t(pixelSize.width()) * BandRows * 4;
    // Fresh vectors rather than resize(), so that a smaller size gives its memory back.
    m_bandColor = std::vector<quint32>(bandSamples);
    m_bandDepth = std::vector<float>(bandSamples);
    m_bandClean = false;
    m_image = QImage(pixelSize, QImage::Format_RGB32);
    if (m_image.isNull() && !pixelSize.isEmpty()) {
        // QImage reports a failed allocation by being null; drawing into it would crash.
        m_size = QSize();
        m_bandColor.clear();
        m_bandDepth.clear();
        throw std::bad_alloc();
    }
    m_imageValid = false;
    m_size = pixelSize;
    m_drawn.assign(std::size_t(pixelSize.height()), Run());
    m_previousDrawn = m_drawn;
}

void SoftwareRasterizer::clear(quint32 argb)
{
    if (argb != m_background) {
        m_background = argb;
        m_bandClean = false;
        m_imageValid = false;
    }
    m_triangles.clear();
    m_previousDrawn.swap(m_drawn);
    std::fill(m_drawn.begin(), m_drawn.end(), Run());
}

void SoftwareRasterizer::drawMesh(const Mesh3D &mesh, const QMatrix4x4 &modelViewProjection,
                                  quint32 argb, bool mirrored)
{
    if (m_size.isEmpty())
        return;
    const double width = m_size.width();
    const double height = m_size.height();

    std::vector<QVector4D> &clip = m_clip;
    std::vector<unsigned> &codes = m_codes;
    clip.resize(mesh.vertices.size());
    codes.resize(mesh.vertices.size());
    for (std::size_t i = 0; i < clip.size(); ++i) {
        clip[i] = modelViewProjection.map(QVector4D(mesh.vertices[i], 1.0f));
        codes[i] = outcode(clip[i]);
    }

    // After clipping, x and y lie within the guard band; anything else (NaN or infinity from a
    // transform with a NaN or infinite size in it) is dropped before it can reach the integer
    // arithmetic.
    const double limit = (GuardBand + 1) * std::max(width, height) * SubPixel;
    auto toScreen = [&](const QVector4D &v, ScreenVertex &out) {
        const double w = v.w();
        const double x = (v.x() / w + 1) * 0.5 * width * SubPixel;
        const double y = (1 - v.y() / w) * 0.5 * height * SubPixel;
        const double z = (v.z() / w) * 0.5 + 0.5;
        if (!(std::abs(x) <= limit && std::abs(y) <= limit && std::isfinite(z)))
            return false;
        out = ScreenVertex{std::llround(x), std::llround(y), z};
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
        if (area > 0)
            queueTriangle(sa, sb, sc, argb);
        else
            queueTriangle(sa, sc, sb, argb);
    };
    auto submit = [&](const QVector4D &a, const QVector4D &b, const QVector4D &c) {
        ScreenVertex sa, sb, sc;
        if (toScreen(a, sa) && toScreen(b, sb) && toScreen(c, sc))
            submitScreen(sa, sb, sc);
    };
    // A vertex inside every plane is projected once for all the triangles that share it.
    std::vector<ScreenVertex> &screen = m_screen;
    std::vector<char> &onScreen = m_onScreen;
    screen.resize(clip.size());
    onScreen.resize(clip.size());
    for (std::size_t i = 0; i < clip.size(); ++i)
        onScreen[i] = codes[i] == 0 && toScreen(clip[i], screen[i]);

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

void SoftwareRasterizer::queueTriangle(const ScreenVertex &a, const ScreenVertex &b,
                                       const ScreenVertex &c, quint32 argb)
{
    const qint64 minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
    const qint64 minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
    const int firstRow = int(std::max<qint64>(0, minY / SubPixel));
    const int lastRow = int(std::min<qint64>(m_size.height() - 1, maxY / SubPixel));
    if (firstRow > lastRow || maxX < 0 || minX / SubPixel >= m_size.width())
        return; // above, below or beside the image
    m_triangles.push_back({a, b, c, argb, firstRow, lastRow});
}

void SoftwareRasterizer::resolve()
{
    const int width = m_size.width();
    if (!m_bandClean) {
        std::fill(m_bandColor.begin(), m_bandColor.end(), m_background);
        std::fill(m_bandDepth.begin(), m_bandDepth.end(), FarthestDepth);
        m_bandUsed.fill(Run());
        m_bandClean = true;
    }
    for (int bandTop = 0; bandTop < m_size.height(); bandTop += BandRows) {
        const int bandBottom = std::min(bandTop + BandRows, m_size.height()) - 1;
        for (const Triangle &t : m_triangles) {
            if (t.firstRow > bandBottom || t.lastRow < bandTop)
                continue;
            const int from = std::max(t.firstRow, bandTop), to = std::min(t.lastRow, bandBottom);
            switch (m_path) {
            case Path::Portable:
                drawTriangle(t, bandTop, from, to);
                break;
            case Path::Sse2:
                drawTriangleVector<Sse2Pixels>(t, bandTop, from, to);
                break;
            case Path::Avx2:
                drawTriangleVector<Avx2Pixels>(t, bandTop, from, to);
                break;
            }
        }

        for (int row = bandTop; row <= bandBottom; ++row) {
            const auto bandRow = std::size_t(row - bandTop);
            // Elsewhere the image shows the background, as it did after the last frame; here
            // the band holds the background wherever this frame drew nothing.
            Run columns{0, width - 1};
            if (m_imageValid) {
                columns = m_drawn[std::size_t(row)];
                columns.add(m_previousDrawn[std::size_t(row)]);
            }
            if (m_path != Path::Portable)
                resolveAndClearVector(int(bandRow), row, columns, m_bandUsed[bandRow]);
            else
                resolveAndClearScalar(int(bandRow), row, columns, m_bandUsed[bandRow]);
            m_bandUsed[bandRow] = Run();
        }
    }
    m_imageValid = true;
}

void SoftwareRasterizer::resolveAndClearScalar(int bandRow, int row, Run columns, Run used)
{
    const std::size_t rowStart = std::size_t(bandRow) * std::size_t(m_size.width());
    if (!columns.isEmpty()) {
        resolveSpanScalar(m_bandColor.data() + (rowStart + std::size_t(columns.first)) * 4,
                          columns.last - columns.first + 1,
                          reinterpret_cast<quint32 *>(m_image.scanLine(row)) + columns.first);
    }
    if (used.isEmpty())
        return;
    const std::size_t first = (rowStart + std::size_t(used.first)) * 4;
    const auto count = std::size_t(used.last - used.first + 1) * 4;
    std::fill_n(m_bandColor.data() + first, count, m_background);
    std::fill_n(m_bandDepth.data() + first, count, FarthestDepth);
}

std::array<SoftwareRasterizer::Edge, 3> SoftwareRasterizer::EdgesOf(const Triangle &t)
{
    auto edge = [](const ScreenVertex &from, const ScreenVertex &to) {
        const qint64 dx = to.x - from.x, dy = to.y - from.y;
        const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
        return Edge{from.x, from.y, dx, dy, topLeft ? 0 : -1};
    };
    return {edge(t.a, t.b), edge(t.b, t.c), edge(t.c, t.a)};
}

SoftwareRasterizer::DepthPlane SoftwareRasterizer::DepthPlaneOf(const Triangle &t)
{
    const ScreenVertex &a = t.a, &b = t.b, &c = t.c;
    const double area = double((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
    const double zx =
        (double(b.z - a.z) * double(c.y - a.y) - double(c.z - a.z) * double(b.y - a.y)) / area;
    const double zy =
        (double(c.z - a.z) * double(b.x - a.x) - double(b.z - a.z) * double(c.x - a.x)) / area;
    return {a.z - zx * double(a.x) - zy * double(a.y), zx, zy};
}

std::array<double, 4> SoftwareRasterizer::SampleDepthsOf(const DepthPlane &plane, qint64 rowTop)
{
    std::array<double, 4> z;
    for (std::size_t k = 0; k < 4; ++k)
        z[k] = plane.z0 + plane.zx * double(SampleX[k]) + plane.zy * double(rowTop + SampleY[k]);
    return z;
}

double SoftwareRasterizer::ColumnBoundOf(const Edge &edge, qint64 y)
{
    // Inside means E >= 0, that is dy * (x - x0) <= dx * (y - y0) + bias.
    const double x = double(edge.x0) +
                     (double(edge.dx) * double(y - edge.y0) + double(edge.bias)) / double(edge.dy);
    return (x - double(edge.dy > 0 ? SampleXMin : SampleXMax)) / SubPixel;
}

void SoftwareRasterizer::drawTriangle(const Triangle &t, int bandTop, int fromRow, int toRow)
{
    const ScreenVertex &a = t.a, &b = t.b, &c = t.c;
    // The corners come with a positive area: a point is inside when all three edge functions
    // E(p) = dx * (p.y - y0) - dy * (p.x - x0) are positive. A sample exactly on an edge
    // belongs to the triangle only for a top or left edge (the top-left rule), so a sample on
    // an edge shared by two triangles is drawn once.
    const std::array<Edge, 3> edges = EdgesOf(t);

    const qint64 minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
    const int firstRow = fromRow, lastRow = toRow;
    const int boxFirstColumn = int(std::max<qint64>(0, minX / SubPixel));
    const int boxLastColumn = int(std::min<qint64>(m_size.width() - 1, maxX / SubPixel));
    if (firstRow > lastRow || boxFirstColumn > boxLastColumn)
        return;

    const DepthPlane plane = DepthPlaneOf(t);

    // Row by row, everything below moves on by a constant: the edge functions and depths at
    // the four samples of column 0, and, for each sloped edge and sample line, the column where
    // the edge crosses that line.
    const qint64 firstRowTop = qint64(firstRow) * SubPixel;
    constexpr double Unbounded = std::numeric_limits<double>::infinity();
    std::array<std::array<qint64, 4>, 3> rowE;
    std::array<qint64, 3> rowStepE;
    // For each sloped edge, where it crosses the row's first and last sample lines, as a column
    // bound on the right (dy > 0) or on the left (dy < 0) with the other side unbounded, so
    // that each row takes plain minimums and maximums. The bounds allow for the samples'
    // offsets across the pixel, so they are loose by up to a pixel; the exact test decides each
    // sample.
    std::array<std::array<double, 2>, 3> right, left;
    std::array<double, 3> rightStep{}, leftStep{};
    for (std::size_t i = 0; i < 3; ++i) {
        const Edge &edge = edges[i];
        rowStepE[i] = edge.dx * SubPixel;
        right[i].fill(Unbounded);
        left[i].fill(-Unbounded);
        for (std::size_t k = 0; k < 4; ++k)
            rowE[i][k] = edge.at(SampleX[k], firstRowTop + SampleY[k]);
        if (edge.dy == 0)
            continue;
        for (std::size_t line = 0; line < 2; ++line)
            (edge.dy > 0 ? right : left)[i][line] =
                ColumnBoundOf(edge, firstRowTop + SampleY[line * 3]);
        (edge.dy > 0 ? rightStep : leftStep)[i] = double(edge.dx) / double(edge.dy);
    }
    const bool anyFlat = edges[0].dy == 0 || edges[1].dy == 0 || edges[2].dy == 0;
    std::array<double, 4> rowZ = SampleDepthsOf(plane, firstRowTop);
    const double rowStepZ = plane.zy * double(SubPixel), columnStepZ = plane.zx * double(SubPixel);

    const auto width = std::size_t(m_size.width());
    Span span;
    span.step = {-edges[0].dy * SubPixel, -edges[1].dy * SubPixel, -edges[2].dy * SubPixel};
    span.zStep = float(columnStepZ);
    span.argb = t.argb;
    for (int row = firstRow; row <= lastRow; ++row) {
        // The columns whose samples may be covered in this row: each edge's bound taken at the
        // looser of the two sample lines, so that nothing between them is missed.
        double lowest = boxFirstColumn, highest = boxLastColumn;
        for (std::size_t i = 0; i < 3; ++i) {
            highest = std::min(highest, std::max(right[i][0], right[i][1]));
            lowest = std::max(lowest, std::min(left[i][0], left[i][1]));
        }
        if (anyFlat) {
            // A flat edge keeps the whole row out when it keeps both outer sample lines out.
            for (std::size_t i = 0; i < 3; ++i)
                if (edges[i].dy == 0 && rowE[i][0] < 0 && rowE[i][3] < 0)
                    highest = -1;
        }
        // Within the box now, so the conversions to int are safe.
        const int firstColumn = ceilToInt(lowest - 1e-6), lastColumn = floorToInt(highest + 1e-6);
        if (firstColumn <= lastColumn) {
            m_drawn[std::size_t(row)].add(firstColumn, lastColumn);
            m_bandUsed[std::size_t(row - bandTop)].add(firstColumn, lastColumn);
            for (std::size_t k = 0; k < 4; ++k) {
                for (std::size_t i = 0; i < 3; ++i)
                    span.e[i][k] = rowE[i][k] + span.step[i] * firstColumn;
                span.z[k] = float(rowZ[k] + columnStepZ * firstColumn);
            }
            const std::size_t first =
                (std::size_t(row - bandTop) * width + std::size_t(firstColumn)) * 4;
            drawSpanScalar(span, lastColumn - firstColumn + 1, m_bandColor.data() + first,
                           m_bandDepth.data() + first);
        }
        for (std::size_t i = 0; i < 3; ++i) {
            for (std::size_t k = 0; k < 4; ++k)
                rowE[i][k] += rowStepE[i];
            for (std::size_t line = 0; line < 2; ++line) {
                right[i][line] += rightStep[i];
                left[i][line] += leftStep[i];
            }
        }
        for (std::size_t k = 0; k < 4; ++k)
            rowZ[k] += rowStepZ;
    }
}

// The portable form of the inner loop, and the reference for the vector form: both take the
// same integer edge functions and the same float depths, so they give the same pixels.
void SoftwareRasterizer::drawSpanScalar(const Span &setup, int count, quint32 *color, float *depth)
{
    Span span = setup;
    for (int column = 0; column < count; ++column, color += 4, depth += 4) {
        for (std::size_t k = 0; k < 4; ++k) {
            // A sample is inside when no edge function is negative: the sign bit of their OR.
            if ((span.e[0][k] | span.e[1][k] | span.e[2][k]) >= 0 && span.z[k] <= depth[k])
                drawSample(span.argb, span.z[k], color[k], depth[k]);
            span.e[0][k] += span.step[0];
            span.e[1][k] += span.step[1];
            span.e[2][k] += span.step[2];
            span.z[k] += span.zStep;
        }
    }
}

#if TINTALO_RASTERIZER_SSE2
namespace {

// blend() for four samples at once: per channel min(255, s + (d * keep + 127) / 255), with the
// division done as (t + 1 + (t >> 8)) >> 8, which equals t / 255 for every t up to 255 * 255 +
// 127.
inline __m128i blendVector(__m128i source, __m128i destination, __m128i keep)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i bias = _mm_set1_epi16(127), one = _mm_set1_epi16(1);
    auto divide = [&](__m128i d) {
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(d, keep), bias);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, one), _mm_srli_epi16(t, 8)), 8);
    };
    const __m128i low = divide(_mm_unpacklo_epi8(destination, zero));
    const __m128i high = divide(_mm_unpackhi_epi8(destination, zero));
    return _mm_adds_epu8(source, _mm_packus_epi16(low, high));
}

// What one span of a triangle draws with: its colour, and the depth step from pixel to pixel.
struct VectorSpan
{
    __m128i fill; // the colour in all four lanes
    __m128i keep; // 255 - its alpha, in all eight 16-bit lanes
    __m128 zStep;
};

// Writes the samples of one pixel that `drawn` selects (each lane all ones or all zeros), without
// branches, storing back what was there elsewhere; `stored` are the depths that were there.
template <bool Opaque>
[[gnu::always_inline]] inline void writePixel(const VectorSpan &span, __m128 drawn, __m128 z,
                                              __m128 stored, quint32 *color, float *depth)
{
    const __m128i mask = _mm_castps_si128(drawn);
    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i *>(color));
    const __m128i source = Opaque ? span.fill : blendVector(span.fill, old, span.keep);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(color),
                     _mm_or_si128(_mm_and_si128(mask, source), _mm_andnot_si128(mask, old)));
    _mm_storeu_ps(depth, _mm_or_ps(_mm_and_ps(drawn, z), _mm_andnot_ps(drawn, stored)));
}

// Writes the samples of one pixel that `inside` selects and that pass the depth test, touching
// the pixel only where one does, and an opaque pixel drawn whole with plain stores.
template <bool Opaque>
[[gnu::always_inline]] inline void drawPixel(const VectorSpan &span, __m128 inside, __m128 z,
                                             quint32 *color, float *depth)
{
    const __m128 stored = _mm_loadu_ps(depth);
    const __m128 drawn = _mm_and_ps(inside, _mm_cmple_ps(z, stored));
    const int drawnBits = _mm_movemask_ps(drawn);
    if (Opaque && drawnBits == 0xF) {
        _mm_storeu_ps(depth, z);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(color), span.fill);
    } else if (drawnBits) {
        writePixel<Opaque>(span, drawn, z, stored, color, depth);
    }
}

// The three edge functions at the four samples of a pixel. WideEdges keeps them in 64 bits,
// two samples to a register, as they are computed; NarrowEdges in 32 bits, four to a register,
// for a triangle whose edge functions stay within 32 bits wherever it is drawn (most do), which
// halves the work a pixel. Values are kept relative to a base column; a step is an offset for a
// number of columns or for the next row.
struct WideEdges
{
    __m128i a01, a23, b01, b23, c01, c23;
    struct Step
    {
        __m128i a, b, c;
    };
    static WideEdges make(const std::array<std::array<qint64, 4>, 3> &e)
    {
        return {_mm_set_epi64x(e[0][1], e[0][0]), _mm_set_epi64x(e[0][3], e[0][2]),
                _mm_set_epi64x(e[1][1], e[1][0]), _mm_set_epi64x(e[1][3], e[1][2]),
                _mm_set_epi64x(e[2][1], e[2][0]), _mm_set_epi64x(e[2][3], e[2][2])};
    }
    static Step step(qint64 a, qint64 b, qint64 c)
    {
        return {_mm_set1_epi64x(a), _mm_set1_epi64x(b), _mm_set1_epi64x(c)};
    }
    [[gnu::always_inline]] WideEdges operator+(const Step &s) const
    {
        return {_mm_add_epi64(a01, s.a), _mm_add_epi64(a23, s.a), _mm_add_epi64(b01, s.b),
                _mm_add_epi64(b23, s.b), _mm_add_epi64(c01, s.c), _mm_add_epi64(c23, s.c)};
    }
    // The sign bits of the ORed edge functions, one per sample: set where it is outside.
    [[gnu::always_inline]] __m128 outside() const
    {
        const __m128 outside01 = _mm_castsi128_ps(_mm_or_si128(_mm_or_si128(a01, b01), c01));
        const __m128 outside23 = _mm_castsi128_ps(_mm_or_si128(_mm_or_si128(a23, b23), c23));
        return _mm_shuffle_ps(outside01, outside23, _MM_SHUFFLE(3, 1, 3, 1));
    }
};

struct NarrowEdges
{
    __m128i a, b, c;
    using Step = NarrowEdges;
    // The 64-bit values are taken modulo 2^32; the 32-bit sums wrap the same way, so every
    // value that fits comes out exact.
    static NarrowEdges make(const std::array<std::array<qint64, 4>, 3> &e)
    {
        auto lanes = [](const std::array<qint64, 4> &v) {
            return _mm_set_epi32(int(quint32(v[3])), int(quint32(v[2])), int(quint32(v[1])),
                                 int(quint32(v[0])));
        };
        return {lanes(e[0]), lanes(e[1]), lanes(e[2])};
    }
    static Step step(qint64 a, qint64 b, qint64 c)
    {
        return {_mm_set1_epi32(int(quint32(a))), _mm_set1_epi32(int(quint32(b))),
                _mm_set1_epi32(int(quint32(c)))};
    }
    [[gnu::always_inline]] NarrowEdges operator+(const Step &s) const
    {
        return {_mm_add_epi32(a, s.a), _mm_add_epi32(b, s.b), _mm_add_epi32(c, s.c)};
    }
    [[gnu::always_inline]] __m128 outside() const
    {
        return _mm_castsi128_ps(_mm_or_si128(_mm_or_si128(a, b), c));
    }
};

// Pixels that may be partly covered: each sample tested against the edge functions, which
// start at `e` and move on by `step` a pixel. Returns the depths after the last pixel. An opaque
// colour is written without branches, storing back what was there where nothing is drawn: along
// a sliver's edge whether a pixel is touched at all changes from pixel to pixel, and the
// mispredicted branches cost more than the stores.
template <bool Opaque, typename Edges>
[[gnu::always_inline]] inline __m128 drawEdgePixels(const VectorSpan &span, Edges e,
                                                    const typename Edges::Step &step, int count,
                                                    __m128 z, quint32 *color, float *depth)
{
    const __m128i ones = _mm_set1_epi32(-1);
    for (int column = 0; column < count; ++column, color += 4, depth += 4) {
        const __m128 outside = e.outside();
        if constexpr (Opaque) {
            const __m128 outsideMask =
                _mm_castsi128_ps(_mm_srai_epi32(_mm_castps_si128(outside), 31));
            const __m128 stored = _mm_loadu_ps(depth);
            writePixel<Opaque>(span, _mm_andnot_ps(outsideMask, _mm_cmple_ps(z, stored)), z, stored,
                               color, depth);
        } else if (_mm_movemask_ps(outside) != 0xF) {
            const __m128i outsideMask = _mm_srai_epi32(_mm_castps_si128(outside), 31);
            drawPixel<Opaque>(span, _mm_castsi128_ps(_mm_xor_si128(outsideMask, ones)), z, color,
                              depth);
        }
        e = e + step;
        z = _mm_add_ps(z, span.zStep);
    }
    return z;
}

// Pixels known to be wholly inside: only the depth test.
template <bool Opaque>
[[gnu::always_inline]] inline __m128 drawInnerPixels(const VectorSpan &span, int count, __m128 z,
                                                     quint32 *color, float *depth)
{
    const __m128 inside = _mm_castsi128_ps(_mm_set1_epi32(-1));
    for (int column = 0; column < count; ++column) {
        drawPixel<Opaque>(span, inside, z, color + 4 * column, depth + 4 * column);
        z = _mm_add_ps(z, span.zStep);
    }
    return z;
}

// One row's run of a triangle: `edgeCount` partly covered pixels from `first`, `innerCount`
// wholly inside pixels, then `endCount` partly covered pixels from `end`; `z` are the depths at
// the first pixel, `color` and `depth` its samples.
template <typename Edges> struct RowRun
{
    Edges first, end;
    int edgeCount, innerCount, endCount;
    __m128 z;
    quint32 *color;
    float *depth;
};

// Draws `count` rows' runs; `step` moves the edge functions on by a pixel.
template <bool Opaque, typename Edges>
[[gnu::always_inline]] inline void drawRowsSse2(const VectorSpan &span, const RowRun<Edges> *runs,
                                                int count, const typename Edges::Step &step)
{
    for (const RowRun<Edges> &run : std::span(runs, std::size_t(count))) {
        __m128 z = drawEdgePixels<Opaque>(span, run.first, step, run.edgeCount, run.z, run.color,
                                          run.depth);
        const int inner = run.edgeCount, end = inner + run.innerCount;
        z = drawInnerPixels<Opaque>(span, run.innerCount, z, run.color + 4 * inner,
                                    run.depth + 4 * inner);
        drawEdgePixels<Opaque>(span, run.end, step, run.endCount, z, run.color + 4 * end,
                               run.depth + 4 * end);
    }
}

#if TINTALO_RASTERIZER_AVX2
// The AVX2 forms take two pixels, eight samples, a step (one pixel where the edge functions
// need 64 bits); they are compiled for AVX2 alone (the rest of the program keeps to SSE2) and
// run only where the processor has it. The depths still move on one pixel at a time, by the
// same float sums, so they come out the same.
#define TINTALO_AVX2 gnu::target("avx2")

[[TINTALO_AVX2, gnu::always_inline]] inline __m256i blendAvx2(__m256i source, __m256i destination,
                                                              __m256i keep)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i bias = _mm256_set1_epi16(127), one = _mm256_set1_epi16(1);
    const __m256i low = _mm256_unpacklo_epi8(destination, zero);
    const __m256i high = _mm256_unpackhi_epi8(destination, zero);
    const __m256i tLow = _mm256_add_epi16(_mm256_mullo_epi16(low, keep), bias);
    const __m256i tHigh = _mm256_add_epi16(_mm256_mullo_epi16(high, keep), bias);
    const __m256i dLow = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(tLow, one), _mm256_srli_epi16(tLow, 8)), 8);
    const __m256i dHigh = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(tHigh, one), _mm256_srli_epi16(tHigh, 8)), 8);
    return _mm256_adds_epu8(source, _mm256_packus_epi16(dLow, dHigh));
}

struct SpanAvx2
{
    __m256i fill, keep;
    __m128 zStep;
};

// The depths of two neighbouring pixels from those of the first; `z` moves on past both.
[[TINTALO_AVX2, gnu::always_inline]] inline __m256 depthPair(__m128 &z, __m128 zStep)
{
    const __m128 next = _mm_add_ps(z, zStep);
    const __m256 pair = _mm256_insertf128_ps(_mm256_castps128_ps256(z), next, 1);
    z = _mm_add_ps(next, zStep);
    return pair;
}

// Writes the samples whose mask's sign bit is set, of two pixels.
template <bool Opaque>
[[TINTALO_AVX2, gnu::always_inline]] inline void drawPairAvx2(const SpanAvx2 &span, __m256 drawn,
                                                              __m256 z, __m256 stored,
                                                              quint32 *color, float *depth)
{
    const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(color));
    const __m256i source = Opaque ? span.fill : blendAvx2(span.fill, old, span.keep);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(color),
                        _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(old),
                                                             _mm256_castsi256_ps(source), drawn)));
    _mm256_storeu_ps(depth, _mm256_blendv_ps(stored, z, drawn));
}

// The same for a single pixel, in the lower halves.
template <bool Opaque>
[[TINTALO_AVX2, gnu::always_inline]] inline void drawOneAvx2(const SpanAvx2 &span, __m128 drawn,
                                                             __m128 z, __m128 stored,
                                                             quint32 *color, float *depth)
{
    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i *>(color));
    const __m128i source =
        Opaque
            ? _mm256_castsi256_si128(span.fill)
            : _mm256_castsi256_si128(blendAvx2(span.fill, _mm256_castsi128_si256(old), span.keep));
    _mm_storeu_si128(
        reinterpret_cast<__m128i *>(color),
        _mm_castps_si128(_mm_blendv_ps(_mm_castsi128_ps(old), _mm_castsi128_ps(source), drawn)));
    _mm_storeu_ps(depth, _mm_blendv_ps(stored, z, drawn));
}

[[TINTALO_AVX2, gnu::always_inline]] inline __m256i pairOf(__m128i first, __m128i next)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(first), next, 1);
}

// drawEdgePixels() two pixels a step, 32-bit edge functions only. Branch-free for every colour.
template <bool Opaque>
[[TINTALO_AVX2, gnu::always_inline]] inline __m128
drawEdgePixelsAvx2(const SpanAvx2 &span, const NarrowEdges &e, const NarrowEdges &step, int count,
                   __m128 z, quint32 *color, float *depth)
{
    __m256i a = pairOf(e.a, _mm_add_epi32(e.a, step.a));
    __m256i b = pairOf(e.b, _mm_add_epi32(e.b, step.b));
    __m256i c = pairOf(e.c, _mm_add_epi32(e.c, step.c));
    const __m256i stepA = _mm256_broadcastsi128_si256(_mm_add_epi32(step.a, step.a));
    const __m256i stepB = _mm256_broadcastsi128_si256(_mm_add_epi32(step.b, step.b));
    const __m256i stepC = _mm256_broadcastsi128_si256(_mm_add_epi32(step.c, step.c));
    int column = 0;
    for (; column + 1 < count; column += 2, color += 8, depth += 8) {
        const __m256 pairZ = depthPair(z, span.zStep);
        // Sign bits: set where the sample is outside, and where it passes the depth test.
        const __m256 outside = _mm256_castsi256_ps(_mm256_or_si256(_mm256_or_si256(a, b), c));
        const __m256 stored = _mm256_loadu_ps(depth);
        const __m256 drawn = _mm256_andnot_ps(outside, _mm256_cmp_ps(pairZ, stored, _CMP_LE_OQ));
        drawPairAvx2<Opaque>(span, drawn, pairZ, stored, color, depth);
        a = _mm256_add_epi32(a, stepA);
        b = _mm256_add_epi32(b, stepB);
        c = _mm256_add_epi32(c, stepC);
    }
    if (column < count) {
        const __m128 outside =
            _mm_castsi128_ps(_mm256_castsi256_si128(_mm256_or_si256(_mm256_or_si256(a, b), c)));
        const __m128 stored = _mm_loadu_ps(depth);
        const __m128 drawn = _mm_andnot_ps(outside, _mm_cmp_ps(z, stored, _CMP_LE_OQ));
        drawOneAvx2<Opaque>(span, drawn, z, stored, color, depth);
        z = _mm_add_ps(z, span.zStep);
    }
    return z;
}

// drawEdgePixels() with 64-bit edge functions, a pixel a step, the four samples' functions of
// an edge in one register.
template <bool Opaque>
[[TINTALO_AVX2, gnu::always_inline]] inline void
drawEdgePixelsAvx2(const SpanAvx2 &span, const WideEdges &e, const WideEdges::Step &step, int count,
                   __m128 z, quint32 *color, float *depth)
{
    __m256i a = pairOf(e.a01, e.a23), b = pairOf(e.b01, e.b23), c = pairOf(e.c01, e.c23);
    const __m256i stepA = _mm256_broadcastq_epi64(step.a);
    const __m256i stepB = _mm256_broadcastq_epi64(step.b);
    const __m256i stepC = _mm256_broadcastq_epi64(step.c);
    // The upper halves of the four 64-bit lanes, which hold their signs, into the lower four.
    const __m256i signHalves = _mm256_setr_epi32(1, 3, 5, 7, 1, 3, 5, 7);
    for (int column = 0; column < count; ++column, color += 4, depth += 4) {
        const __m256i any = _mm256_or_si256(_mm256_or_si256(a, b), c);
        const __m128 outside =
            _mm_castsi128_ps(_mm256_castsi256_si128(_mm256_permutevar8x32_epi32(any, signHalves)));
        const __m128 stored = _mm_loadu_ps(depth);
        const __m128 drawn = _mm_andnot_ps(outside, _mm_cmp_ps(z, stored, _CMP_LE_OQ));
        drawOneAvx2<Opaque>(span, drawn, z, stored, color, depth);
        a = _mm256_add_epi64(a, stepA);
        b = _mm256_add_epi64(b, stepB);
        c = _mm256_add_epi64(c, stepC);
        z = _mm_add_ps(z, span.zStep);
    }
}

// Whole runs, every pixel tested against the edges: no branch but the loop's, which pays more
// than sparing the pixels wholly inside their edge test.
template <bool Opaque, typename Edges>
[[TINTALO_AVX2, gnu::noinline]] void drawRowsAvx2(const VectorSpan &span, const RowRun<Edges> *runs,
                                                  int count, const typename Edges::Step &step)
{
    const SpanAvx2 wide{_mm256_broadcastsi128_si256(span.fill),
                        _mm256_broadcastsi128_si256(span.keep), span.zStep};
    for (int i = 0; i < count; ++i) {
        const RowRun<Edges> &run = runs[i];
        drawEdgePixelsAvx2<Opaque>(wide, run.first, step, run.edgeCount, run.z, run.color,
                                   run.depth);
    }
}
#endif

// How drawTriangleRows() draws a row's run: four samples a step, or, with AVX2, eight (four
// where the edge functions need 64 bits). SplitsRuns says whether the run comes split into its
// partly covered ends and the pixels between.
struct Sse2Pixels
{
    static constexpr bool SplitsRuns = true;
    template <bool Opaque, typename Edges>
    [[gnu::always_inline]] static void drawRows(const VectorSpan &span, const RowRun<Edges> *runs,
                                                int count, const typename Edges::Step &step)
    {
        drawRowsSse2<Opaque>(span, runs, count, step);
    }
};

struct Avx2Pixels
{
    static constexpr bool SplitsRuns = !TINTALO_RASTERIZER_AVX2;
    template <bool Opaque, typename Edges>
    [[gnu::always_inline]] static void drawRows(const VectorSpan &span, const RowRun<Edges> *runs,
                                                int count, const typename Edges::Step &step)
    {
#if TINTALO_RASTERIZER_AVX2
        drawRowsAvx2<Opaque>(span, runs, count, step);
#else
        drawRowsSse2<Opaque>(span, runs, count, step);
#endif
    }
};

// The smaller of the two lanes, as std::min takes it.
[[gnu::always_inline]] inline double lowerLane(__m128d v)
{
    return std::min(_mm_cvtsd_f64(v), _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)));
}
[[gnu::always_inline]] inline double upperLane(__m128d v)
{
    return std::max(_mm_cvtsd_f64(v), _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)));
}

} // namespace

// What drawTriangleRows() starts from: the edge functions at the four samples of the base
// column in the first row, the loose bounds of the sloped edges, the flat edge, the depths.
struct SoftwareRasterizer::TriangleSetup
{
    std::array<std::array<qint64, 4>, 3> e;
    std::array<qint64, 3> columnStep, rowStep;
    int base;
    // Each sloped edge bounds the row on one side: where it crosses the row's first and last
    // sample lines, moved on by its slope a row. A triangle has one or two edges on each side;
    // a missing one is an unbounded stand-in, so that each side always has two.
    std::array<double, 2> rightFirst, rightLast, rightStep, leftFirst, leftLast, leftStep;
    int flat; // the edge with dy == 0, or -1 (a triangle has at most one)
    std::array<qint64, 4> flatE;
    qint64 flatStep;
    std::array<double, 4> rowZ;
    double rowStepZ, columnStepZ;
    int boxFirstColumn, boxLastColumn;
    quint32 argb;
};

// drawTriangle() with the row set-up kept in vector registers and, on the SSE2 path, each row's run
// split into pixels that need the edge test and the pixels between them that are wholly inside.
// Everything that decides a sample is computed by the same operations in the same order as there:
// the loose column bounds (which fix where each row's depth sum starts), the edge functions (exact
// in 64 or, where they fit, 32 bits), the depths in double then float, and the float depth sum from
// pixel to pixel.
template <typename Pixels>
void SoftwareRasterizer::drawTriangleVector(const Triangle &t, int bandTop, int fromRow, int toRow)
{
    const ScreenVertex &a = t.a, &b = t.b, &c = t.c;
    const std::array<Edge, 3> edges = EdgesOf(t);

    const qint64 minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
    const int firstRow = fromRow, lastRow = toRow;
    TriangleSetup setup;
    setup.boxFirstColumn = int(std::max<qint64>(0, minX / SubPixel));
    setup.boxLastColumn = int(std::min<qint64>(m_size.width() - 1, maxX / SubPixel));
    if (firstRow > lastRow || setup.boxFirstColumn > setup.boxLastColumn)
        return;
    setup.argb = t.argb;

    const DepthPlane plane = DepthPlaneOf(t);
    const qint64 firstRowTop = qint64(firstRow) * SubPixel;
    setup.rowZ = SampleDepthsOf(plane, firstRowTop);
    setup.rowStepZ = plane.zy * double(SubPixel);
    setup.columnStepZ = plane.zx * double(SubPixel);

    // Whether the edge functions fit in 32 bits over the part of the triangle's box drawn here:
    // being affine, they are largest at its corners (the outermost samples of the corner
    // pixels). The 32-bit form counts columns from the box's first.
    const qint64 left = qint64(setup.boxFirstColumn) * SubPixel + SampleXMin;
    const qint64 top = firstRowTop + SampleY[0];
    const qint64 across = qint64(setup.boxLastColumn) * SubPixel + SampleXMax - left;
    const qint64 down = qint64(lastRow) * SubPixel + SampleY[3] - top;
    bool narrow = true;
    for (const Edge &edge : edges) {
        const qint64 largest =
            std::abs(edge.at(left, top)) + std::abs(edge.dy) * across + std::abs(edge.dx) * down;
        narrow = narrow && largest < (qint64(1) << 31) - 1;
    }
    setup.base = narrow ? setup.boxFirstColumn : 0;
    const qint64 baseX = qint64(setup.base) * SubPixel;
    for (std::size_t i = 0; i < 3; ++i) {
        const qint64 origin = edges[i].at(baseX, firstRowTop);
        for (std::size_t k = 0; k < 4; ++k)
            setup.e[i][k] = origin + edges[i].dx * SampleY[k] - edges[i].dy * SampleX[k];
        setup.columnStep[i] = -edges[i].dy * SubPixel;
        setup.rowStep[i] = edges[i].dx * SubPixel;
    }

    constexpr double Unbounded = std::numeric_limits<double>::infinity();
    setup.rightFirst = setup.rightLast = {Unbounded, Unbounded};
    setup.leftFirst = setup.leftLast = {-Unbounded, -Unbounded};
    setup.rightStep = setup.leftStep = {0, 0};
    std::size_t rights = 0, lefts = 0;
    setup.flat = -1;
    setup.flatE = {};
    setup.flatStep = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const Edge &edge = edges[i];
        if (edge.dy == 0) {
            setup.flat = int(i);
            for (std::size_t k = 0; k < 4; ++k)
                setup.flatE[k] = edge.at(SampleX[k], firstRowTop + SampleY[k]);
            setup.flatStep = setup.rowStep[i];
            continue;
        }
        const std::array<double, 2> line{ColumnBoundOf(edge, firstRowTop + SampleY[0]),
                                         ColumnBoundOf(edge, firstRowTop + SampleY[3])};
        const double slope = double(edge.dx) / double(edge.dy);
        if (edge.dy > 0) {
            setup.rightFirst[rights] = line[0];
            setup.rightLast[rights] = line[1];
            setup.rightStep[rights++] = slope;
        } else {
            setup.leftFirst[lefts] = line[0];
            setup.leftLast[lefts] = line[1];
            setup.leftStep[lefts++] = slope;
        }
    }
    // An opaque colour replaces what it covers: no blending in the per-pixel loops.
    const bool opaque = (t.argb >> 24) == 0xFF;
    if (narrow && opaque)
        drawTriangleRows<true, NarrowEdges, Pixels>(setup, bandTop, fromRow, toRow);
    else if (narrow)
        drawTriangleRows<false, NarrowEdges, Pixels>(setup, bandTop, fromRow, toRow);
    else if (opaque)
        drawTriangleRows<true, WideEdges, Pixels>(setup, bandTop, fromRow, toRow);
    else
        drawTriangleRows<false, WideEdges, Pixels>(setup, bandTop, fromRow, toRow);
}

template <bool Opaque, typename Edges, typename Pixels>
void SoftwareRasterizer::drawTriangleRows(const TriangleSetup &setup, int bandTop, int firstRow,
                                          int lastRow)
{
    Edges rowE = Edges::make(setup.e);
    const typename Edges::Step rowStep =
        Edges::step(setup.rowStep[0], setup.rowStep[1], setup.rowStep[2]);
    const typename Edges::Step columnStep =
        Edges::step(setup.columnStep[0], setup.columnStep[1], setup.columnStep[2]);
    __m128d right0 = _mm_loadu_pd(setup.rightFirst.data());
    __m128d right1 = _mm_loadu_pd(setup.rightLast.data());
    __m128d left0 = _mm_loadu_pd(setup.leftFirst.data());
    __m128d left1 = _mm_loadu_pd(setup.leftLast.data());
    const __m128d rightSteps = _mm_loadu_pd(setup.rightStep.data());
    const __m128d leftSteps = _mm_loadu_pd(setup.leftStep.data());
    std::array<qint64, 4> flatE = setup.flatE;
    __m128d rowZ01 = _mm_loadu_pd(setup.rowZ.data()), rowZ23 = _mm_loadu_pd(setup.rowZ.data() + 2);
    const __m128d rowStepZ = _mm_set1_pd(setup.rowStepZ);
    const __m128d columnStepZ = _mm_set1_pd(setup.columnStepZ);
    const double boxFirst = setup.boxFirstColumn, boxLast = setup.boxLastColumn;

    VectorSpan span;
    span.fill = _mm_set1_epi32(int(setup.argb));
    span.keep = _mm_set1_epi16(short(255 - (setup.argb >> 24)));
    span.zStep = _mm_set1_ps(float(setup.columnStepZ));
    const auto width = std::size_t(m_size.width());
    quint32 *bandColor = m_bandColor.data();
    float *bandDepth = m_bandDepth.data();
    // The rows' runs are all worked out before any is drawn: each row's set-up is a long chain
    // of dependent steps, which the processor overlaps from row to row only when no pixel loop,
    // with its hard-to-predict end, lies between them.
    std::array<RowRun<Edges>, BandRows> runs;
    int runCount = 0;
    for (int row = firstRow; row <= lastRow; ++row) {
        // The loose bounds as drawTriangle() takes them: each edge at the looser of its two
        // sample lines. Taken at the tighter line and moved inwards by the samples' spread
        // across a pixel (0.75), they bound the columns wholly inside; too narrow a range there
        // only costs time.
        const double highest = std::min(boxLast, lowerLane(_mm_max_pd(right0, right1)));
        const double lowest = std::max(boxFirst, upperLane(_mm_min_pd(left0, left1)));
        const double innerHigh = lowerLane(_mm_min_pd(right0, right1)) - 0.75;
        const double innerLow = upperLane(_mm_max_pd(left0, left1)) + 0.75;
        const int firstColumn = ceilToInt(lowest - 1e-6);
        int lastColumn = floorToInt(highest + 1e-6);
        bool flatCuts = false;
        if (setup.flat >= 0) {
            // A flat edge keeps the whole row out when it keeps both outer sample lines out.
            if (flatE[0] < 0 && flatE[3] < 0)
                lastColumn = firstColumn - 1;
            flatCuts = std::min({flatE[0], flatE[1], flatE[2], flatE[3]}) < 0;
        }
        if (firstColumn <= lastColumn) {
            m_drawn[std::size_t(row)].add(firstColumn, lastColumn);
            m_bandUsed[std::size_t(row - bandTop)].add(firstColumn, lastColumn);

            const __m128d offsetZ = _mm_mul_pd(columnStepZ, _mm_set1_pd(double(firstColumn)));
            __m128 z = _mm_movelh_ps(_mm_cvtpd_ps(_mm_add_pd(rowZ01, offsetZ)),
                                     _mm_cvtpd_ps(_mm_add_pd(rowZ23, offsetZ)));
            int innerFirst = lastColumn + 1, innerEnd = lastColumn + 1;
            if (Pixels::SplitsRuns && !flatCuts) {
                const int low = ceilToInt(std::max(innerLow, double(firstColumn)) + 1e-6);
                const int high = floorToInt(std::min(innerHigh, double(lastColumn)) - 1e-6);
                if (low <= high) {
                    innerFirst = low;
                    innerEnd = high + 1;
                }
            }
            auto edgesAt = [&](int column) {
                const qint64 columns = column - setup.base;
                return rowE + Edges::step(setup.columnStep[0] * columns,
                                          setup.columnStep[1] * columns,
                                          setup.columnStep[2] * columns);
            };
            const std::size_t first =
                (std::size_t(row - bandTop) * width + std::size_t(firstColumn)) * 4;
            RowRun<Edges> &run = runs[std::size_t(runCount++)];
            run = {edgesAt(firstColumn),      rowE, innerFirst - firstColumn, innerEnd - innerFirst,
                   lastColumn + 1 - innerEnd, z,    bandColor + first,        bandDepth + first};
            if (innerEnd <= lastColumn)
                run.end = edgesAt(innerEnd);
        }
        rowE = rowE + rowStep;
        right0 = _mm_add_pd(right0, rightSteps);
        right1 = _mm_add_pd(right1, rightSteps);
        left0 = _mm_add_pd(left0, leftSteps);
        left1 = _mm_add_pd(left1, leftSteps);
        rowZ01 = _mm_add_pd(rowZ01, rowStepZ);
        rowZ23 = _mm_add_pd(rowZ23, rowStepZ);
        for (qint64 &value : flatE)
            value += setup.flatStep;
    }
    Pixels::template drawRows<Opaque>(span, runs.data(), runCount, columnStep);
}

namespace {

// Two pixels from their eight samples: each channel (sum + 2) / 4, alpha made opaque.
[[gnu::always_inline]] inline __m128i resolvePair(__m128i first, __m128i second)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = _mm_add_epi16(_mm_unpacklo_epi8(first, zero), _mm_unpackhi_epi8(first, zero));
    const __m128i b =
        _mm_add_epi16(_mm_unpacklo_epi8(second, zero), _mm_unpackhi_epi8(second, zero));
    const __m128i sum = _mm_add_epi16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b));
    const __m128i mean = _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(2)), 2);
    return _mm_or_si128(_mm_packus_epi16(mean, zero), _mm_set1_epi32(int(0xFF000000u)));
}

// Resolves columns [from, to) of a band row into `pixels`, two at a time, then the odd one, and
// puts back the background and the farthest depth.
[[gnu::always_inline]] inline void resolveAndClearSse2(quint32 *samples, float *depths,
                                                       quint32 *pixels, int from, int to,
                                                       quint32 background, float farthestDepth)
{
    const __m128i fill = _mm_set1_epi32(int(background));
    const __m128 farthest = _mm_set1_ps(farthestDepth);
    int column = from;
    for (; column + 1 < to; column += 2) {
        auto *sample = reinterpret_cast<__m128i *>(samples + std::size_t(column) * 4);
        const __m128i pair = resolvePair(_mm_loadu_si128(sample), _mm_loadu_si128(sample + 1));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(pixels + column), pair);
        _mm_storeu_si128(sample, fill);
        _mm_storeu_si128(sample + 1, fill);
        _mm_storeu_ps(depths + std::size_t(column) * 4, farthest);
        _mm_storeu_ps(depths + std::size_t(column) * 4 + 4, farthest);
    }
    if (column < to) {
        auto *sample = reinterpret_cast<__m128i *>(samples + std::size_t(column) * 4);
        const __m128i one = _mm_loadu_si128(sample);
        pixels[column] = quint32(_mm_cvtsi128_si32(resolvePair(one, one)));
        _mm_storeu_si128(sample, fill);
        _mm_storeu_ps(depths + std::size_t(column) * 4, farthest);
    }
}

#if TINTALO_RASTERIZER_AVX2
// The same, four pixels a step: two pixels' samples to a register, each 128-bit half summed as
// resolvePair() sums a pixel, then the four results put back in order.
[[TINTALO_AVX2, gnu::noinline]] void resolveAndClearAvx2(quint32 *samples, float *depths,
                                                         quint32 *pixels, int from, int to,
                                                         quint32 background, float farthestDepth)
{
    const __m256i zero = _mm256_setzero_si256(), two = _mm256_set1_epi16(2);
    const __m256i fill = _mm256_set1_epi32(int(background));
    const __m256 farthest = _mm256_set1_ps(farthestDepth);
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    int column = from;
    for (; column + 3 < to; column += 4) {
        auto *sample = reinterpret_cast<__m256i *>(samples + std::size_t(column) * 4);
        const __m256i first = _mm256_loadu_si256(sample), second = _mm256_loadu_si256(sample + 1);
        const __m256i a =
            _mm256_add_epi16(_mm256_unpacklo_epi8(first, zero), _mm256_unpackhi_epi8(first, zero));
        const __m256i b = _mm256_add_epi16(_mm256_unpacklo_epi8(second, zero),
                                           _mm256_unpackhi_epi8(second, zero));
        // Halves: (pixel 0, pixel 2) and (pixel 1, pixel 3).
        const __m256i sum =
            _mm256_add_epi16(_mm256_unpacklo_epi64(a, b), _mm256_unpackhi_epi64(a, b));
        const __m256i mean = _mm256_srli_epi16(_mm256_add_epi16(sum, two), 2);
        const __m256i packed = _mm256_packus_epi16(mean, zero);
        const __m128i four =
            _mm_unpacklo_epi32(_mm256_castsi256_si128(packed), _mm256_extracti128_si256(packed, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(pixels + column), _mm_or_si128(four, opaque));
        _mm256_storeu_si256(sample, fill);
        _mm256_storeu_si256(sample + 1, fill);
        _mm256_storeu_ps(depths + std::size_t(column) * 4, farthest);
        _mm256_storeu_ps(depths + std::size_t(column) * 4 + 8, farthest);
    }
    resolveAndClearSse2(samples, depths, pixels, column, to, background, farthestDepth);
}
#endif

} // namespace

void SoftwareRasterizer::resolveAndClearVector(int bandRow, int row, Run columns, Run used)
{
    if (columns.isEmpty())
        return;
    const std::size_t rowStart = std::size_t(bandRow) * std::size_t(m_size.width());
    quint32 *pixels = reinterpret_cast<quint32 *>(m_image.scanLine(row));
    // Outside `used` the band holds the background, so those pixels are the background itself,
    // made opaque, with no samples to read.
    const quint32 backgroundPixel = m_background | 0xFF000000u;
    if (used.isEmpty()) {
        std::fill(pixels + columns.first, pixels + columns.last + 1, backgroundPixel);
        return;
    }
    // `used` lies within `columns`.
    std::fill(pixels + columns.first, pixels + used.first, backgroundPixel);
    std::fill(pixels + used.last + 1, pixels + columns.last + 1, backgroundPixel);
    quint32 *samples = m_bandColor.data() + rowStart * 4;
    float *depths = m_bandDepth.data() + rowStart * 4;
#if TINTALO_RASTERIZER_AVX2
    if (m_path == Path::Avx2) {
        resolveAndClearAvx2(samples, depths, pixels, used.first, used.last + 1, m_background,
                            FarthestDepth);
        return;
    }
#endif
    resolveAndClearSse2(samples, depths, pixels, used.first, used.last + 1, m_background,
                        FarthestDepth);
}
#else
template <typename Pixels>
void SoftwareRasterizer::drawTriangleVector(const Triangle &t, int bandTop, int fromRow, int toRow)
{
    drawTriangle(t, bandTop, fromRow, toRow);
}

void SoftwareRasterizer::resolveAndClearVector(int bandRow, int row, Run columns, Run used)
{
    resolveAndClearScalar(bandRow, row, columns, used);
}
#endif

void SoftwareRasterizer::resolveSpanScalar(const quint32 *samples, int count, quint32 *pixels)
{
    for (int column = 0; column < count; ++column, samples += 4) {
        quint32 pixel = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            quint32 sum = 2; // rounds to nearest
            for (std::size_t k = 0; k < 4; ++k)
                sum += (samples[k] >> shift) & 0xFF;
            pixel |= (sum / 4) << shift;
        }
        pixels[column] = pixel;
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

SoftwareRasterizer::Path SoftwareRasterizer::fastestPath()
{
    static const Path fastest = availablePaths().back();
    return fastest;
}

void SoftwareRasterizer::setPath(Path path)
{
    const std::vector<Path> paths = availablePaths();
    m_path = std::find(paths.begin(), paths.end(), path) != paths.end() ? path : Path::Portable;
}
