// The SSE2 path: the four samples of a pixel side by side. Each row's run is split into the few
// pixels at its ends, whose samples are tested against the edges, and the pixels between, which
// lie wholly inside and only take the depth test.
#include "rasterizer_p.h"

#if TINTALO_RASTERIZER_SSE2

#include "rasterizer_sse2_p.h"

#include <span>

namespace Raster {

namespace {

// Pixels that may be partly covered: each sample tested against the edge functions, which
// start at `e` and move on by `step` a pixel. Returns the depths after the last pixel. An opaque
// colour is written without branches, storing back what was there where nothing is drawn: along
// a sliver's edge whether a pixel is touched at all changes from pixel to pixel, and the
// mispredicted branches cost more than the stores.
template <bool Opaque, typename Edges>
[[gnu::always_inline]] inline __m128 drawEdgePixels(const VectorSpan &span, Edges e,
                                                    const typename Edges::Step &step, int count,
                                                    __m128 z, quint32 *color, float *depth)
{
    const __m128i ones = _mm_set1_epi32(-1);
    for (int column = 0; column < count; ++column, color += 4, depth += 4) {
        const __m128 outside = e.outside();
        if constexpr (Opaque) {
            const __m128 outsideMask =
                _mm_castsi128_ps(_mm_srai_epi32(_mm_castps_si128(outside), 31));
            const __m128 stored = _mm_loadu_ps(depth);
            writePixel<Opaque>(span, _mm_andnot_ps(outsideMask, _mm_cmple_ps(z, stored)), z, stored,
                               color, depth);
        } else if (_mm_movemask_ps(outside) != 0xF) {
            const __m128i outsideMask = _mm_srai_epi32(_mm_castps_si128(outside), 31);
            drawPixel<Opaque>(span, _mm_castsi128_ps(_mm_xor_si128(outsideMask, ones)), z, color,
                              depth);
        }
        e = e + step;
        z = _mm_add_ps(z, span.zStep);
    }
    return z;
}

// Pixels known to be wholly inside: only the depth test.
template <bool Opaque>
[[gnu::always_inline]] inline __m128 drawInnerPixels(const VectorSpan &span, int count, __m128 z,
                                                     quint32 *color, float *depth)
{
    const __m128 inside = _mm_castsi128_ps(_mm_set1_epi32(-1));
    for (int column = 0; column < count; ++column) {
        drawPixel<Opaque>(span, inside, z, color + 4 * column, depth + 4 * column);
        z = _mm_add_ps(z, span.zStep);
    }
    return z;
}

// Draws `count` rows' runs; `step` moves the edge functions on by a pixel.
template <bool Opaque, typename Edges>
[[gnu::always_inline]] inline void drawRowsSse2(const VectorSpan &span, const RowRun<Edges> *runs,
                                                int count, const typename Edges::Step &step)
{
    for (const RowRun<Edges> &run : std::span(runs, std::size_t(count))) {
        __m128 z = drawEdgePixels<Opaque>(span, run.first, step, run.edgeCount, run.z, run.color,
                                          run.depth);
        const int inner = run.edgeCount, end = inner + run.innerCount;
        z = drawInnerPixels<Opaque>(span, run.innerCount, z, run.color + 4 * inner,
                                    run.depth + 4 * inner);
        drawEdgePixels<Opaque>(span, run.end, step, run.endCount, z, run.color + 4 * end,
                               run.depth + 4 * end);
    }
}

// How drawTriangleRows() draws a row's run: four samples a step, split into its partly covered
// ends and the pixels between.
struct Sse2Pixels
{
    static constexpr bool SplitsRuns = true;
    template <bool Opaque, typename Edges>
    [[gnu::always_inline]] static void drawRows(const VectorSpan &span, const RowRun<Edges> *runs,
                                                int count, const typename Edges::Step &step)
    {
        drawRowsSse2<Opaque>(span, runs, count, step);
    }
};

} // namespace

void drawTriangleSse2(const TriangleSetup &setup, const Band &band, int firstRow, int lastRow)
{
    drawTriangleWith<Sse2Pixels>(setup, band, firstRow, lastRow);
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
