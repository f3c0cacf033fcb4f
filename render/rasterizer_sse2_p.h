#pragma once

// The building blocks of the SSE2 path, some of which the AVX2 path shares: the row set-up of a
// triangle in vector registers (the loose columns and the exact sample spans), blending, and
// resolving a band row.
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

// One row of a triangle as a path's pixel loop takes it: columns `start` to `end` may be drawn,
// `innerFirst` to `innerLast` (within them, or empty) have every sample inside; elsewhere sample
// k is inside from column lo[k] to hi[k]. `z` are the depths at column `start`, `color` and
// `depth` its samples.
struct RowSpan
{
    int start, end, innerFirst, innerLast;
    __m128i lo, hi;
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

// The sign bits of the samples of column `column` (all four lanes) that lie outside their spans.
[[gnu::always_inline]] inline __m128i outsideSpans(__m128i column, __m128i lo, __m128i hi)
{
    return _mm_or_si128(_mm_cmpgt_epi32(lo, column), _mm_cmpgt_epi32(column, hi));
}

// Draws a set-up triangle's rows with `Pixels`, the vector path's way of drawing a row's pixels
// (Pixels::drawRow). Everything that decides a sample is computed by the same operations in the
// same order as on the portable path: the loose column bounds (which fix where each row's depth
// sum starts), the exact sample spans, the depths in double then float, and the float depth sum
// from pixel to pixel.
template <bool Opaque, typename Pixels>
void drawTriangleRows(const RowSetup &setup, const Band &band, int firstRow, int lastRow)
{
    // The crossings, two samples to a register (samples 0 and 1, then 2 and 3), named one by one
    // rather than in an array, which the compiler would keep in memory.
    __m128d right0Low = _mm_loadu_pd(setup.crossing[0].data());
    __m128d right0High = _mm_loadu_pd(setup.crossing[0].data() + 2);
    __m128d right1Low = _mm_loadu_pd(setup.crossing[1].data());
    __m128d right1High = _mm_loadu_pd(setup.crossing[1].data() + 2);
    __m128d left0Low = _mm_loadu_pd(setup.crossing[2].data());
    __m128d left0High = _mm_loadu_pd(setup.crossing[2].data() + 2);
    __m128d left1Low = _mm_loadu_pd(setup.crossing[3].data());
    __m128d left1High = _mm_loadu_pd(setup.crossing[3].data() + 2);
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
    const __m128d one = _mm_set1_pd(1.0);
    // Floor and ceiling of whole-number-range values, SSE2 having no rounding instruction: the
    // truncation, moved by one where it went the wrong way.
    auto floorOf = [&](__m128d x) {
        const __m128d t = _mm_cvtepi32_pd(_mm_cvttpd_epi32(x));
        return _mm_sub_pd(t, _mm_and_pd(_mm_cmplt_pd(x, t), one));
    };
    auto ceilOf = [&](__m128d x) {
        const __m128d t = _mm_cvtepi32_pd(_mm_cvttpd_epi32(x));
        return _mm_add_pd(t, _mm_and_pd(_mm_cmpgt_pd(x, t), one));
    };

    VectorSpan span;
    span.fill = _mm_set1_epi32(int(setup.argb));
    span.keep = _mm_set1_epi16(short(255 - (setup.argb >> 24)));
    span.zStep = _mm_set1_ps(float(setup.columnStepZ));
    for (int row = firstRow; row <= lastRow; ++row) {
        const double highest = std::min(boxLast, lowerLane(_mm_max_pd(right0, right1)));
        const double lowest = std::max(boxFirst, upperLane(_mm_min_pd(left0, left1)));
        const int firstColumn = ceilToInt(lowest - 1e-6);
        int lastColumn = floorToInt(highest + 1e-6);
        // A flat edge keeps the whole row out when it keeps both outer sample lines out.
        if (setup.flat >= 0 && flatE[0] < 0 && flatE[3] < 0)
            lastColumn = firstColumn - 1;
        if (firstColumn <= lastColumn) {
            const __m128d first = _mm_set1_pd(firstColumn), last = _mm_set1_pd(lastColumn);
            const __m128d beforeFirst = _mm_set1_pd(firstColumn - 1);
            const __m128d afterLast = _mm_set1_pd(lastColumn + 1);
            // Divisors and steps are read where used: with the crossings in registers, there
            // are not enough left to keep them too.
            auto divide = [&](__m128d crossing, std::size_t slot) {
                return _mm_div_pd(crossing, _mm_set1_pd(setup.crossingDivisor[slot]));
            };
            auto spans = [&](__m128d right0Crossing, __m128d right1Crossing, __m128d left0Crossing,
                             __m128d left1Crossing, __m128d &lo, __m128d &hi) {
                const __m128d right =
                    _mm_min_pd(divide(right0Crossing, 0), divide(right1Crossing, 1));
                const __m128d left = _mm_max_pd(divide(left0Crossing, 2), divide(left1Crossing, 3));
                hi = floorOf(_mm_max_pd(_mm_min_pd(right, last), beforeFirst));
                lo = ceilOf(_mm_min_pd(_mm_max_pd(left, first), afterLast));
            };
            __m128d lo[2], hi[2];
            spans(right0Low, right1Low, left0Low, left1Low, lo[0], hi[0]);
            spans(right0High, right1High, left0High, left1High, lo[1], hi[1]);
            if (setup.flat >= 0) {
                for (std::size_t h = 0; h < 2; ++h) {
                    const __m128d out = _mm_castsi128_pd(
                        _mm_set_epi64x(-qint64(flatE[2 * h + 1] < 0), -qint64(flatE[2 * h] < 0)));
                    hi[h] = _mm_or_pd(_mm_and_pd(out, beforeFirst), _mm_andnot_pd(out, hi[h]));
                }
            }
            RowSpan run;
            run.start = int(lowerLane(_mm_min_pd(lo[0], lo[1])));
            run.end = int(upperLane(_mm_max_pd(hi[0], hi[1])));
            if (run.start <= run.end) {
                run.innerFirst = int(upperLane(_mm_max_pd(lo[0], lo[1])));
                run.innerLast = int(lowerLane(_mm_min_pd(hi[0], hi[1])));
                band.drawn[row].add(run.start, run.end);
                band.used[row - band.top].add(run.start, run.end);
                const __m128d offsetZ = _mm_mul_pd(columnStepZ, _mm_set1_pd(double(firstColumn)));
                __m128 z = _mm_movelh_ps(_mm_cvtpd_ps(_mm_add_pd(rowZ01, offsetZ)),
                                         _mm_cvtpd_ps(_mm_add_pd(rowZ23, offsetZ)));
                for (int column = firstColumn; column < run.start; ++column)
                    z = _mm_add_ps(z, span.zStep);
                run.z = z;
                run.lo = _mm_unpacklo_epi64(_mm_cvttpd_epi32(lo[0]), _mm_cvttpd_epi32(lo[1]));
                run.hi = _mm_unpacklo_epi64(_mm_cvttpd_epi32(hi[0]), _mm_cvttpd_epi32(hi[1]));
                const std::size_t at =
                    (std::size_t(row - band.top) * band.width + std::size_t(run.start)) * 4;
                run.color = band.color + at;
                run.depth = band.depth + at;
                Pixels::template drawRow<Opaque>(span, run);
            }
        }
        auto step = [&](__m128d &low, __m128d &high, std::size_t slot) {
            const __m128d by = _mm_set1_pd(setup.crossingStep[slot]);
            low = _mm_add_pd(low, by);
            high = _mm_add_pd(high, by);
        };
        step(right0Low, right0High, 0);
        step(right1Low, right1High, 1);
        step(left0Low, left0High, 2);
        step(left1Low, left1High, 3);
        right0 = _mm_add_pd(right0, rightSteps);
        right1 = _mm_add_pd(right1, rightSteps);
        left0 = _mm_add_pd(left0, leftSteps);
        left1 = _mm_add_pd(left1, leftSteps);
        rowZ01 = _mm_add_pd(rowZ01, rowStepZ);
        rowZ23 = _mm_add_pd(rowZ23, rowStepZ);
        for (qint64 &value : flatE)
            value += setup.flatStep;
    }
}

// Draws rows `firstRow` to `lastRow` of a set-up triangle with `Pixels`, leaving the blend out for
// an opaque colour, which replaces what it covers.
template <typename Pixels>
void drawTriangleWith(const Triangle &t, const Band &band, int firstRow, int lastRow)
{
    RowSetup setup;
    setUpRows(t, firstRow, setup);
    if ((setup.argb >> 24) == 0xFF)
        drawTriangleRows<true, Pixels>(setup, band, firstRow, lastRow);
    else
        drawTriangleRows<false, Pixels>(setup, band, firstRow, lastRow);
}

// Two pixels' means from their eight samples, a 16-bit field a channel, the pixel of `first` in
// the lower half: each channel (sum + 2) / 4.
[[gnu::always_inline]] inline __m128i pairMeans(__m128i first, __m128i second)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = _mm_add_epi16(_mm_unpacklo_epi8(first, zero), _mm_unpackhi_epi8(first, zero));
    const __m128i b =
        _mm_add_epi16(_mm_unpacklo_epi8(second, zero), _mm_unpackhi_epi8(second, zero));
    const __m128i sum = _mm_add_epi16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b));
    return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(2)), 2);
}

