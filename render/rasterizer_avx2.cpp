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

#include <cstdint>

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

// Writes the samples whose mask's sign bit is set, of two pixels. Masked stores leave the other
// samples as they were, which is what reading them and blending them back in gave; an opaque
// colour then needs no read at all.
template <bool Opaque>
[[TINTALO_AVX2, gnu::always_inline]] inline void
drawPairAvx2(const SpanAvx2 &span, __m256 drawn, __m256 z, quint32 *color, float *depth)
{
    const __m256i mask = _mm256_castps_si256(drawn);
    auto *colorWords = reinterpret_cast<int *>(color);
    if constexpr (Opaque) {
        _mm256_maskstore_epi32(colorWords, mask, span.fill);
    } else {
        const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(color));
        _mm256_maskstore_epi32(colorWords, mask, blendAvx2(span.fill, old, span.keep));
    }
    _mm256_maskstore_ps(depth, mask, z);
}

// The same for a single pixel, in the lower halves.
template <bool Opaque>
[[TINTALO_AVX2, gnu::always_inline]] inline void drawOneAvx2(const SpanAvx2 &span, __m128 drawn,
                                                             __m128 z, quint32 *color, float *depth)
{
    const __m128i mask = _mm_castps_si128(drawn);
    auto *colorWords = reinterpret_cast<int *>(color);
    if constexpr (Opaque) {
        _mm_maskstore_epi32(colorWords, mask, _mm256_castsi256_si128(span.fill));
    } else {
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i *>(color));
        _mm_maskstore_epi32(
            colorWords, mask,
            _mm256_castsi256_si128(blendAvx2(span.fill, _mm256_castsi128_si256(old), span.keep)));
    }
    _mm_maskstore_ps(depth, mask, z);
}

// Two pixels whose samples are tested against their spans: the sign bit of `outside` is set for
// each sample outside its span.
template <bool Opaque>
[[TINTALO_AVX2, gnu::always_inline]] inline void
drawPartlyPairAvx2(const SpanAvx2 &span, __m256i outside, __m256 pair, quint32 *color, float *depth)
{
    const __m256 drawn = _mm256_andnot_ps(_mm256_castsi256_ps(outside),
                                          _mm256_cmp_ps(pair, _mm256_loadu_ps(depth), _CMP_LE_OQ));
    drawPairAvx2<Opaque>(span, drawn, pair, color, depth);
}

