// The portable path: plain C++, one sample at a time, on every processor. It is the reference
// the vector paths are tested against, bit for bit, so it stays the plainest statement of what a
// sample gets.

#include "rasterizer_p.h"

namespace Raster {

namespace {

quint32 blend(quint32 source, quint32 destination)
{
    const quint32 keep = 255 - (source >> 24);
    quint32 result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const quint32 s = (source >> shift) & 0xFF;
        const quint32 d = (destination >> shift) & 0xFF;
        result |= std::min<quint32>(255, s + (d * keep + 127) / 255) << shift;
    }
    return result;
}

// Draws `count` pixels from `color` and `depth` with depths starting at `z`; a sample is
// inside where `inside` says so for its column. Returns the depths after the last pixel.
template <typename Inside>
std::array<float, 4> drawPixels(quint32 argb, float zStep, int column, int count,
                                std::array<float, 4> z, quint32 *color, float *depth, Inside inside)
{
    // An opaque colour replaces what is there; blend() says the same, but at the cost of a call
    // a sample, which the compiler does not inline.
    const bool opaque = (argb >> 24) == 0xFF;
    for (int end = column + count; column < end; ++column, color += 4, depth += 4) {
        for (std::size_t k = 0; k < 4; ++k) {
            if (inside(column, k) && z[k] <= depth[k]) {
                depth[k] = z[k];
                color[k] = opaque ? argb : blend(argb, color[k]);
            }
            z[k] += zStep;
        }
    }
    return z;
}

} // namespace

void drawTrianglePortable(const Triangle &t, const Band &band, int firstRow, int lastRow)
{
    walkRows(t, band, firstRow, lastRow,
             [&band](const RowSetup &setup, RowRun run, const std::array<int, 4> &lo,
                     const std::array<int, 4> &hi, std::array<float, 4> z) {
                 // Between the first sample's start and the last one's end, the pixels where every
                 // sample is inside take only the depth test.
                 const float zStep = float(setup.columnStepZ);
                 const auto [row, start, innerFirst, innerLast, end] = run;
                 const std::size_t first =
                     (std::size_t(row - band.top) * band.width + std::size_t(start)) * 4;
                 quint32 *color = band.color + first;
                 float *depth = band.depth + first;
                 auto partly = [&](int column, std::size_t k) {
                     return lo[k] <= column && column <= hi[k];
                 };
                 auto wholly = [](int, std::size_t) { return true; };
                 if (innerFirst > innerLast) {
                     drawPixels(setup.argb, zStep, start, end - start + 1, z, color, depth, partly);
                     return;
                 }
                 const int before = innerFirst - start, inner = innerLast - innerFirst + 1;
                 z = drawPixels(setup.argb, zStep, start, before, z, color, depth, partly);
                 z = drawPixels(setup.argb, zStep, innerFirst, inner, z, color + 4 * before,
                                depth + 4 * before, wholly);
                 drawPixels(setup.argb, zStep, innerLast + 1, end - innerLast, z,
                            color + 4 * (before + inner), depth + 4 * (before + inner), partly);
             });
}

namespace {

// Two pixels a step, which halves the loop's own instructions; the two pixels' samples cleared by
// one fill each, which GCC makes a few wide stores.
void resolveAndClear(quint32 *samples, float *depths, quint32 *pixel, int from, int to,
                     quint32 background)
{
    quint32 *sample = samples + std::size_t(from) * 4;
    float *depth = depths + std::size_t(from) * 4;
    int column = from;
    for (; column < to - 1; column += 2, pixel += 2, sample += 8, depth += 8) {
        pixel[0] = resolvePixel(sample);
        pixel[1] = resolvePixel(sample + 4);
        std::fill_n(sample, 8, background);
        std::fill_n(depth, 8, FarthestDepth);
    }
    if (column == to - 1) {
        pixel[0] = resolvePixel(sample);
        clearSamples(samples, depths, column, column, background);
    }
}

} // namespace

void resolveRowPortable(quint32 *samples, float *depths, quint32 *pixels, Run columns, Run used,
                        quint32 background)
{
    resolveRowWith(
        samples, depths, pixels, columns, used, background,
        [](quint32 *from, quint32 *to, quint32 pixel) { std::fill(from, to, pixel); },
        resolveAndClear);
}

} // namespace Raster