// Two pixels from their eight samples, alpha made opaque.
[[gnu::always_inline]] inline __m128i resolvePair(__m128i first, __m128i second)
{
    return _mm_or_si128(_mm_packus_epi16(pairMeans(first, second), _mm_setzero_si128()),
                        _mm_set1_epi32(int(0xFF000000u)));
}

// Resolves columns [from, to) of a band row into `pixels` (the pixel of column `from` first), and
// puts back the background and the farthest depth: four pixels a step, then two, then the odd
// one.
[[gnu::always_inline]] inline void resolveAndClearSse2(quint32 *samples, float *depths,
                                                       quint32 *pixels, int from, int to,
                                                       quint32 background, float farthestDepth)
{
    const __m128i fill = _mm_set1_epi32(int(background));
    const __m128 farthest = _mm_set1_ps(farthestDepth);
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    int column = from;
    for (; column + 3 < to; column += 4) {
        auto *sample = reinterpret_cast<__m128i *>(samples + std::size_t(column) * 4);
        float *depth = depths + std::size_t(column) * 4;
        const __m128i s0 = _mm_loadu_si128(sample), s1 = _mm_loadu_si128(sample + 1);
        const __m128i s2 = _mm_loadu_si128(sample + 2), s3 = _mm_loadu_si128(sample + 3);
        const __m128i equal =
            _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(s0, _mm_shuffle_epi32(s0, 0)),
                                        _mm_cmpeq_epi32(s1, _mm_shuffle_epi32(s1, 0))),
                          _mm_and_si128(_mm_cmpeq_epi32(s2, _mm_shuffle_epi32(s2, 0)),
                                        _mm_cmpeq_epi32(s3, _mm_shuffle_epi32(s3, 0))));
        // Where each pixel's samples are equal, each is its own mean.
        const __m128i four =
            _mm_movemask_epi8(equal) == 0xFFFF
                ? _mm_unpacklo_epi64(_mm_unpacklo_epi32(s0, s1), _mm_unpacklo_epi32(s2, s3))
                : _mm_packus_epi16(pairMeans(s0, s1), pairMeans(s2, s3));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(pixels + (column - from)),
                         _mm_or_si128(four, opaque));
        // Written out: GCC keeps a loop of four as a loop.
        _mm_storeu_si128(sample, fill);
        _mm_storeu_si128(sample + 1, fill);
        _mm_storeu_si128(sample + 2, fill);
        _mm_storeu_si128(sample + 3, fill);
        _mm_storeu_ps(depth, farthest);
        _mm_storeu_ps(depth + 4, farthest);
        _mm_storeu_ps(depth + 8, farthest);
        _mm_storeu_ps(depth + 12, farthest);
    }
    if (column + 1 < to) {
        auto *sample = reinterpret_cast<__m128i *>(samples + std::size_t(column) * 4);
        const __m128i first = _mm_loadu_si128(sample), second = _mm_loadu_si128(sample + 1);
        const __m128i equal = _mm_and_si128(_mm_cmpeq_epi32(first, _mm_shuffle_epi32(first, 0)),
                                            _mm_cmpeq_epi32(second, _mm_shuffle_epi32(second, 0)));
        // Where each pixel's samples are equal, each is its own mean.
        const __m128i pair = _mm_movemask_epi8(equal) == 0xFFFF
                                 ? _mm_or_si128(_mm_unpacklo_epi32(first, second), opaque)
                                 : resolvePair(first, second);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(pixels + (column - from)), pair);
        _mm_storeu_si128(sample, fill);
        _mm_storeu_si128(sample + 1, fill);
        _mm_storeu_ps(depths + std::size_t(column) * 4, farthest);
        _mm_storeu_ps(depths + std::size_t(column) * 4 + 4, farthest);
        column += 2;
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