// A row's `pixels` pixels, two a step, without branches but the loops'. `fromLo` holds the
// columns of the first pair less each sample's span start, `toHi` each span's end less those
// columns: a sample lies outside where either is negative. The pairs before `head` and from
// `tail` on (and the odd last pixel) test their samples against the spans, the pairs between lie
// wholly inside and take only the depth test, two pairs a step (`tail - head` is even). Unless
// the row is `thin` (no column has all four samples inside), no column before `head` lies past a
// span's end and none from `tail` on before a span's start, so one of the two tests does there.
// The pairs' depths move on by two single sums, so each pixel's come out as the one-pixel steps
// give them.
template <bool Opaque>
[[TINTALO_AVX2, gnu::always_inline]] inline void
drawRowPixelsAvx2(const SpanAvx2 &span, __m256i fromLo, __m256i toHi, int pixels, int head,
                  int tail, bool thin, __m128 z, float *depth, std::uintptr_t toColor)
{
    // The colours lie `toColor` bytes on from the depths, so one pointer walks both.
    auto color = [toColor](float *at) {
        return reinterpret_cast<quint32 *>(reinterpret_cast<std::uintptr_t>(at) + toColor);
    };
    const __m256 step = _mm256_broadcast_ps(&span.zStep);
    __m256 pair = _mm256_insertf128_ps(_mm256_castps128_ps256(z), _mm_add_ps(z, span.zStep), 1);
    const __m256i two = _mm256_set1_epi32(2);
    float *at = depth;
    float *const pairsEnd = depth + 8 * (pixels / 2);
    if (thin) {
        for (; at < pairsEnd; at += 8) {
            drawPartlyPairAvx2<Opaque>(span, _mm256_or_si256(fromLo, toHi), pair, color(at), at);
            fromLo = _mm256_add_epi32(fromLo, two);
            toHi = _mm256_sub_epi32(toHi, two);
            pair = _mm256_add_ps(_mm256_add_ps(pair, step), step);
        }
    } else {
        for (float *const headEnd = depth + 8 * head; at < headEnd; at += 8) {
            drawPartlyPairAvx2<Opaque>(span, fromLo, pair, color(at), at);
            fromLo = _mm256_add_epi32(fromLo, two);
            pair = _mm256_add_ps(_mm256_add_ps(pair, step), step);
        }
        for (float *const tailStart = depth + 8 * tail; at < tailStart; at += 16) {
            const __m256 next = _mm256_add_ps(_mm256_add_ps(pair, step), step);
            const __m256 drawn = _mm256_cmp_ps(pair, _mm256_loadu_ps(at), _CMP_LE_OQ);
            const __m256 nextDrawn = _mm256_cmp_ps(next, _mm256_loadu_ps(at + 8), _CMP_LE_OQ);
            drawPairAvx2<Opaque>(span, drawn, pair, color(at), at);
            drawPairAvx2<Opaque>(span, nextDrawn, next, color(at + 8), at + 8);
            pair = _mm256_add_ps(_mm256_add_ps(next, step), step);
        }
        toHi = _mm256_sub_epi32(toHi, _mm256_set1_epi32(2 * tail));
        for (; at < pairsEnd; at += 8) {
            drawPartlyPairAvx2<Opaque>(span, toHi, pair, color(at), at);
            toHi = _mm256_sub_epi32(toHi, two);
            pair = _mm256_add_ps(_mm256_add_ps(pair, step), step);
        }
        fromLo = _mm256_setzero_si256();
    }
    if (pixels % 2) {
        z = _mm256_castps256_ps128(pair);
        const __m128i outside = _mm256_castsi256_si128(_mm256_or_si256(fromLo, toHi));
        const __m128 drawn = _mm_andnot_ps(_mm_castsi128_ps(outside),
                                           _mm_cmp_ps(z, _mm_loadu_ps(pairsEnd), _CMP_LE_OQ));
        drawOneAvx2<Opaque>(span, drawn, z, color(pairsEnd), pairsEnd);
    }
}

// The smallest and the largest of `lo` and of `hi` (whole numbers), in this order: the run's
// first column, the first where every sample is inside, the last such, the run's last.
[[TINTALO_AVX2, gnu::always_inline]] inline __m128i runEnds(__m256d lo, __m256d hi)
{
    const __m256d front = _mm256_permute2f128_pd(lo, hi, 0x20); // lo 0, lo 1, hi 0, hi 1
    const __m256d back = _mm256_permute2f128_pd(lo, hi, 0x31);  // lo 2, lo 3, hi 2, hi 3
    const __m256d least = _mm256_min_pd(front, back), most = _mm256_max_pd(front, back);
    const __m256d even = _mm256_unpacklo_pd(least, most), odd = _mm256_unpackhi_pd(least, most);
    return _mm256_cvttpd_epi32(
        _mm256_blend_pd(_mm256_min_pd(even, odd), _mm256_max_pd(even, odd), 0b1010));
}

