// The AVX2 path: two pixels, eight samples, a step, without branching. A band's set-up and each
// row's sample spans are worked out with the four slots or samples side by side; the pixels at a
// row's ends test each sample against its span, the pixels between take only the depth test.
// Its functions are compiled for AVX2 one by one (the target attribute; the rest of the program
// keeps to SSE2, and no inline function shared with other files is built for AVX2 here) and run
// only where the processor has it. Every value that decides a sample is computed by the same
// operations as on the portable path, and the depths still move on one pixel at a time by the
// same float sums, so they come out the same.
#include "rasterizer_p.h"

#if TINTALO_RASTERIZER_AVX2

#include "rasterizer_sse2_p.h"

#include <immintrin.h>

namespace Raster {

namespace {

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

// Two pixels whose samples are tested against their spans; `into` and `pair` move on past them.
template <bool Opaque>
[[TINTALO_AVX2, gnu::always_inline]] inline void
drawPartlyPairAvx2(const SpanAvx2 &span, __m256i width, __m256 step, __m256i two, __m256i &into,
                   __m256 &pair, quint32 *color, float *depth)
{
    const __m256 stored = _mm256_loadu_ps(depth);
    const __m256i outside = _mm256_or_si256(into, _mm256_cmpgt_epi32(into, width));
    const __m256 drawn =
        _mm256_andnot_ps(_mm256_castsi256_ps(outside), _mm256_cmp_ps(pair, stored, _CMP_LE_OQ));
    drawPairAvx2<Opaque>(span, drawn, pair, stored, color, depth);
    into = _mm256_add_epi32(into, two);
    pair = _mm256_add_ps(_mm256_add_ps(pair, step), step);
}

// A row's `count` pixels from column `column`, two a step, without branches but the loops':
// pairs before `head` and from `tail` on (and the odd last pixel) test each sample against its
// span (lo, and its width, the same in both halves), the pairs between lie wholly inside and
// take only the depth test. The pair's depths move on by two single sums, so each pixel's come
// out as the one-pixel steps give them.
template <bool Opaque>
[[TINTALO_AVX2, gnu::always_inline]] inline void
drawRowPixelsAvx2(const SpanAvx2 &span, __m256i lo, __m256i width, int column, int count, int head,
                  int tail, __m128 z, quint32 *color, float *depth)
{
    const __m256 step = _mm256_broadcast_ps(&span.zStep);
    __m256 pair = _mm256_insertf128_ps(_mm256_castps128_ps256(z), _mm_add_ps(z, span.zStep), 1);
    // Columns counted from each sample's span start: the sign bit is set left of the span, and
    // right of it the count passes the span's width.
    __m256i into = _mm256_sub_epi32(
        _mm256_add_epi32(_mm256_set1_epi32(column), _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1)), lo);
    const __m256i two = _mm256_set1_epi32(2);
    const int pairs = 8 * (count / 2);
    int at = 0;
    for (; at < 8 * head; at += 8)
        drawPartlyPairAvx2<Opaque>(span, width, step, two, into, pair, color + at, depth + at);
    for (; at < 8 * tail; at += 8) {
        const __m256 stored = _mm256_loadu_ps(depth + at);
        drawPairAvx2<Opaque>(span, _mm256_cmp_ps(pair, stored, _CMP_LE_OQ), pair, stored,
                             color + at, depth + at);
        pair = _mm256_add_ps(_mm256_add_ps(pair, step), step);
    }
    into = _mm256_add_epi32(into, _mm256_set1_epi32(2 * (tail - head)));
    for (; at < pairs; at += 8)
        drawPartlyPairAvx2<Opaque>(span, width, step, two, into, pair, color + at, depth + at);
    if (count % 2) {
        z = _mm256_castps256_ps128(pair);
        const __m128 stored = _mm_loadu_ps(depth + pairs);
        const __m128i low = _mm256_castsi256_si128(into);
        const __m128i outside =
            _mm_or_si128(low, _mm_cmpgt_epi32(low, _mm256_castsi256_si128(width)));
        const __m128 drawn =
            _mm_andnot_ps(_mm_castsi128_ps(outside), _mm_cmp_ps(z, stored, _CMP_LE_OQ));
        drawOneAvx2<Opaque>(span, drawn, z, stored, color + pairs, depth + pairs);
    }
}

// The smallest and the largest of four doubles.
[[TINTALO_AVX2, gnu::always_inline]] inline double smallestOf(__m256d v)
{
    const __m128d half = _mm_min_pd(_mm256_castpd256_pd128(v), _mm256_extractf128_pd(v, 1));
    return _mm_cvtsd_f64(_mm_min_sd(half, _mm_unpackhi_pd(half, half)));
}
[[TINTALO_AVX2, gnu::always_inline]] inline double largestOf(__m256d v)
{
    const __m128d half = _mm_max_pd(_mm256_castpd256_pd128(v), _mm256_extractf128_pd(v, 1));
    return _mm_cvtsd_f64(_mm_max_sd(half, _mm_unpackhi_pd(half, half)));
}

// A slot's crossings at row `row`: exact, whole numbers under 2^53 throughout.
[[TINTALO_AVX2, gnu::always_inline]] inline __m256d crossingAt(const Triangle &t, std::size_t slot,
                                                               int row)
{
    return _mm256_add_pd(
        _mm256_loadu_pd(t.crossing[slot].data()),
        _mm256_mul_pd(_mm256_set1_pd(t.crossingStep[slot]), _mm256_set1_pd(double(row))));
}

// columnBoundOf() of the four slots at the sample line `y`, by the same operations.
[[TINTALO_AVX2, gnu::always_inline]] inline __m256d columnBoundsAt(const Triangle &t, qint64 y)
{
    const __m256d fromY0 =
        _mm256_sub_pd(_mm256_set1_pd(double(y)), _mm256_loadu_pd(t.slotY0.data()));
    const __m256d x = _mm256_add_pd(
        _mm256_loadu_pd(t.slotX0.data()),
        _mm256_div_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(t.slotDx.data()), fromY0),
                                    _mm256_loadu_pd(t.slotBias.data())),
                      _mm256_loadu_pd(t.slotDy.data())));
    return _mm256_div_pd(_mm256_sub_pd(x, _mm256_loadu_pd(t.slotOffset.data())),
                         _mm256_set1_pd(double(SubPixel)));
}

