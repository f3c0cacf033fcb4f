#include "rasterizer.h"

#include <QVector4D>

#if defined(__SSE2__)
#define TINTALO_RASTERIZER_SSE2 1
#include <emmintrin.h>
#else
#define TINTALO_RASTERIZER_SSE2 0
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <new>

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
    auto submit = [&](const QVector4D &a, const QVector4D &b, const QVector4D &c) {
        ScreenVertex sa, sb, sc;
        if (!toScreen(a, sa) || !toScreen(b, sb) || !toScreen(c, sc))
            return;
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

    for (const auto &triangle : mesh.triangles) {
        const unsigned ca = codes[triangle[0]], cb = codes[triangle[1]], cc = codes[triangle[2]];
        if (ca & cb & cc)
            continue; // wholly outside one plane
        const QVector4D &a = clip[triangle[0]], &b = clip[triangle[1]], &c = clip[triangle[2]];
        const unsigned crossed = ca | cb | cc;
        if (crossed == 0) {
            submit(a, b, c);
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
        for (const Triangle &t : m_triangles)
            if (t.firstRow <= bandBottom && t.lastRow >= bandTop)
                drawTriangle(t, bandTop, std::max(t.firstRow, bandTop),
                             std::min(t.lastRow, bandBottom));

        for (int row = bandTop; row <= bandBottom; ++row) {
            const auto bandRow = std::size_t(row - bandTop);
            // Elsewhere the image shows the background, as it did after the last frame; here
            // the band holds the background wherever this frame drew nothing.
            Run columns{0, width - 1};
            if (m_imageValid) {
                columns = m_drawn[std::size_t(row)];
                columns.add(m_previousDrawn[std::size_t(row)]);
            }
            if (!columns.isEmpty()) {
                quint32 *line = reinterpret_cast<quint32 *>(m_image.scanLine(row)) + columns.first;
                const quint32 *samples =
                    m_bandColor.data() +
                    (bandRow * std::size_t(width) + std::size_t(columns.first)) * 4;
                const int count = columns.last - columns.first + 1;
                if (m_vectorPath)
                    resolveSpanVector(samples, count, line);
                else
                    resolveSpanScalar(samples, count, line);
            }
            clearBandRow(int(bandRow), m_bandUsed[bandRow]);
            m_bandUsed[bandRow] = Run();
        }
    }
    m_imageValid = true;
}

void SoftwareRasterizer::clearBandRow(int bandRow, Run columns)
{
    if (columns.isEmpty())
        return;
    const std::size_t first =
        (std::size_t(bandRow) * std::size_t(m_size.width()) + std::size_t(columns.first)) * 4;
    const auto count = std::size_t(columns.last - columns.first + 1) * 4;
    std::fill_n(m_bandColor.data() + first, count, m_background);
    std::fill_n(m_bandDepth.data() + first, count, FarthestDepth);
}

void SoftwareRasterizer::drawTriangle(const Triangle &t, int bandTop, int fromRow, int toRow)
{
    const ScreenVertex &a = t.a, &b = t.b, &c = t.c;
    // The corners come with a positive area: a point is inside when all three edge functions
    // E(p) = dx * (p.y - y0) - dy * (p.x - x0) are positive. A sample exactly on an edge
    // belongs to the triangle only for a top or left edge (the top-left rule), so a sample on
    // an edge shared by two triangles is drawn once.
    struct Edge
    {
        qint64 x0, y0, dx, dy, bias;
        qint64 at(qint64 x, qint64 y) const { return dx * (y - y0) - dy * (x - x0) + bias; }
    };
    auto makeEdge = [](const ScreenVertex &from, const ScreenVertex &to) {
        const qint64 dx = to.x - from.x, dy = to.y - from.y;
        const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
        return Edge{from.x, from.y, dx, dy, topLeft ? 0 : -1};
    };
    const std::array<Edge, 3> edges{makeEdge(a, b), makeEdge(b, c), makeEdge(c, a)};

    const qint64 minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
    const int firstRow = fromRow, lastRow = toRow;
    const int boxFirstColumn = int(std::max<qint64>(0, minX / SubPixel));
    const int boxLastColumn = int(std::min<qint64>(m_size.width() - 1, maxX / SubPixel));
    if (firstRow > lastRow || boxFirstColumn > boxLastColumn)
        return;

    // Depth is affine in screen space: z = z0 + zx * x + zy * y (x, y in 1/256 pixel).
    const double area = double((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
    const double zx =
        (double(b.z - a.z) * double(c.y - a.y) - double(c.z - a.z) * double(b.y - a.y)) / area;
    const double zy =
        (double(c.z - a.z) * double(b.x - a.x) - double(b.z - a.z) * double(c.x - a.x)) / area;
    const double z0 = a.z - zx * double(a.x) - zy * double(a.y);

    // Row by row, everything below moves on by a constant: the edge functions and depths at
    // the four samples of column 0, and, for each sloped edge and sample line, the column where
    // the edge crosses that line. Inside means E >= 0, that is dy * (x - x0) <= dx * (y - y0) +
    // bias: x = x0 + (dx * (y - y0) + bias) / dy bounds the inside on the right when dy > 0
    // and on the left when dy < 0.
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
        const double slope = double(edge.dx) / double(edge.dy);
        for (std::size_t line = 0; line < 2; ++line) {
            const double y = double(firstRowTop + SampleY[line * 3] - edge.y0);
            const double x =
                double(edge.x0) + (double(edge.dx) * y + double(edge.bias)) / double(edge.dy);
            if (edge.dy > 0)
                right[i][line] = (x - double(SampleXMin)) / SubPixel;
            else
                left[i][line] = (x - double(SampleXMax)) / SubPixel;
        }
        (edge.dy > 0 ? rightStep : leftStep)[i] = slope;
    }
    const bool anyFlat = edges[0].dy == 0 || edges[1].dy == 0 || edges[2].dy == 0;
    std::array<double, 4> rowZ;
    for (std::size_t k = 0; k < 4; ++k)
        rowZ[k] = z0 + zx * double(SampleX[k]) + zy * double(firstRowTop + SampleY[k]);
    const double rowStepZ = zy * double(SubPixel), columnStepZ = zx * double(SubPixel);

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
            const int count = lastColumn - firstColumn + 1;
            if (m_vectorPath)
                drawSpanVector(span, count, m_bandColor.data() + first, m_bandDepth.data() + first);
            else
                drawSpanScalar(span, count, m_bandColor.data() + first, m_bandDepth.data() + first);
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
// The same loop with the four samples side by side: the 64-bit edge functions two to a register,
// the depths four to a register. Most pixels of a shape are either wholly covered, drawn with two
// stores, or not at all.
void SoftwareRasterizer::drawSpanVector(const Span &span, int count, quint32 *color, float *depth)
{
    auto pair = [](const std::array<qint64, 4> &v, std::size_t k) {
        return _mm_set_epi64x(v[k + 1], v[k]);
    };
    __m128i a01 = pair(span.e[0], 0), a23 = pair(span.e[0], 2);
    __m128i b01 = pair(span.e[1], 0), b23 = pair(span.e[1], 2);
    __m128i c01 = pair(span.e[2], 0), c23 = pair(span.e[2], 2);
    const __m128i aStep = _mm_set1_epi64x(span.step[0]);
    const __m128i bStep = _mm_set1_epi64x(span.step[1]);
    const __m128i cStep = _mm_set1_epi64x(span.step[2]);
    __m128 z = _mm_loadu_ps(span.z.data());
    const __m128 zStep = _mm_set1_ps(span.zStep);
    const __m128i fill = _mm_set1_epi32(int(span.argb));
    const bool opaque = (span.argb >> 24) == 0xFF;

    for (int column = 0; column < count; ++column, color += 4, depth += 4) {
        // Sign bits of the ORed edge functions: the samples outside.
        const int outside =
            _mm_movemask_pd(_mm_castsi128_pd(_mm_or_si128(_mm_or_si128(a01, b01), c01))) |
            _mm_movemask_pd(_mm_castsi128_pd(_mm_or_si128(_mm_or_si128(a23, b23), c23))) << 2;
        if (outside != 0xF) {
            const int drawn = ~outside & _mm_movemask_ps(_mm_cmple_ps(z, _mm_loadu_ps(depth)));
            if (drawn == 0xF && opaque) {
                _mm_storeu_ps(depth, z);
                _mm_storeu_si128(reinterpret_cast<__m128i *>(color), fill);
            } else if (drawn) {
                alignas(16) float zs[4];
                _mm_store_ps(zs, z);
                for (std::size_t k = 0; k < 4; ++k)
                    if (drawn & (1 << k))
                        drawSample(span.argb, zs[k], color[k], depth[k]);
            }
        }
        a01 = _mm_add_epi64(a01, aStep);
        a23 = _mm_add_epi64(a23, aStep);
        b01 = _mm_add_epi64(b01, bStep);
        b23 = _mm_add_epi64(b23, bStep);
        c01 = _mm_add_epi64(c01, cStep);
        c23 = _mm_add_epi64(c23, cStep);
        z = _mm_add_ps(z, zStep);
    }
}
#else
void SoftwareRasterizer::drawSpanVector(const Span &span, int count, quint32 *color, float *depth)
{
    drawSpanScalar(span, count, color, depth);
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

#if TINTALO_RASTERIZER_SSE2
void SoftwareRasterizer::resolveSpanVector(const quint32 *samples, int count, quint32 *pixels)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i two = _mm_set1_epi16(2);
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    for (int column = 0; column < count; ++column, samples += 4) {
        // The four samples' channels widened to 16 bits and summed, then (sum + 2) / 4.
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i *>(samples));
        __m128i sum = _mm_add_epi16(_mm_unpacklo_epi8(s, zero), _mm_unpackhi_epi8(s, zero));
        sum = _mm_add_epi16(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
        const __m128i mean = _mm_srli_epi16(_mm_add_epi16(sum, two), 2);
        pixels[column] =
            quint32(_mm_cvtsi128_si32(_mm_or_si128(_mm_packus_epi16(mean, zero), opaque)));
    }
}
#else
void SoftwareRasterizer::resolveSpanVector(const quint32 *samples, int count, quint32 *pixels)
{
    resolveSpanScalar(samples, count, pixels);
}
#endif

bool SoftwareRasterizer::hasVectorPath()
{
    return TINTALO_RASTERIZER_SSE2;
}
