#pragma once

// The building blocks of the SSE2 path, which the AVX2 path shares: the row set-up of a triangle
// in vector registers, the edge functions in 32 or 64 bits, blending, and resolving a band row.
// Included only by rasterizer_sse2.cpp and rasterizer_avx2.cpp, inside their instruction-set
// guards.

#include "rasterizer_p.h"

#include <emmintrin.h>

namespace Raster {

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

// The smaller of the two lanes, as std::min takes it.
[[gnu::always_inline]] inline double lowerLane(__m128d v)
{
    return std::min(_mm_cvtsd_f64(v), _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)));
}
[[gnu::always_inline]] inline double upperLane(__m128d v)
{
    return std::max(_mm_cvtsd_f64(v), _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)));
}

// Draws a set-up triangle's rows with the row set-up kept in vector registers: `Pixels` says
// how a row's run is drawn (see drawTriangleWith()).
template <bool Opaque, typename Edges, typename Pixels>
void drawTriangleRows(const TriangleSetup &setup, const Band &band, int firstRow, int lastRow)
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
    // The rows' runs are all worked out before any is drawn: each row's set-up is a long chain
    // of dependent steps, which the processor overlaps from row to row only when no pixel loop,
    // with its hard-to-predict end, lies between them.
    std::array<RowRun<Edges>, BandRows> runs;
    int runCount = 0;
    for (int row = firstRow; row <= lastRow; ++row) {
        // The loose bounds as the portable path takes them: each edge at the looser of its two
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
            band.drawn[row].add(firstColumn, lastColumn);
            band.used[row - band.top].add(firstColumn, lastColumn);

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
                (std::size_t(row - band.top) * band.width + std::size_t(firstColumn)) * 4;
            RowRun<Edges> &run = runs[std::size_t(runCount++)];
            run = {edgesAt(firstColumn),      rowE, innerFirst - firstColumn, innerEnd - innerFirst,
                   lastColumn + 1 - innerEnd, z,    band.color + first,       band.depth + first};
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

// Draws rows `firstRow` to `lastRow` of a set-up triangle with `Pixels` (the vector path's way of
// drawing a row's run: Pixels::drawRows, and Pixels::SplitsRuns, whether the runs come split
// into their partly covered ends and the pixels between), choosing the 32-bit edge functions
// where they fit and leaving the blend out for an opaque colour, which replaces what it covers.
//
// Everything that decides a sample is computed by the same operations in the same order as on
// the portable path: the loose column bounds (which fix where each row's depth sum starts), the
// edge functions (exact in 64 or, where they fit, 32 bits), the depths in double then float, and
// the float depth sum from pixel to pixel.
template <typename Pixels>
void drawTriangleWith(const TriangleSetup &setup, const Band &band, int firstRow, int lastRow)
{
    const bool opaque = (setup.argb >> 24) == 0xFF;
    if (setup.narrow && opaque)
        drawTriangleRows<true, NarrowEdges, Pixels>(setup, band, firstRow, lastRow);
    else if (setup.narrow)
        drawTriangleRows<false, NarrowEdges, Pixels>(setup, band, firstRow, lastRow);
    else if (opaque)
        drawTriangleRows<true, WideEdges, Pixels>(setup, band, firstRow, lastRow);
    else
        drawTriangleRows<false, WideEdges, Pixels>(setup, band, firstRow, lastRow);
}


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

// Resolves columns [from, to) of a band row into `pixels` (the pixel of column `from` first), two
// at a time, then the odd one, and puts back the background and the farthest depth.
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
        _mm_storel_epi64(reinterpret_cast<__m128i *>(pixels + (column - from)), pair);
        _mm_storeu_si128(sample, fill);
        _mm_storeu_si128(sample + 1, fill);
        _mm_storeu_ps(depths + std::size_t(column) * 4, farthest);
        _mm_storeu_ps(depths + std::size_t(column) * 4 + 4, farthest);
    }
    if (column < to) {
        auto *sample = reinterpret_cast<__m128i *>(samples + std::size_t(column) * 4);
        const __m128i one = _mm_loadu_si128(sample);
        pixels[column - from] = quint32(_mm_cvtsi128_si32(resolvePair(one, one)));
        _mm_storeu_si128(sample, fill);
        _mm_storeu_ps(depths + std::size_t(column) * 4, farthest);
    }
}


// Fills [from, to) with `pixel`, eight pixels a step: a frame resolved into the window writes
// whole rows, most of them background, which a plain loop writes one pixel at a time.
inline void fillPixelsSse2(quint32 *from, quint32 *to, quint32 pixel)
{
    const __m128i fill = _mm_set1_epi32(int(pixel));
    for (; to - from >= 8; from += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(from), fill);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(from + 4), fill);
    }
    for (; from < to; ++from)
        *from = pixel;
}

// resolveRow without reading the samples that hold the background: outside `used` the band holds
// the background, so those pixels are the background itself, made opaque. Fills the pixels of
// `columns` outside `used`, clears the samples of `used` outside `columns`, and returns the part
// of `used` within `columns`, whose samples are left to resolve and clear.
inline Run fillBackgroundAround(quint32 *samples, float *depths, quint32 *pixels, Run columns,
                                Run used, quint32 background)
{
    const Run inside = used & columns;
    clearOutside(samples, depths, used, inside, background);
    if (columns.isEmpty())
        return inside;
    const quint32 backgroundPixel = background | 0xFF000000u;
    quint32 *const end = pixels + (columns.last - columns.first + 1);
    if (inside.isEmpty()) {
        fillPixelsSse2(pixels, end, backgroundPixel);
        return inside;
    }
    fillPixelsSse2(pixels, pixels + (inside.first - columns.first), backgroundPixel);
    fillPixelsSse2(pixels + (inside.last + 1 - columns.first), end, backgroundPixel);
    return inside;
}

} // namespace Raster