// drawTriangleRows() with the row set-up in AVX registers too, the four samples' crossings of an
// edge in one: the same operations on the same values as sampleSpans() and looseColumns().
template <bool Opaque>
[[TINTALO_AVX2, gnu::noinline]] void drawTriangleRowsAvx2(const Triangle &t, const Band &band,
                                                          int firstRow, int lastRow)
{
    // The band's starting values, as setUpRows() works them out (the same operations on the same
    // values), the four slots or samples side by side. Named one by one rather than in arrays,
    // which the compiler would keep in memory.
    __m256d right0Crossing = crossingAt(t, 0, firstRow),
            right1Crossing = crossingAt(t, 1, firstRow);
    __m256d left0Crossing = crossingAt(t, 2, firstRow), left1Crossing = crossingAt(t, 3, firstRow);
    const __m256d right0CrossingStep = _mm256_set1_pd(t.crossingStep[0]);
    const __m256d right1CrossingStep = _mm256_set1_pd(t.crossingStep[1]);
    const __m256d left0CrossingStep = _mm256_set1_pd(t.crossingStep[2]);
    const __m256d left1CrossingStep = _mm256_set1_pd(t.crossingStep[3]);
    const __m256d right0Divisor = _mm256_set1_pd(t.crossingDivisor[0]);
    const __m256d right1Divisor = _mm256_set1_pd(t.crossingDivisor[1]);
    const __m256d left0Divisor = _mm256_set1_pd(t.crossingDivisor[2]);
    const __m256d left1Divisor = _mm256_set1_pd(t.crossingDivisor[3]);
    const qint64 firstRowTop = qint64(firstRow) * SubPixel;
    const __m256d firstLine = columnBoundsAt(t, firstRowTop + SampleY[0]);
    const __m256d lastLine = columnBoundsAt(t, firstRowTop + SampleY[3]);
    __m128d right0 = _mm256_castpd256_pd128(firstLine);
    __m128d right1 = _mm256_castpd256_pd128(lastLine);
    __m128d left0 = _mm256_extractf128_pd(firstLine, 1);
    __m128d left1 = _mm256_extractf128_pd(lastLine, 1);
    const __m128d rightSteps = _mm_loadu_pd(t.slotSlope.data());
    const __m128d leftSteps = _mm_loadu_pd(t.slotSlope.data() + 2);
    const bool flat = t.flat >= 0;
    __m256i flatE = _mm256_setzero_si256(), flatStep = _mm256_setzero_si256();
    if (flat) {
        const Edge &edge = t.edges[std::size_t(t.flat)];
        std::array<qint64, 4> values;
        for (std::size_t k = 0; k < 4; ++k)
            values[k] = edge.at(SampleX[k], firstRowTop + SampleY[k]);
        flatE = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(values.data()));
        flatStep = _mm256_set1_epi64x(edge.dx * SubPixel);
    }
    const DepthPlane &plane = t.plane;
    const double top = double(firstRowTop);
    __m256d rowZ = _mm256_add_pd(
        _mm256_loadu_pd(t.zAtColumn0.data()),
        _mm256_mul_pd(_mm256_set1_pd(plane.zy),
                      _mm256_setr_pd(top + double(SampleY[0]), top + double(SampleY[1]),
                                     top + double(SampleY[2]), top + double(SampleY[3]))));
    const __m256d rowStepZ = _mm256_set1_pd(plane.zy * double(SubPixel));
    const double columnStepZ = plane.zx * double(SubPixel);
    const double boxFirst = t.boxFirstColumn, boxLast = t.boxLastColumn;

    const SpanAvx2 span{_mm256_set1_epi32(int(t.argb)),
                        _mm256_set1_epi16(short(255 - (t.argb >> 24))),
                        _mm_set1_ps(float(columnStepZ))};
    for (int row = firstRow; row <= lastRow; ++row) {
        const double highest = std::min(boxLast, lowerLane(_mm_max_pd(right0, right1)));
        const double lowest = std::max(boxFirst, upperLane(_mm_min_pd(left0, left1)));
        const int firstColumn = ceilToInt(lowest - 1e-6);
        int lastColumn = floorToInt(highest + 1e-6);
        __m256d flatOut = _mm256_setzero_pd();
        if (flat) {
            // A flat edge keeps the whole row out when it keeps both outer sample lines out.
            if (_mm256_extract_epi64(flatE, 0) < 0 && _mm256_extract_epi64(flatE, 3) < 0)
                lastColumn = firstColumn - 1;
            flatOut = _mm256_castsi256_pd(_mm256_cmpgt_epi64(_mm256_setzero_si256(), flatE));
        }
        if (firstColumn <= lastColumn) {
            const __m256d right = _mm256_min_pd(_mm256_div_pd(right0Crossing, right0Divisor),
                                                _mm256_div_pd(right1Crossing, right1Divisor));
            const __m256d left = _mm256_max_pd(_mm256_div_pd(left0Crossing, left0Divisor),
                                               _mm256_div_pd(left1Crossing, left1Divisor));
            const __m256d first = _mm256_set1_pd(firstColumn), last = _mm256_set1_pd(lastColumn);
            const __m256d beforeFirst = _mm256_set1_pd(firstColumn - 1);
            const __m256d lo = _mm256_ceil_pd(
                _mm256_min_pd(_mm256_max_pd(left, first), _mm256_set1_pd(lastColumn + 1)));
            const __m256d hi = _mm256_blendv_pd(
                _mm256_floor_pd(_mm256_max_pd(_mm256_min_pd(right, last), beforeFirst)),
                beforeFirst, flatOut);
            RowSpan run;
            run.start = int(smallestOf(lo));
            run.end = int(largestOf(hi));
            if (run.start <= run.end) {
                run.innerFirst = int(largestOf(lo));
                run.innerLast = int(smallestOf(hi));
                band.drawn[row].add(run.start, run.end);
                band.used[row - band.top].add(run.start, run.end);
                __m128 z = _mm256_cvtpd_ps(
                    _mm256_add_pd(rowZ, _mm256_mul_pd(_mm256_set1_pd(columnStepZ),
                                                      _mm256_set1_pd(double(firstColumn)))));
                for (int column = firstColumn; column < run.start; ++column)
                    z = _mm_add_ps(z, span.zStep);
                const std::size_t at =
                    (std::size_t(row - band.top) * band.width + std::size_t(run.start)) * 4;
                quint32 *color = band.color + at;
                float *depth = band.depth + at;
                const __m256i loLanes = _mm256_broadcastsi128_si256(_mm256_cvtpd_epi32(lo));
                const __m256i widths =
                    _mm256_broadcastsi128_si256(_mm256_cvtpd_epi32(_mm256_sub_pd(hi, lo)));
                // The pairs wholly inside: from the first that starts at or after innerFirst to
                // the last that ends at or before innerLast.
                const int count = run.end - run.start + 1;
                int head = count / 2, tail = count / 2;
                if (run.innerFirst <= run.innerLast) {
                    head = (run.innerFirst - run.start + 1) / 2;
                    tail = std::max(head, (run.innerLast - run.start + 1) / 2);
                }
                drawRowPixelsAvx2<Opaque>(span, loLanes, widths, run.start, count, head, tail, z,
                                          color, depth);
            }
        }
        right0Crossing = _mm256_add_pd(right0Crossing, right0CrossingStep);
        right1Crossing = _mm256_add_pd(right1Crossing, right1CrossingStep);
        left0Crossing = _mm256_add_pd(left0Crossing, left0CrossingStep);
        left1Crossing = _mm256_add_pd(left1Crossing, left1CrossingStep);
        right0 = _mm_add_pd(right0, rightSteps);
        right1 = _mm_add_pd(right1, rightSteps);
        left0 = _mm_add_pd(left0, leftSteps);
        left1 = _mm_add_pd(left1, leftSteps);
        rowZ = _mm256_add_pd(rowZ, rowStepZ);
        flatE = _mm256_add_epi64(flatE, flatStep);
    }
}

