// The SSE2 path: the four samples of a pixel side by side. Each row's run is split into the
// pixels at its ends, whose samples are tested against their spans, and the pixels between,
// which lie wholly inside and only take the depth test.
#include "rasterizer_p.h"

#if TINTALO_RASTERIZER_SSE2

#include "rasterizer_sse2_p.h"

namespace Raster {

namespace {

// Pixels that may be partly covered: each sample tested against its span. Returns the depths
// after the last pixel. An opaque colour is written without branches, storing back what was
// there where nothing is drawn: along a sliver's edge whether a pixel is touched at all changes
// from pixel to pixel, and the mispredicted branches cost more than the stores.
template <bool Opaque>
[[gnu::always_inline]] inline __m128 drawEdgePixels(const VectorSpan &span, const RowSpan &run,
                                                    int column, int count, __m128 z, quint32 *color,
                                                    float *depth)
{
    __m128i at = _mm_set1_epi32(column);
    const __m128i one = _mm_set1_epi32(1);
    for (int i = 0; i < count; ++i, color += 4, depth += 4) {
        const __m128 outside = _mm_castsi128_ps(outsideSpans(at, run.lo, run.hi));
        if constexpr (Opaque) {
            const __m128 stored = _mm_loadu_ps(depth);
            writePixel<Opaque>(span, _mm_andnot_ps(outside, _mm_cmple_ps(z, stored)), z, stored,
                               color, depth);
        } else if (_mm_movemask_ps(outside) != 0xF) {
            drawPixel<Opaque>(span, _mm_andnot_ps(outside, _mm_castsi128_ps(_mm_set1_epi32(-1))), z,
                              color, depth);
        }
        at = _mm_add_epi32(at, one);
        z = _mm_add_ps(z, span.zStep);
    }
    return z;
}

// Pixels known to be wholly inside: only the depth test, and an opaque pixel drawn whole with
// plain stores.
template <bool Opaque>
[[gnu::always_inline]] inline __m128 drawInnerPixels(const VectorSpan &span, int count, __m128 z,
                                                     quint32 *color, float *depth)
{
    for (int at = 0, end = 4 * count; at < end; at += 4) {
        const __m128 stored = _mm_loadu_ps(depth + at);
        const __m128 drawn = _mm_cmple_ps(z, stored);
        const int drawnBits = _mm_movemask_ps(drawn);
        if (Opaque && drawnBits == 0xF) {
            _mm_storeu_ps(depth + at, z);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(color + at), span.fill);
        } else if (drawnBits) {
            writePixel<Opaque>(span, drawn, z, stored, color + at, depth + at);
        }
        z = _mm_add_ps(z, span.zStep);
    }
    return z;
}

// How drawTriangleRows() draws a row: four samples a step, split into its partly covered ends
// and the pixels between.
struct Sse2Pixels
{
    template <bool Opaque>
    [[gnu::always_inline]] static void drawRow(const VectorSpan &span, const RowSpan &run)
    {
        if (run.innerFirst > run.innerLast) {
            drawEdgePixels<Opaque>(span, run, run.start, run.end - run.start + 1, run.z, run.color,
                                   run.depth);
            return;
        }
        const int before = run.innerFirst - run.start;
        const int through = run.innerLast + 1 - run.start;
        __m128 z =
            drawEdgePixels<Opaque>(span, run, run.start, before, run.z, run.color, run.depth);
        z = drawInnerPixels<Opaque>(span, through - before, z, run.color + 4 * before,
                                    run.depth + 4 * before);
        drawEdgePixels<Opaque>(span, run, run.innerLast + 1, run.end - run.innerLast, z,
                               run.color + 4 * through, run.depth + 4 * through);
    }
};

} // namespace

void drawTriangleSse2(const Triangle &t, const Band &band, int firstRow, int lastRow)
{
    drawTriangleWith<Sse2Pixels>(t, band, firstRow, lastRow);
}

void resolveRowSse2(quint32 *samples, float *depths, quint32 *pixels, Run columns, Run used,
                    quint32 background)
{
    const Run inside = fillBackgroundAround(samples, depths, pixels, columns, used, background);
    if (!inside.isEmpty())
        resolveAndClearSse2(samples, depths, pixels + (inside.first - columns.first), inside.first,
                            inside.last + 1, background, FarthestDepth);
}

} // namespace Raster

#endif // TINTALO_RASTERIZER_SSE2
