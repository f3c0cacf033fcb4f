#include "rasterizer.h"

#include <QVector4D>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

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
        if (planeDistance(v, plane) < 0)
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

} // namespace

void SoftwareRasterizer::resize(QSize pixelSize)
{
    pixelSize = pixelSize.expandedTo(QSize(0, 0));
    if (pixelSize == m_size)
        return;
    const auto samples = std::size_t(pixelSize.width()) * std::size_t(pixelSize.height()) * 4;
    // Fresh vectors rather than resize(), so that a smaller size gives its memory back.
    m_color = std::vector<quint32>(samples);
    m_depth = std::vector<float>(samples);
    m_image = QImage(pixelSize, QImage::Format_RGB32);
    m_size = pixelSize;
    m_backgroundValid = false;
    m_imageValid = false;
    m_drawn = m_previousDrawn = QRect();
}

void SoftwareRasterizer::clear(quint32 argb)
{
    if (m_backgroundValid && argb == m_background) {
        fill(m_drawn, argb);
    } else {
        std::fill(m_color.begin(), m_color.end(), argb);
        std::fill(m_depth.begin(), m_depth.end(), 1.0f);
        m_background = argb;
        m_backgroundValid = true;
        m_imageValid = false;
    }
    m_previousDrawn = m_drawn;
    m_drawn = QRect();
}

