// The portable path: plain C++, one sample at a time, on every processor. It is the reference
// the vector paths are tested against, bit for bit, so it stays the plainest statement of what a
// sample gets.

#include "rasterizer_p.h"

namespace Raster {

namespace {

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

// One row's run of pixels of a triangle: the edge functions and depths at the four samples of
// its first pixel, and their steps to the next pixel.
struct Span
{
    std::array<std::array<qint64, 4>, 3> e;
    std::array<qint64, 3> step;
    std::array<float, 4> z;
    float zStep;
    quint32 argb;
};

void drawSpan(const Span &setup, int count, quint32 *color, float *depth)
{
    Span span = setup;
    for (int column = 0; column < count; ++column, color += 4, depth += 4) {
        for (std::size_t k = 0; k < 4; ++k) {
            // A sample is inside when no edge function is negative: the sign bit of their OR.
            if ((span.e[0][k] | span.e[1][k] | span.e[2][k]) >= 0 && span.z[k] <= depth[k]) {
                depth[k] = span.z[k];
                color[k] = blend(span.argb, color[k]);
            }
            span.e[0][k] += span.step[0];
            span.e[1][k] += span.step[1];
            span.e[2][k] += span.step[2];
            span.z[k] += span.zStep;
        }
    }
}

} // namespace

void drawTrianglePortable(const TriangleSetup &setup, const Band &band, int firstRow, int lastRow)
{
    std::array<std::array<qint64, 4>, 3> rowE = setup.e;
    std::array<double, 2> right0 = setup.rightFirst, right1 = setup.rightLast;
    std::array<double, 2> left0 = setup.leftFirst, left1 = setup.leftLast;
    std::array<qint64, 4> flatE = setup.flatE;
    std::array<double, 4> rowZ = setup.rowZ;

    Span span;
    span.step = setup.columnStep;
    span.zStep = float(setup.columnStepZ);
    span.argb = setup.argb;
    for (int row = firstRow; row <= lastRow; ++row) {
        // The columns whose samples may be covered in this row: each edge's bound taken at the
        // looser of the two sample lines, so that nothing between them is missed.
        double lowest = setup.boxFirstColumn, highest = setup.boxLastColumn;
        for (std::size_t i = 0; i < 2; ++i) {
            highest = std::min(highest, std::max(right0[i], right1[i]));
            lowest = std::max(lowest, std::min(left0[i], left1[i]));
        }
        // A flat edge keeps the whole row out when it keeps both outer sample lines out.
        if (setup.flat >= 0 && flatE[0] < 0 && flatE[3] < 0)
            highest = -1;
        // Within the box now, so the conversions to int are safe.
        const int firstColumn = ceilToInt(lowest - 1e-6), lastColumn = floorToInt(highest + 1e-6);
        if (firstColumn <= lastColumn) {
            band.drawn[row].add(firstColumn, lastColumn);
            band.used[row - band.top].add(firstColumn, lastColumn);
            const qint64 columns = firstColumn - setup.base;
            for (std::size_t k = 0; k < 4; ++k) {
                for (std::size_t i = 0; i < 3; ++i)
                    span.e[i][k] = rowE[i][k] + span.step[i] * columns;
                span.z[k] = float(rowZ[k] + setup.columnStepZ * firstColumn);
            }
            const std::size_t first =
                (std::size_t(row - band.top) * band.width + std::size_t(firstColumn)) * 4;
            drawSpan(span, lastColumn - firstColumn + 1, band.color + first, band.depth + first);
        }
        for (std::size_t i = 0; i < 3; ++i)
            for (std::size_t k = 0; k < 4; ++k)
                rowE[i][k] += setup.rowStep[i];
        for (std::size_t i = 0; i < 2; ++i) {
            right0[i] += setup.rightStep[i];
            right1[i] += setup.rightStep[i];
            left0[i] += setup.leftStep[i];
            left1[i] += setup.leftStep[i];
        }
        for (qint64 &value : flatE)
            value += setup.flatStep;
        for (std::size_t k = 0; k < 4; ++k)
            rowZ[k] += setup.rowStepZ;
    }
}

void resolveRowPortable(quint32 *samples, float *depths, quint32 *pixels, Run columns, Run used,
                        quint32 background)
{
    for (int column = columns.first; column <= columns.last; ++column) {
        const quint32 *sample = samples + std::size_t(column) * 4;
        quint32 pixel = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            quint32 sum = 2; // rounds to nearest
            for (std::size_t k = 0; k < 4; ++k)
                sum += (sample[k] >> shift) & 0xFF;
            pixel |= (sum / 4) << shift;
        }
        pixels[column - columns.first] = pixel;
    }
    clearOutside(samples, depths, used, Run(), background);
}

} // namespace Raster
