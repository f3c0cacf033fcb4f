// The AVX2 path: two pixels, eight samples, a step (one pixel where the edge functions need 64
// bits), every pixel of a run tested against the edges without branching, which costs less
// than the branches it saves along the many short runs of thin triangles. Its functions are
// compiled for AVX2 one by one (the target attribute; the rest of the program keeps to SSE2, and
// no inline function shared with other files is built for AVX2 here) and run only where the
// processor has it. The row set-up is the SSE2 path's, and the depths still move on one pixel at
// a time by the same float sums, so they come out the same.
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

// How drawTriangleRows() draws a row's run: whole, eight samples a step.
struct Avx2Pixels
{
    static constexpr bool SplitsRuns = false;
    template <bool Opaque, typename Edges>
    [[gnu::always_inline]] static void drawRows(const VectorSpan &span, const RowRun<Edges> *runs,
                                                int count, const typename Edges::Step &step)
    {
        drawRowsAvx2<Opaque>(span, runs, count, step);
    }
};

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
        _mm_storeu_si128(reinterpret_cast<__m128i *>(pixels + (column - from)),
                         _mm_or_si128(four, opaque));
        _mm256_storeu_si256(sample, fill);
        _mm256_storeu_si256(sample + 1, fill);
        _mm256_storeu_ps(depths + std::size_t(column) * 4, farthest);
        _mm256_storeu_ps(depths + std::size_t(column) * 4 + 8, farthest);
    }
    resolveAndClearSse2(samples, depths, pixels + (column - from), column, to, background,
                        farthestDepth);
}

} // namespace

void drawTriangleAvx2(const TriangleSetup &setup, const Band &band, int firstRow, int lastRow)
{
    drawTriangleWith<Avx2Pixels>(setup, band, firstRow, lastRow);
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