// Adds the columns in the lower two lanes of `columns` (first, last) to `run`.
[[TINTALO_AVX2, gnu::always_inline]] inline void addToRun(Run &run, __m128i columns)
{
    static_assert(sizeof(Run) == 2 * sizeof(int) && offsetof(Run, last) == sizeof(int));
    auto *words = reinterpret_cast<__m128i *>(&run);
    const __m128i old = _mm_loadl_epi64(words);
    _mm_storel_epi64(
        words, _mm_blend_epi32(_mm_min_epi32(old, columns), _mm_max_epi32(old, columns), 0b0010));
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
template <bool Opaque, bool Flat>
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
    // The loose bounds of the four slots at the rows' first and last sample lines, the looser of
    // the two, moved on by their slopes, the left ones (slots 2 and 3) negated: one minimum and
    // one floor then give both ends of a row. Negation is exact, so -x + -s is -(x + s) and
    // -floor(-x + e) is ceil(x - e), bit for bit. Both lines move on by the same step and a sum
    // rounds monotonically, so the line that is the looser at the band's first row stays so:
    // moving the larger on gives the larger of the two moved on, bit for bit.
    const __m256d leftNegated = _mm256_setr_pd(0.0, 0.0, -0.0, -0.0);
    __m256d outer =
        _mm256_max_pd(_mm256_xor_pd(columnBoundsAt(t, firstRowTop + SampleY[0]), leftNegated),
                      _mm256_xor_pd(columnBoundsAt(t, firstRowTop + SampleY[3]), leftNegated));
    const __m256d lineStep = _mm256_xor_pd(_mm256_loadu_pd(t.slotSlope.data()), leftNegated);
    const __m256d box = _mm256_setr_pd(t.boxLastColumn, t.boxLastColumn, -double(t.boxFirstColumn),
                                       -double(t.boxFirstColumn));
    // Flat says whether the triangle has a flat edge: without one, the rows need no test of it.
    __m256i flatE = _mm256_setzero_si256(), flatStep = _mm256_setzero_si256();
    if constexpr (Flat) {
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
    const __m256d columnStepZ = _mm256_set1_pd(plane.zx * double(SubPixel));
    const __m256d one = _mm256_set1_pd(1.0);
    // The band's rows, moved on row by row (read once: the runs written below might, for all
    // the compiler knows, be the band itself).
    Run *drawnRow = band.drawn + firstRow;
    Run *usedRow = band.used + (firstRow - band.top);
    const std::size_t rowSamples = band.width * 4;
    float *depthRow = band.depth + std::size_t(firstRow - band.top) * rowSamples;
    const std::uintptr_t toColor =
        reinterpret_cast<std::uintptr_t>(band.color) - reinterpret_cast<std::uintptr_t>(band.depth);

    const SpanAvx2 span{_mm256_set1_epi32(int(t.argb)),
                        _mm256_set1_epi16(short(255 - (t.argb >> 24))),
                        _mm_set1_ps(float(plane.zx * double(SubPixel)))};
    for (int row = firstRow; row <= lastRow; ++row) {
        // The loose columns as whole numbers: the last twice, then the first twice, negated.
        const __m256d looseColumns = _mm256_floor_pd(_mm256_add_pd(
            _mm256_min_pd(_mm256_min_pd(outer, _mm256_permute_pd(outer, 0b0101)), box),
            _mm256_set1_pd(1e-6)));
        const __m128i columns = _mm256_cvttpd_epi32(looseColumns);
        const int firstColumn = -_mm_extract_epi32(columns, 2);
        bool empty = firstColumn > _mm_cvtsi128_si32(columns);
        __m256d flatOut = _mm256_setzero_pd();
        if constexpr (Flat) {
            // A flat edge keeps the whole row out when it keeps both outer sample lines out.
            if (_mm256_extract_epi64(flatE, 0) < 0 && _mm256_extract_epi64(flatE, 3) < 0)
                empty = true;
            flatOut = _mm256_castsi256_pd(_mm256_cmpgt_epi64(_mm256_setzero_si256(), flatE));
        }
        if (!empty) {
            const __m256d right = _mm256_min_pd(_mm256_div_pd(right0Crossing, right0Divisor),
                                                _mm256_div_pd(right1Crossing, right1Divisor));
            const __m256d left = _mm256_max_pd(_mm256_div_pd(left0Crossing, left0Divisor),
                                               _mm256_div_pd(left1Crossing, left1Divisor));
            // 0 - x rather than a flip of the sign, so that a first column 0 is +0 as before.
            const __m256d first =
                _mm256_sub_pd(_mm256_setzero_pd(), _mm256_permute4x64_pd(looseColumns, 0b10101010));
            const __m256d last = _mm256_permute4x64_pd(looseColumns, 0);
            const __m256d beforeFirst = _mm256_sub_pd(first, one);
            const __m256d lo =
                _mm256_ceil_pd(_mm256_min_pd(_mm256_max_pd(left, first), _mm256_add_pd(last, one)));
            __m256d hi = _mm256_floor_pd(_mm256_max_pd(_mm256_min_pd(right, last), beforeFirst));
            if constexpr (Flat)
                hi = _mm256_blendv_pd(hi, beforeFirst, flatOut);
            const __m128i ends = runEnds(lo, hi);
            const int start = _mm_cvtsi128_si32(ends), end = _mm_extract_epi32(ends, 3);
            if (start <= end) {
                const int innerFirst = _mm_extract_epi32(ends, 1);
                const int innerLast = _mm_extract_epi32(ends, 2);
                const __m128i startEnd = _mm_shuffle_epi32(ends, 0b1100);
                addToRun(*drawnRow, startEnd);
                addToRun(*usedRow, startEnd);
                __m128 z = _mm256_cvtpd_ps(_mm256_add_pd(rowZ, _mm256_mul_pd(columnStepZ, first)));
                for (int column = firstColumn; column < start; ++column)
                    z = _mm_add_ps(z, span.zStep);
                const __m128i startLanes = _mm_broadcastd_epi32(ends);
                const __m256i secondPixel = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
                const __m256i fromLo = _mm256_add_epi32(
                    _mm256_broadcastsi128_si256(_mm_sub_epi32(startLanes, _mm256_cvtpd_epi32(lo))),
                    secondPixel);
                const __m256i toHi = _mm256_sub_epi32(
                    _mm256_broadcastsi128_si256(_mm_sub_epi32(_mm256_cvtpd_epi32(hi), startLanes)),
                    secondPixel);
                // The pairs wholly inside: from the first that starts at or after innerFirst to
                // the last that ends at or before innerLast, an even number of them (one left
                // over is tested as the pairs after them are).
                const int count = end - start + 1;
                const bool thin = innerFirst > innerLast;
                int head = 0, tail = 0;
                if (!thin) {
                    head = int(unsigned(innerFirst - start + 1) / 2);
                    tail = std::max(head, int(unsigned(innerLast - start + 1) / 2));
                    tail = head + ((tail - head) & ~1);
                }
                const std::size_t at = std::size_t(start) * 4;
                drawRowPixelsAvx2<Opaque>(span, fromLo, toHi, count, head, tail, thin, z,
                                          depthRow + at, toColor);
            }
        }
        right0Crossing = _mm256_add_pd(right0Crossing, right0CrossingStep);
        right1Crossing = _mm256_add_pd(right1Crossing, right1CrossingStep);
        left0Crossing = _mm256_add_pd(left0Crossing, left0CrossingStep);
        left1Crossing = _mm256_add_pd(left1Crossing, left1CrossingStep);
        outer = _mm256_add_pd(outer, lineStep);
        ++drawnRow;
        ++usedRow;
        depthRow += rowSamples;
        rowZ = _mm256_add_pd(rowZ, rowStepZ);
        if constexpr (Flat)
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
    const bool opaque = (t.argb >> 24) == 0xFF, flat = t.flat >= 0;
    if (opaque && !flat)
        drawTriangleRowsAvx2<true, false>(t, band, firstRow, lastRow);
    else if (opaque)
        drawTriangleRowsAvx2<true, true>(t, band, firstRow, lastRow);
    else if (!flat)
        drawTriangleRowsAvx2<false, false>(t, band, firstRow, lastRow);
    else
        drawTriangleRowsAvx2<false, true>(t, band, firstRow, lastRow);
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
