// What the vector path's two sources share, read once for each target Highway compiles them for:
// the vectors' shapes, the path's entry points, and the loops that draw a row's pixels once its
// sample spans are known (rasterizer_vector.cpp sets the rows up and calls them).

// Highway's per-target include guard (foreach_target.h toggles HWY_TARGET_TOGGLE each pass).
#if defined(TINTALO_RASTERIZER_VECTOR_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef TINTALO_RASTERIZER_VECTOR_INL_H
#undef TINTALO_RASTERIZER_VECTOR_INL_H
#else
#define TINTALO_RASTERIZER_VECTOR_INL_H
#endif

#include <hwy/highway.h>

#include "rasterizer_p.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

// Not Highway's scalar stand-ins, which the table of targets leaves out. Read at each pass.
#define TINTALO_VECTOR_TARGET (HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128)

HWY_BEFORE_NAMESPACE();
namespace Raster {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The path's functions for this target, each defined in one of the two sources.
void drawTriangleVector(const Triangle &t, const Band &band, int firstRow, int lastRow);
void resolveRowVector(quint32 *samples, float *depths, quint32 *pixels, Run columns, Run used,
                      quint32 background);

#if TINTALO_VECTOR_TARGET

// Samples: up to two pixels a vector. A pixel's four samples always share one 128-bit block.
using DF = hn::CappedTag<float, 8>;
using DI = hn::RebindToSigned<DF>;
using DU = hn::RebindToUnsigned<DF>;
using DU16 = hn::Repartition<uint16_t, DF>;
using DU8 = hn::Repartition<uint8_t, DF>;
using D4F = hn::FixedTag<float, 4>;
using D4I = hn::FixedTag<int32_t, 4>;
constexpr int PixelsPerVector = int(hn::MaxLanes(DF())) / 4;
static_assert(PixelsPerVector == 1 || PixelsPerVector == 2);
// A depth sum and a depth test, as the portable path's. 32-bit ARM's NEON flushes subnormals to
// zero, its scalar floating point does not: there a test compares the floats' bits, a negative
// float's turned round so that they order as the floats do (-0 as +0; depths are never NaN), and
// a row's sums are taken in NEON only where none can meet a subnormal (normalSums()), elsewhere
// lane by lane (GCC's own vector addition, done in scalar registers).
template <bool NormalSums = true, class V> HWY_INLINE V addDepths(V a, V b)
{
#if HWY_ARCH_ARM_V7
    if constexpr (!NormalSums)
        return V{a.raw + b.raw};
#endif
    return hn::Add(a, b);
}
// Whether every sum of a row's depths, from `first` on by `step`, is normal or zero when its
// operands are: so where the step is zero or of at least 2^-100 and each first depth is normal
// or zero. If |x| <= |s| / 2, |x + s| >= 2^-101; otherwise both are multiples of 2^-124, and so
// is their sum.
HWY_INLINE bool normalSums(float step, const std::array<float, 4> &first)
{
    const auto normalOrZero = [](float x) { return x == 0 || std::fabs(x) >= 0x1p-126f; };
    return (step == 0 || std::fabs(step) >= 0x1p-100f) &&
           std::all_of(first.begin(), first.end(), normalOrZero);
}
template <class V> HWY_INLINE hn::Mask<hn::DFromV<V>> depthAtMost(V a, V b)
{
#if HWY_ARCH_ARM_V7
    const hn::RebindToSigned<hn::DFromV<V>> di;
    const auto ordered = [di](V v) HWY_ATTR {
        const auto bits = hn::BitCast(di, v);
        return hn::IfNegativeThenElse(bits, hn::Sub(hn::Set(di, INT32_MIN), bits), bits);
    };
    return hn::RebindMask(hn::DFromV<V>(), hn::Not(hn::Lt(ordered(b), ordered(a))));
#else
    return hn::Le(a, b);
#endif
}

// A vector of pixels from one pixel's four lanes: `first`, and `second` for the next pixel where
// a vector holds two.
template <class D>
HWY_INLINE hn::Vec<D> spread([[maybe_unused]] D d, hn::Vec<hn::Rebind<hn::TFromD<D>, D4F>> first,
                             [[maybe_unused]] hn::Vec<hn::Rebind<hn::TFromD<D>, D4F>> second)
{
    if constexpr (hn::MaxLanes(D()) == 4)
        return first;
    else
        return hn::Combine(d, second, first);
}

// What one triangle's rows draw with: its colour, 255 - its alpha in each 16-bit field, and the
// depth step from pixel to pixel.
struct Span
{
    hn::Vec<DU> fill;
    hn::Vec<DU16> keep;
    hn::Vec<D4F> zStep;
};
HWY_INLINE Span spanOf(const Triangle &t)
{
    return {hn::Set(DU(), t.argb), hn::Set(DU16(), uint16_t(255 - (t.argb >> 24))),
            hn::Set(D4F(), float(t.plane.zx * double(SubPixel)))};
}

// blend() for the samples of a vector at once: per channel min(255, s + (d * keep + 127) / 255),
// the division done as (t + 1 + (t >> 8)) >> 8, which equals t / 255 for every t up to
// 255 * 255 + 127. The even and the odd bytes are done apart, in 16-bit fields.
template <class DW>
HWY_INLINE hn::Vec<DW> blend(DW d, hn::Vec<DW> source, hn::Vec<hn::Repartition<uint16_t, DW>> keep,
                             hn::Vec<DW> destination)
{
    const hn::Repartition<uint16_t, DW> d16;
    const hn::Repartition<uint8_t, DW> d8;
    const auto divide = [&](hn::Vec<decltype(d16)> channel) HWY_ATTR {
        const auto t = hn::Add(hn::Mul(channel, keep), hn::Set(d16, uint16_t(127)));
        return hn::ShiftRight<8>(
            hn::Add(hn::Add(t, hn::Set(d16, uint16_t(1))), hn::ShiftRight<8>(t)));
    };
    const auto words = hn::BitCast(d16, destination);
    const auto even = divide(hn::And(words, hn::Set(d16, uint16_t(0xFF))));
    const auto odd = divide(hn::ShiftRight<8>(words));
    const auto kept = hn::Or(even, hn::ShiftLeft<8>(odd));
    return hn::BitCast(d, hn::SaturatedAdd(hn::BitCast(d8, source), hn::BitCast(d8, kept)));
}

// Stores the lanes of `v` that `m` selects over `old`, what `p` holds: AVX2 by a masked store,
// the others (whose masked stores go lane by lane) blended and whole, the band being all ours.
template <class D>
HWY_INLINE void storeWhere(D d, hn::Vec<D> v, hn::Mask<D> m, hn::Vec<D> old, hn::TFromD<D> *p)
{
#if HWY_TARGET == HWY_AVX2
    (void)old;
    hn::BlendedStore(v, m, d, p);
#else
    hn::StoreU(hn::IfThenElse(m, v, old), d, p);
#endif
}

// SSSE3 has no blend (IfThenElse takes three instructions), so it stores each depth as minps's
// Min(z, old): z where z < old, else the old one, also where z is NaN, as drawPartly() makes it
// outside the spans; where z == old, the old is at most -0 for +0, which no test tells apart.
#define TINTALO_DEPTH_BY_MIN (HWY_TARGET == HWY_SSSE3)

// Writes the samples that `drawn` selects over `old` and `oldColor` (what `depth` and `color`
// hold, read before any store might change them); with TINTALO_DEPTH_BY_MIN, `drawn` is
// Le(z, old). `fill` and `keep` are the span's, as wide as `d`.
template <bool Opaque, class D>
HWY_INLINE void drawSamples(D d, hn::Vec<hn::RebindToUnsigned<D>> fill,
                            hn::Vec<hn::Repartition<uint16_t, D>> keep, hn::Mask<D> drawn,
                            hn::Vec<D> z, hn::Vec<D> old, hn::Vec<hn::RebindToUnsigned<D>> oldColor,
                            quint32 *color, float *depth)
{
    const hn::RebindToUnsigned<D> du;
    const auto mask = hn::RebindMask(du, drawn);
#if TINTALO_DEPTH_BY_MIN
    hn::StoreU(hn::Min(z, old), d, depth);
#else
    storeWhere(d, z, drawn, old, depth);
#endif
    if constexpr (Opaque)
        storeWhere(du, fill, mask, oldColor, color);
    else
        hn::StoreU(hn::IfThenElse(mask, blend(du, fill, keep, oldColor), oldColor), du, color);
}

// The samples whose lane of `outside` is negative lie outside their spans.
template <bool Opaque, class D>
HWY_INLINE void
drawPartly(D d, hn::Vec<hn::RebindToUnsigned<D>> fill, hn::Vec<hn::Repartition<uint16_t, D>> keep,
           hn::Vec<hn::RebindToSigned<D>> outside, hn::Vec<D> z, quint32 *color, float *depth)
{
    const auto outsideSpan = [&]() HWY_ATTR {
        return hn::RebindMask(d, hn::Lt(outside, hn::Zero(hn::RebindToSigned<D>())));
    };
#if HWY_TARGET == HWY_AVX2
    // An opaque colour is written by masked stores alone, which look at a lane's sign bit only.
    const auto out = Opaque ? hn::MaskFromVec(hn::BitCast(d, outside)) : outsideSpan();
#else
    const auto out = outsideSpan();
#endif
    const auto old = hn::LoadU(d, depth);
#if TINTALO_DEPTH_BY_MIN
    z = hn::Or(z, hn::VecFromMask(d, out)); // NaN outside, where no depth test passes
    const auto drawn = hn::Le(z, old);
#else
    const auto drawn = hn::AndNot(out, depthAtMost(z, old));
#endif
    drawSamples<Opaque>(d, fill, keep, drawn, z, old, hn::LoadU(hn::RebindToUnsigned<D>(), color),
                        color, depth);
}

// A row's `pixels` pixels, a vector a step. `fromLo` holds the first vector's columns less each
// sample's span start, `toHi` each span's end less those columns: a sample is outside where
// either is negative. The vectors before `head` and from `tail` on (and an odd last pixel) test
// their samples against the spans; those between take only the depth test, two a step. Unless
// the row is `thin` (no column has all four samples inside), no column before `head` lies past a
// span's end and none from `tail` on before a span's start, so one test does there.
template <bool Opaque, bool NormalSums>
HWY_INLINE void drawRowPixels(const Span &span, hn::Vec<DI> fromLo, hn::Vec<DI> toHi, int pixels,
                              int head, int tail, bool thin, hn::Vec<D4F> z, float *depth,
                              std::ptrdiff_t toColor)
{
    const DF df;
    const DI di;
    const DU du;
    constexpr std::size_t Lanes = hn::MaxLanes(DF());
    auto color = [toColor](float *at) {
        return reinterpret_cast<quint32 *>(reinterpret_cast<char *>(at) + toColor);
    };
    const auto step = spread(df, span.zStep, span.zStep);
    auto at = spread(df, z, addDepths<NormalSums>(z, span.zStep));
    auto next = [&](hn::Vec<DF> v) HWY_ATTR {
        for (int i = 0; i < PixelsPerVector; ++i)
            v = addDepths<NormalSums>(v, step);
        return v;
    };
    const auto perStep = hn::Set(di, PixelsPerVector);
    float *p = depth;
    float *const vectorsEnd = depth + Lanes * std::size_t(pixels / PixelsPerVector);
    if (thin) {
        for (; p < vectorsEnd; p += Lanes) {
            drawPartly<Opaque>(df, span.fill, span.keep, hn::Or(fromLo, toHi), at, color(p), p);
            fromLo = hn::Add(fromLo, perStep);
            toHi = hn::Sub(toHi, perStep);
            at = next(at);
        }
    } else {
        for (float *const headEnd = depth + Lanes * std::size_t(head); p < headEnd; p += Lanes) {
            drawPartly<Opaque>(df, span.fill, span.keep, fromLo, at, color(p), p);
            fromLo = hn::Add(fromLo, perStep);
            at = next(at);
        }
        for (float *const tailStart = depth + Lanes * std::size_t(tail); p < tailStart;
             p += 2 * Lanes) {
            const auto second = next(at);
            const auto old = hn::LoadU(df, p), secondOld = hn::LoadU(df, p + Lanes);
            const auto oldColor = hn::LoadU(du, color(p));
            const auto secondOldColor = hn::LoadU(du, color(p + Lanes));
            drawSamples<Opaque>(df, span.fill, span.keep, depthAtMost(at, old), at, old, oldColor,
                                color(p), p);
            drawSamples<Opaque>(df, span.fill, span.keep, depthAtMost(second, secondOld), second,
                                secondOld, secondOldColor, color(p + Lanes), p + Lanes);
            at = next(second);
        }
        toHi = hn::Sub(toHi, hn::Set(di, PixelsPerVector * tail));
        for (; p < vectorsEnd; p += Lanes) {
            drawPartly<Opaque>(df, span.fill, span.keep, toHi, at, color(p), p);
            toHi = hn::Sub(toHi, perStep);
            at = next(at);
        }
        fromLo = hn::Zero(di);
    }
    if constexpr (PixelsPerVector == 2) {
        if (pixels % 2) // the odd last pixel, in the lower halves
            drawPartly<Opaque>(hn::Half<DF>(), hn::LowerHalf(span.fill), hn::LowerHalf(span.keep),
                               hn::LowerHalf(hn::Or(fromLo, toHi)), hn::LowerHalf(at),
                               color(vectorsEnd), vectorsEnd);
    }
}

// Draws a row's run, `start` to `end` (every sample inside from `innerFirst` to `innerLast`),
// from its samples' spans `lo` and `hi` (whole columns); `z` holds the depths at `start`, and
// `depthRow` is the band row's first sample.
template <bool Opaque, bool NormalSums = true>
HWY_INLINE void drawRun(const Span &span, hn::Vec<D4I> lo, hn::Vec<D4I> hi, int start,
                        int innerFirst, int innerLast, int end, hn::Vec<D4F> z, float *depthRow,
                        std::ptrdiff_t toColor)
{
    const D4I d4i;
    const auto startLanes = hn::Set(d4i, start);
    const auto startLessLo = hn::Sub(startLanes, lo);
    const auto hiLessStart = hn::Sub(hi, startLanes);
    // The second pixel of a vector lies a column on: 1 in each of its lanes.
    alignas(32) static constexpr int32_t SecondPixel[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    const auto secondPixel = hn::Load(DI(), SecondPixel);
    const auto fromLo = hn::Add(spread(DI(), startLessLo, startLessLo), secondPixel);
    const auto toHi = hn::Sub(spread(DI(), hiLessStart, hiLessStart), secondPixel);
    // The vectors wholly inside: from the first that starts at or after innerFirst, an even
    // number of them up to the last that ends at or before innerLast.
    const int count = end - start + 1;
    const bool thin = innerFirst > innerLast;
    int head = 0, tail = 0;
    if (!thin) {
        head = int(unsigned(innerFirst - start + PixelsPerVector - 1) / unsigned(PixelsPerVector));
        tail = std::max(head, int(unsigned(innerLast - start + 1) / unsigned(PixelsPerVector)));
        tail = head + ((tail - head) & ~1);
    }
    drawRowPixels<Opaque, NormalSums>(span, fromLo, toHi, count, head, tail, thin, z,
                                      depthRow + std::size_t(start) * 4, toColor);
}

// The offset from a band's depths to its colours.
HWY_INLINE std::ptrdiff_t colorOffset(const Band &band)
{
    return reinterpret_cast<char *>(band.color) - reinterpret_cast<char *>(band.depth);
}

#endif

} // namespace HWY_NAMESPACE
} // namespace Raster
HWY_AFTER_NAMESPACE();

#endif