void SoftwareRasterizer::fill(const QRect &area, quint32 argb)
{
    if (area.isEmpty())
        return;
    const auto width = std::size_t(m_size.width());
    const auto first = std::size_t(area.left()) * 4, count = std::size_t(area.width()) * 4;
    for (int row = area.top(); row <= area.bottom(); ++row) {
        const std::size_t start = std::size_t(row) * width * 4 + first;
        std::fill_n(m_color.begin() + std::ptrdiff_t(start), count, argb);
        std::fill_n(m_depth.begin() + std::ptrdiff_t(start), count, 1.0f);
    }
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

    auto toScreen = [&](const QVector4D &v) {
        const double w = v.w();
        const double x = (v.x() / w + 1) * 0.5 * width;
        const double y = (1 - v.y() / w) * 0.5 * height;
        return ScreenVertex{std::llround(x * SubPixel), std::llround(y * SubPixel),
                            (v.z() / w) * 0.5 + 0.5};
    };
    auto submit = [&](const QVector4D &a, const QVector4D &b, const QVector4D &c) {
        const ScreenVertex sa = toScreen(a), sb = toScreen(b), sc = toScreen(c);
        const qint64 area = (sb.x - sa.x) * (sc.y - sa.y) - (sc.x - sa.x) * (sb.y - sa.y);
        if (area == 0)
            return;
        // With y pointing down on the screen, a face whose outward side looks at the camera
        // comes out with a negative area; a mirrored transform reverses that.
        const bool facesCamera = (area < 0) != mirrored;
        if (!facesCamera)
            return;
        if (area > 0)
            drawTriangle(sa, sb, sc, argb);
        else
            drawTriangle(sa, sc, sb, argb);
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

void SoftwareRasterizer::drawTriangle(const ScreenVertex &a, const ScreenVertex &b,
                                      const ScreenVertex &c, quint32 argb)
{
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
    const qint64 minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
    const int firstRow = int(std::max<qint64>(0, minY / SubPixel));
    const int lastRow = int(std::min<qint64>(m_size.height() - 1, maxY / SubPixel));
    const int imageLastColumn = m_size.width() - 1;
    const int boxFirstColumn = int(std::max<qint64>(0, minX / SubPixel));
    const int boxLastColumn = int(std::min<qint64>(imageLastColumn, maxX / SubPixel));
    if (firstRow > lastRow || boxFirstColumn > boxLastColumn)
        return;

    // Depth is affine in screen space: z = z0 + zx * x + zy * y (x, y in 1/256 pixel).
    const double area = double((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
    const double zx =
        (double(b.z - a.z) * double(c.y - a.y) - double(c.z - a.z) * double(b.y - a.y)) / area;
    const double zy =
        (double(c.z - a.z) * double(b.x - a.x) - double(b.z - a.z) * double(c.x - a.x)) / area;
    const double z0 = a.z - zx * double(a.x) - zy * double(a.y);

    // One pixel to the right.
    const std::array<qint64, 3> step{-edges[0].dy * SubPixel, -edges[1].dy * SubPixel,
                                     -edges[2].dy * SubPixel};
    const float zStep = float(zx * double(SubPixel));
    const bool opaque = (argb >> 24) == 0xFF;

    // Where a sloped edge crosses a sample line: E >= 0 <=> dy * (x - x0) <= dx * (y - y0) + bias,
    // so the bound is x = x0 + (dx * (y - y0) + bias) / dy, a bound on the right when dy > 0 and
    // on the left when dy < 0.
    struct Bound
    {
        double slope = 0, intercept = 0;
        double at(double y) const { return intercept + slope * y; }
    };
    std::array<Bound, 3> bound;
    for (std::size_t i = 0; i < 3; ++i) {
        const Edge &edge = edges[i];
        if (edge.dy == 0)
            continue;
        const double slope = double(edge.dx) / double(edge.dy);
        bound[i] = {slope, double(edge.x0) + double(edge.bias) / double(edge.dy) -
                               slope * double(edge.y0)};
    }

    const int width = m_size.width();
    for (int row = firstRow; row <= lastRow; ++row) {
        const qint64 rowTop = qint64(row) * SubPixel;

        // The columns that may hold covered samples in this row: each sloped edge bounds x on
        // one side, loosest at the row's first or last sample line. Rounded outwards by a
        // column; the exact test below decides each sample.
        double spanLeft = boxFirstColumn, spanRight = boxLastColumn;
        bool empty = false;
        for (std::size_t i = 0; i < 3; ++i) {
            const Edge &edge = edges[i];
            if (edge.dy == 0) {
                if (edge.at(0, rowTop + SampleY[0]) < 0 && edge.at(0, rowTop + SampleY[3]) < 0)
                    empty = true;
                continue;
            }
            const double top = bound[i].at(double(rowTop + SampleY[0]));
            const double bottom = bound[i].at(double(rowTop + SampleY[3]));
            if (edge.dy > 0)
                spanRight = std::min(spanRight, std::floor(std::max(top, bottom) / SubPixel) + 1);
            else
                spanLeft = std::max(spanLeft, std::floor(std::min(top, bottom) / SubPixel) - 1);
        }
        if (empty || spanLeft > spanRight)
            continue;
        const int firstColumn = int(std::max<double>(boxFirstColumn, spanLeft));
        const int lastColumn = int(std::min<double>(boxLastColumn, spanRight));

        m_drawn |= QRect(firstColumn, row, lastColumn - firstColumn + 1, 1);

        // Edge functions and depth at the four samples of the first pixel, then stepped one
        // pixel to the right at a time. The loops over the samples are written so that the
        // compiler can run the four side by side.
        const qint64 left = qint64(firstColumn) * SubPixel;
        std::array<qint64, 4> e0, e1, e2;
        std::array<float, 4> z; // float is ample for depth here
        for (std::size_t k = 0; k < 4; ++k) {
            const qint64 x = left + SampleX[k], y = rowTop + SampleY[k];
            e0[k] = edges[0].at(x, y);
            e1[k] = edges[1].at(x, y);
            e2[k] = edges[2].at(x, y);
            z[k] = float(z0 + zx * double(x) + zy * double(y));
        }

        const std::size_t rowStart = std::size_t(row) * std::size_t(width) * 4;
        quint32 *color = m_color.data() + rowStart + std::size_t(firstColumn) * 4;
        float *depth = m_depth.data() + rowStart + std::size_t(firstColumn) * 4;
        for (int column = firstColumn; column <= lastColumn; ++column, color += 4, depth += 4) {
            // A sample is outside when any edge function is negative: the sign bit of their OR.
            std::array<quint64, 4> outside;
            for (std::size_t k = 0; k < 4; ++k)
                outside[k] = quint64(e0[k] | e1[k] | e2[k]) >> 63;
            const unsigned covered =
                ~unsigned(outside[0] | outside[1] << 1 | outside[2] << 2 | outside[3] << 3) & 0xF;
            if (covered) {
                unsigned drawn = 0;
                for (std::size_t k = 0; k < 4; ++k)
                    drawn |= unsigned(z[k] <= depth[k]) << k;
                drawn &= covered;
                if (drawn == 0xF && opaque) {
                    for (std::size_t k = 0; k < 4; ++k) {
                        depth[k] = z[k];
                        color[k] = argb;
                    }
                } else {
                    for (std::size_t k = 0; k < 4; ++k) {
                        if (drawn & (1u << k)) {
                            depth[k] = z[k];
                            color[k] = blend(argb, color[k]);
                        }
                    }
                }
            }
            for (std::size_t k = 0; k < 4; ++k) {
                e0[k] += step[0];
                e1[k] += step[1];
                e2[k] += step[2];
                z[k] += zStep;
            }
        }
    }
}

void SoftwareRasterizer::resolve()
{
    QRect area(QPoint(0, 0), m_size);
    if (m_imageValid)
        area = m_drawn | m_previousDrawn;
    m_imageValid = true;
    if (area.isEmpty())
        return;
    const auto width = std::size_t(m_size.width());
    for (int row = area.top(); row <= area.bottom(); ++row) {
        auto *line = reinterpret_cast<quint32 *>(m_image.scanLine(row)) + area.left();
        const quint32 *samples =
            m_color.data() + (std::size_t(row) * width + std::size_t(area.left())) * 4;
        for (int column = 0; column < area.width(); ++column, samples += 4) {
            const quint32 s0 = samples[0], s1 = samples[1], s2 = samples[2], s3 = samples[3];
            if (s0 == s1 && s0 == s2 && s0 == s3) {
                line[column] = s0 | 0xFF000000u;
                continue;
            }
            // Red and blue, then green, summed side by side in 16-bit lanes (4 * 255 fits).
            const quint32 redBlue =
                (s0 & 0x00FF00FFu) + (s1 & 0x00FF00FFu) + (s2 & 0x00FF00FFu) + (s3 & 0x00FF00FFu);
            const quint32 green = (s0 & 0xFF00u) + (s1 & 0xFF00u) + (s2 & 0xFF00u) + (s3 & 0xFF00u);
            line[column] = 0xFF000000u | (((redBlue + 0x00020002u) >> 2) & 0x00FF00FFu) |
                           (((green + 0x200u) >> 2) & 0xFF00u);
        }
    }
}