// The four samples of two pixels (one to each 128-bit half) summed channel by channel, two at a
// time: the bytes put in channel order, then each neighbouring pair added into a 16-bit field.
[[TINTALO_AVX2, gnu::always_inline]] inline __m256i channelPairSumsAvx2(const __m256i *samples)
{
    const __m256i channelOrder =
        _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, //
                         0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    return _mm256_maddubs_epi16(_mm256_shuffle_epi8(_mm256_loadu_si256(samples), channelOrder),
                                _mm256_set1_epi8(1));
}

// Four pixels' means from their sixteen samples at `samples`, a 16-bit field a channel: pixels 0
// and 2 in the lower half, 1 and 3 in the upper. The rounding multiply by 2^13 is (sum + 2) / 4
// for the sums there can be (up to 4 * 255), the portable path's mean.
[[TINTALO_AVX2, gnu::always_inline]] inline __m256i fourMeansAvx2(const __m256i *samples)
{
    const __m256i sums =
        _mm256_hadd_epi16(channelPairSumsAvx2(samples), channelPairSumsAvx2(samples + 1));
    return _mm256_mulhrs_epi16(sums, _mm256_set1_epi16(1 << 13));
}

// The same as resolveAndClearSse2(), eight pixels a step, then four, with no test for pixels whose
// samples are equal: summing every pixel takes fewer instructions than the test.
[[TINTALO_AVX2, gnu::noinline]] void resolveAndClearAvx2(quint32 *samples, float *depths,
                                                         quint32 *pixels, int from, int to,
                                                         quint32 background, float farthestDepth)
{
    const __m256i fill = _mm256_set1_epi32(int(background));
    const __m256 farthest = _mm256_set1_ps(farthestDepth);
    const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
    // The packed means hold pixels 0, 2, 4, 6 in the lower half and 1, 3, 5, 7 in the upper.
    const __m256i inOrder = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int column = from;
    for (; column + 7 < to; column += 8) {
        auto *sample = reinterpret_cast<__m256i *>(samples + std::size_t(column) * 4);
        float *depth = depths + std::size_t(column) * 4;
        const __m256i eight = _mm256_permutevar8x32_epi32(
            _mm256_packus_epi16(fourMeansAvx2(sample), fourMeansAvx2(sample + 2)), inOrder);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(pixels + (column - from)),
                            _mm256_or_si256(eight, opaque));
        // Written out: GCC keeps a loop of four as a loop.
        _mm256_storeu_si256(sample, fill);
        _mm256_storeu_si256(sample + 1, fill);
        _mm256_storeu_si256(sample + 2, fill);
        _mm256_storeu_si256(sample + 3, fill);
        _mm256_storeu_ps(depth, farthest);
        _mm256_storeu_ps(depth + 8, farthest);
        _mm256_storeu_ps(depth + 16, farthest);
        _mm256_storeu_ps(depth + 24, farthest);
    }
    if (column + 3 < to) {
        auto *sample = reinterpret_cast<__m256i *>(samples + std::size_t(column) * 4);
        float *depth = depths + std::size_t(column) * 4;
        const __m256i means = fourMeansAvx2(sample);
        const __m256i four =
            _mm256_permutevar8x32_epi32(_mm256_packus_epi16(means, means), inOrder);
        _mm_storeu_si128(
            reinterpret_cast<__m128i *>(pixels + (column - from)),
            _mm_or_si128(_mm256_castsi256_si128(four), _mm256_castsi256_si128(opaque)));
        _mm256_storeu_si256(sample, fill);
        _mm256_storeu_si256(sample + 1, fill);
        _mm256_storeu_ps(depth, farthest);
        _mm256_storeu_ps(depth + 8, farthest);
        column += 4;
    }
    resolveAndClearSse2(samples, depths, pixels + (column - from), column, to, background,
                        farthestDepth);
}

} // namespace

void drawTriangleAvx2(const Triangle &t, const Band &band, int firstRow, int lastRow)
{
    if ((t.argb >> 24) == 0xFF)
        drawTriangleRowsAvx2<true>(t, band, firstRow, lastRow);
    else
        drawTriangleRowsAvx2<false>(t, band, firstRow, lastRow);
}

void resolveRowAvx2(quint32 *samples, float *depths, quint32 *pixels, Run columns, Run used,
                    quint32 background)
{
    const Run inside = fillBackgroundAround(samples, depths, pixels, columns, used, background);
    if (!inside.isEmpty())
        resolveAndClearAvx2(samples, depths, pixels + (inside.first - columns.first), inside.first,
                            inside.last + 1, background, FarthestDepth);
}

} // namespace Raster

#endif // TINTALO_RASTERIZER_AVX2
