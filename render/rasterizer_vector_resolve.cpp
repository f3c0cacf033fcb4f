// The vector path's resolve: a band row's samples averaged into the image's pixels, four vectors
// a step, and the band put back to the background behind them; compiled for the same targets as
// rasterizer_vector.cpp, whose table of targets holds it.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "rasterizer_vector_resolve.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "rasterizer_vector_inl.h"

HWY_BEFORE_NAMESPACE();
namespace Raster {
namespace HWY_NAMESPACE {

#if TINTALO_VECTOR_TARGET

// Each block's first lane holds its pixel's mean (resolvePixel()): the channels summed two at a
// time in 16-bit fields of each lane, over the block's four lanes.
HWY_INLINE hn::Vec<DU> means(hn::Vec<DU> samples)
{
    const DU du;
    const auto fields = hn::Set(du, 0x00FF00FFu);
    auto sum = [&](hn::Vec<DU> v) HWY_ATTR {
        v = hn::Add(v, hn::Shuffle2301(v));
        v = hn::Add(v, hn::Shuffle1032(v));
        return hn::And(hn::ShiftRight<2>(hn::Add(v, hn::Set(du, 0x00020002u))), fields);
    };
    return hn::Or(sum(hn::And(samples, fields)),
                  hn::ShiftLeft<8>(sum(hn::And(hn::ShiftRight<8>(samples), fields))));
}

// Resolves columns [from, to) of a band row into `pixels` (the pixel of column `from` first),
// and puts back the background and the farthest depth: four vectors a step, then a pixel at a
// time. Where every pixel of the step has four equal samples, each is its own mean.
HWY_NOINLINE void resolveAndClear(quint32 *samples, float *depths, quint32 *pixels, int from,
                                  int to, quint32 background)
{
    const DU du;
    const DF df;
    const hn::Repartition<uint64_t, DU> du64;
    constexpr std::size_t Lanes = hn::MaxLanes(du);
    constexpr int Step = 4 * PixelsPerVector;
    const auto fill = hn::Set(du, background);
    const auto farthest = hn::Set(df, FarthestDepth);
    const auto opaque = hn::Set(du, 0xFF000000u);
    // With two pixels a vector, the four vectors' first lanes gather as pixels 0, 2, 4, 6 in the
    // lower block and 1, 3, 5, 7 in the upper.
    alignas(32) static constexpr int32_t InOrder[8] = {0, 4, 1, 5, 2, 6, 3, 7};
    alignas(32) static constexpr int32_t AsTheyAre[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    const auto inOrder = hn::SetTableIndices(du, PixelsPerVector == 2 ? InOrder : AsTheyAre);
    int column = from;
    for (; column + Step <= to; column += Step) {
        quint32 *sample = samples + std::size_t(column) * 4;
        float *depth = depths + std::size_t(column) * 4;
        // Named one by one and written out: GCC keeps an array of vectors in memory, and a loop
        // of four as a loop.
        auto v0 = hn::LoadU(du, sample), v1 = hn::LoadU(du, sample + Lanes);
        auto v2 = hn::LoadU(du, sample + 2 * Lanes), v3 = hn::LoadU(du, sample + 3 * Lanes);
        // Most steps lie within one colour (a shape's inside, or the background), and their
        // pixels are that colour; elsewhere each pixel whose samples are equal is its sample.
        const auto uniform = hn::Set(du, *sample);
        hn::Vec<DU> gathered = uniform;
        if (!hn::AllTrue(du, hn::And(hn::And(hn::Eq(v0, uniform), hn::Eq(v1, uniform)),
                                     hn::And(hn::Eq(v2, uniform), hn::Eq(v3, uniform))))) {
            auto equal = [](hn::Vec<DU> x) HWY_ATTR { return hn::Eq(x, hn::Broadcast<0>(x)); };
            if (!hn::AllTrue(
                    du, hn::And(hn::And(equal(v0), equal(v1)), hn::And(equal(v2), equal(v3))))) {
                v0 = means(v0);
                v1 = means(v1);
                v2 = means(v2);
                v3 = means(v3);
            }
            const auto low = hn::BitCast(du64, hn::InterleaveLower(du, v0, v1));
            const auto high = hn::BitCast(du64, hn::InterleaveLower(du, v2, v3));
            gathered = hn::BitCast(du, hn::InterleaveLower(du64, low, high));
            if constexpr (PixelsPerVector == 2)
                gathered = hn::TableLookupLanes(gathered, inOrder);
        }
        hn::StoreU(hn::Or(gathered, opaque), du, pixels + (column - from));
        hn::StoreU(fill, du, sample);
        hn::StoreU(fill, du, sample + Lanes);
        hn::StoreU(fill, du, sample + 2 * Lanes);
        hn::StoreU(fill, du, sample + 3 * Lanes);
        hn::StoreU(farthest, df, depth);
        hn::StoreU(farthest, df, depth + Lanes);
        hn::StoreU(farthest, df, depth + 2 * Lanes);
        hn::StoreU(farthest, df, depth + 3 * Lanes);
    }
    for (; column < to; ++column) {
        pixels[column - from] = resolvePixel(samples + std::size_t(column) * 4);
        clearSamples(samples, depths, column, column, background);
    }
}

void resolveRowVector(quint32 *samples, float *depths, quint32 *pixels, Run columns, Run used,
                      quint32 background)
{
    // A frame resolved into the window writes whole rows, most of them background.
    const auto fill = [](quint32 *from, quint32 *to, quint32 pixel) HWY_ATTR {
        const DU du;
        for (; to - from >= std::ptrdiff_t(hn::MaxLanes(du)); from += hn::MaxLanes(du))
            hn::StoreU(hn::Set(du, pixel), du, from);
        for (; from < to; ++from)
            *from = pixel;
    };
    resolveRowWith(samples, depths, pixels, columns, used, background, fill, resolveAndClear);
}

#endif

} // namespace HWY_NAMESPACE
} // namespace Raster
HWY_AFTER_NAMESPACE();
