// The vector path: one source, compiled by Highway for each instruction set it targets (SSSE3,
// SSE4 and AVX2 on x86-64, NEON on ARM) and chosen at run time for the processor at hand. A
// vector holds one pixel's four samples (128-bit registers) or two pixels' (256-bit). A band's
// set-up and each row's sample spans are worked out with the four slots or samples side by side;
// the pixels at a row's ends test each sample against its span, the pixels between take only the
// depth test.
//
// Every value that decides a sample is computed by the same operations, in the same order, as
// on the portable path, so the pixels come out the same on every target: no fused multiply-add
// (this file is built with contraction off), and the depths move on one pixel at a time by the
// same float sums. Where the build has only Highway's scalar stand-in, the portable path runs.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "rasterizer_vector.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "processor.h"
#include "rasterizer_p.h"

#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace Raster {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The spans are worked out exactly in double lanes, which 32-bit ARM's NEON does not have: there,
// as where Highway has only its scalar stand-in, the portable path runs.
#if HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128 || !HWY_HAVE_FLOAT64

void drawTriangleVector(const Triangle &t, const Band &band, int firstRow, int lastRow)
{
    drawTrianglePortable(t, band, firstRow, lastRow);
}

void resolveRowVector(quint32 *samples, float *depths, quint32 *pixels, Run columns, Run used,
                      quint32 background)
{
    resolveRowPortable(samples, depths, pixels, columns, used, background);
}

#else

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

// The four slots or samples of a row's set-up as doubles, in one vector or two.
using DD = hn::CappedTag<double, 4>;
constexpr std::size_t QuadParts = 4 / hn::MaxLanes(DD());
using VD = hn::Vec<DD>;
struct Quad
{
    // Written out, so that it is compiled for the target as the rest here is (GCC compiles an
    // implicit one without the target's options, which NEON's vectors then refuse).
    HWY_INLINE Quad() {}
    VD part[QuadParts];
};

HWY_INLINE Quad loadQuad(const double *values)
{
    Quad q;
    for (std::size_t i = 0; i < QuadParts; ++i)
        q.part[i] = hn::LoadU(DD(), values + i * hn::MaxLanes(DD()));
    return q;
}
HWY_INLINE Quad splat(double value)
{
    Quad q;
    for (std::size_t i = 0; i < QuadParts; ++i)
        q.part[i] = hn::Set(DD(), value);
    return q;
}
HWY_INLINE void storeQuad(const Quad &q, double *values)
{
    for (std::size_t i = 0; i < QuadParts; ++i)
        hn::StoreU(q.part[i], DD(), values + i * hn::MaxLanes(DD()));
}
#define TINTALO_QUAD_OP(name, op)                                                                  \
    HWY_INLINE Quad name(const Quad &a, const Quad &b)                                             \
    {                                                                                              \
        Quad q;                                                                                    \
        for (std::size_t i = 0; i < QuadParts; ++i)                                                \
            q.part[i] = hn::op(a.part[i], b.part[i]);                                              \
        return q;                                                                                  \
    }
TINTALO_QUAD_OP(add, Add)
TINTALO_QUAD_OP(sub, Sub)
TINTALO_QUAD_OP(mul, Mul)
TINTALO_QUAD_OP(div, Div)
TINTALO_QUAD_OP(min, Min)
TINTALO_QUAD_OP(max, Max)
TINTALO_QUAD_OP(bitXor, Xor)
#undef TINTALO_QUAD_OP
HWY_INLINE Quad floorOf(Quad q)
{
    for (VD &v : q.part)
        v = hn::Floor(v);
    return q;
}
HWY_INLINE Quad ceilOf(Quad q)
{
    for (VD &v : q.part)
        v = hn::Ceil(v);
    return q;
}
// Slots 0 and 1 swapped, and 2 and 3.
HWY_INLINE Quad swapPairs(Quad q)
{
    for (VD &v : q.part)
        v = hn::Reverse2(DD(), v);
    return q;
}
// The four as floats and as (truncated) whole numbers.
template <class D4> HWY_INLINE hn::Vec<D4> demoted(D4 d, const Quad &q)
{
    if constexpr (QuadParts == 1 && sizeof(hn::TFromD<D4>) == 4) {
        return hn::DemoteTo(d, q.part[0]);
    } else {
        const hn::Half<D4> half;
        return hn::Combine(d, hn::DemoteTo(half, q.part[1]), hn::DemoteTo(half, q.part[0]));
    }
}

// A row's ends from its sample spans' (whole numbers): the smallest and the largest of `lo`
// and of `hi`, that is the run's first column, the first where every sample is inside, the last
// such, and the run's last; and the first and the last again side by side.
using D2I = hn::FixedTag<int32_t, 2>;
struct RunEnds
{
    int start, innerFirst, innerLast, end;
    hn::Vec<D2I> startEnd;
};
template <class D4> HWY_INLINE RunEnds runEnds(D4 d, hn::Vec<D4> lo, hn::Vec<D4> hi)
{
    hn::Vec<D4> leastLo, mostLo, leastHi, mostHi; // each its value in every lane
    if constexpr (hn::MaxLanes(DI()) == 8 && sizeof(hn::TFromD<D4>) == 4) {
        // Both in one vector, lo in the lower block.
        const DI di;
        const auto both = hn::Combine(di, hi, lo);
        const auto least0 = hn::Min(both, hn::Shuffle2301(both));
        const auto most0 = hn::Max(both, hn::Shuffle2301(both));
        const auto least = hn::Min(least0, hn::Shuffle1032(least0));
        const auto most = hn::Max(most0, hn::Shuffle1032(most0));
        leastLo = hn::LowerHalf(d, least);
        mostLo = hn::LowerHalf(d, most);
        leastHi = hn::UpperHalf(d, least);
        mostHi = hn::UpperHalf(d, most);
    } else {
        const auto least = [](hn::Vec<D4> v) HWY_ATTR {
            v = hn::Min(v, hn::Shuffle2301(v));
            return hn::Min(v, hn::Shuffle1032(v));
        };
        const auto most = [](hn::Vec<D4> v) HWY_ATTR {
            v = hn::Max(v, hn::Shuffle2301(v));
            return hn::Max(v, hn::Shuffle1032(v));
        };
        leastLo = least(lo);
        mostLo = most(lo);
        leastHi = least(hi);
        mostHi = most(hi);
    }
    return {hn::GetLane(leastLo), hn::GetLane(mostLo), hn::GetLane(leastHi), hn::GetLane(mostHi),
            hn::LowerHalf(D2I(), hn::OddEven(mostHi, leastLo))};
}

// Adds the columns of `startEnd` (first, last) to `run`.
HWY_INLINE void addToRun(Run &run, hn::Vec<D2I> startEnd)
{
    static_assert(sizeof(Run) == 2 * sizeof(int32_t) && offsetof(Run, last) == sizeof(int32_t));
    auto *words = reinterpret_cast<int32_t *>(&run);
    const auto old = hn::LoadU(D2I(), words);
    hn::StoreU(hn::OddEven(hn::Max(old, startEnd), hn::Min(old, startEnd)), D2I(), words);
}

// A vector of pixels from one pixel's four lanes: `first`, and `second` for the next pixel where
// a vector holds two.
template <class D>
HWY_INLINE hn::Vec<D> spread(D d, hn::Vec<hn::Rebind<hn::TFromD<D>, D4F>> first,
                             hn::Vec<hn::Rebind<hn::TFromD<D>, D4F>> second)
{
    if constexpr (hn::MaxLanes(D()) == 4) {
        (void)d;
        (void)second;
        return first;
    } else {
        return hn::Combine(d, second, first);
    }
}

// What one triangle's rows draw with: its colour, 255 - its alpha in each 16-bit field, and the
// depth step from pixel to pixel.
struct Span
{
    hn::Vec<DU> fill;
    hn::Vec<DU16> keep;
    hn::Vec<D4F> zStep;
};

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

// Stores the lanes of `v` that `m` selects. Only AVX2 has a masked store for 32-bit lanes; its
// stand-in elsewhere stores lane by lane, where the band, whose memory is all ours, can take the
// selected lanes blended into what is there.
template <class D> HWY_INLINE void storeWhere(D d, hn::Vec<D> v, hn::Mask<D> m, hn::TFromD<D> *p)
{
#if HWY_TARGET == HWY_AVX2
    hn::BlendedStore(v, m, d, p);
#else
    hn::StoreU(hn::IfThenElse(m, v, hn::LoadU(d, p)), d, p);
#endif
}

// Writes the samples that `drawn` selects, leaving the others as they were; an opaque colour
// needs no read of what was there. `fill` and `keep` are the span's, as wide as `d`.
template <bool Opaque, class D>
HWY_INLINE void drawSamples(D d, hn::Vec<hn::RebindToUnsigned<D>> fill,
                            hn::Vec<hn::Repartition<uint16_t, D>> keep, hn::Mask<D> drawn,
                            hn::Vec<D> z, quint32 *color, float *depth)
{
    const hn::RebindToUnsigned<D> du;
    const auto mask = hn::RebindMask(du, drawn);
    if constexpr (Opaque) {
        storeWhere(du, fill, mask, color);
    } else {
        const auto old = hn::LoadU(du, color);
        hn::StoreU(hn::IfThenElse(mask, blend(du, fill, keep, old), old), du, color);
    }
    storeWhere(d, z, drawn, depth);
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
    drawSamples<Opaque>(d, fill, keep, hn::AndNot(out, hn::Le(z, hn::LoadU(d, depth))), z, color,
                        depth);
}

// The odd last pixel of a row, where a vector holds two: the lower halves of `outside` and `z`.
template <bool Opaque, class D>
HWY_INLINE void drawLastPixel(D d, const Span &span, hn::Vec<hn::RebindToSigned<D>> outside,
                              hn::Vec<D> z, quint32 *color, float *depth)
{
    if constexpr (hn::MaxLanes(D()) == 8) {
        drawPartly<Opaque>(hn::Half<D>(), hn::LowerHalf(span.fill), hn::LowerHalf(span.keep),
                           hn::LowerHalf(outside), hn::LowerHalf(z), color, depth);
    } else {
        (void)d, (void)span, (void)outside, (void)z, (void)color, (void)depth;
    }
}

// A row's `pixels` pixels, a vector a step. `fromLo` holds the columns of the first vector's
// pixels less each sample's span start, `toHi` each span's end less those columns: a sample lies
// outside where either is negative. The vectors before `head` and from `tail` on (and an odd last
// pixel) test their samples against the spans; those between lie wholly inside and take only
// the depth test, two a step (`tail - head` is even). Unless the row is `thin` (no column has all
// four samples inside), no column before `head` lies past a span's end and none from `tail` on
// before a span's start, so one of the two tests does there.
template <bool Opaque>
HWY_INLINE void drawRowPixels(const Span &span, hn::Vec<DI> fromLo, hn::Vec<DI> toHi, int pixels,
                              int head, int tail, bool thin, hn::Vec<D4F> z, float *depth,
                              std::ptrdiff_t toColor)
{
    const DF df;
    const DI di;
    constexpr std::size_t Lanes = hn::MaxLanes(DF());
    auto color = [toColor](float *at) {
        return reinterpret_cast<quint32 *>(reinterpret_cast<char *>(at) + toColor);
    };
    const auto step = spread(df, span.zStep, span.zStep);
    auto at = spread(df, z, hn::Add(z, span.zStep));
    auto next = [&](hn::Vec<DF> v) HWY_ATTR {
        for (int i = 0; i < PixelsPerVector; ++i)
            v = hn::Add(v, step);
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
            const auto drawn = hn::Le(at, hn::LoadU(df, p));
            const auto secondDrawn = hn::Le(second, hn::LoadU(df, p + Lanes));
            drawSamples<Opaque>(df, span.fill, span.keep, drawn, at, color(p), p);
            drawSamples<Opaque>(df, span.fill, span.keep, secondDrawn, second, color(p + Lanes),
                                p + Lanes);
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
    if (pixels % PixelsPerVector)
        drawLastPixel<Opaque>(df, span, hn::Or(fromLo, toHi), at, color(vectorsEnd), vectorsEnd);
}

// A slot's crossings at row `row`: exact, whole numbers under 2^53 throughout.
HWY_INLINE Quad crossingAt(const Triangle &t, std::size_t slot, int row)
{
    return add(loadQuad(t.crossing[slot].data()),
               mul(splat(t.crossingStep[slot]), splat(double(row))));
}

// columnBoundOf() of the four slots at the sample line `y`, by the same operations.
HWY_INLINE Quad columnBoundsAt(const Triangle &t, qint64 y)
{
    const Quad fromY0 = sub(splat(double(y)), loadQuad(t.slotY0.data()));
    const Quad x = add(loadQuad(t.slotX0.data()),
                       div(add(mul(loadQuad(t.slotDx.data()), fromY0), loadQuad(t.slotBias.data())),
                           loadQuad(t.slotDy.data())));
    return div(sub(x, loadQuad(t.slotOffset.data())), splat(double(SubPixel)));
}

// The band's rows of a triangle, with the set-up in vector registers too: the same operations on
// the same values as setUpRows(), looseColumns() and sampleSpans().
template <bool Opaque, bool Flat>
HWY_NOINLINE void drawTriangleRows(const Triangle &t, const Band &band, int firstRow, int lastRow)
{
    Quad right0Crossing = crossingAt(t, 0, firstRow), right1Crossing = crossingAt(t, 1, firstRow);
    Quad left0Crossing = crossingAt(t, 2, firstRow), left1Crossing = crossingAt(t, 3, firstRow);
    // Read once: the band's memory written below might, for all the compiler knows, be `t`.
    const Quad right0Step = splat(t.crossingStep[0]), right1Step = splat(t.crossingStep[1]);
    const Quad left0Step = splat(t.crossingStep[2]), left1Step = splat(t.crossingStep[3]);
    const Quad right0Divisor = splat(t.crossingDivisor[0]);
    const Quad right1Divisor = splat(t.crossingDivisor[1]);
    const Quad left0Divisor = splat(t.crossingDivisor[2]);
    const Quad left1Divisor = splat(t.crossingDivisor[3]);
    const qint64 firstRowTop = qint64(firstRow) * SubPixel;
    // The loose bounds of the four slots at the rows' first and last sample lines, the looser of
    // the two, moved on by their slopes, the left ones (slots 2 and 3) negated: one minimum and
    // one floor then give both ends of a row. Negation is exact, so -x + -s is -(x + s) and
    // -floor(-x + e) is ceil(x - e), bit for bit. Both lines move on by the same step and a sum
    // rounds monotonically, so the line that is the looser at the band's first row stays so.
    constexpr double NegatedLeft[4] = {0.0, 0.0, -0.0, -0.0};
    const Quad leftNegated = loadQuad(NegatedLeft);
    Quad outer = max(bitXor(columnBoundsAt(t, firstRowTop + SampleY[0]), leftNegated),
                     bitXor(columnBoundsAt(t, firstRowTop + SampleY[3]), leftNegated));
    const Quad lineStep = bitXor(loadQuad(t.slotSlope.data()), leftNegated);
    const double boxes[4] = {double(t.boxLastColumn), double(t.boxLastColumn),
                             -double(t.boxFirstColumn), -double(t.boxFirstColumn)};
    const Quad box = loadQuad(boxes);
    // Flat says whether the triangle has a flat edge: without one, the rows need no test of it.
    std::array<qint64, 4> flatE{};
    qint64 flatStep = 0;
    if constexpr (Flat) {
        const Edge &edge = t.edges[std::size_t(t.flat)];
        for (std::size_t k = 0; k < 4; ++k)
            flatE[k] = edge.at(SampleX[k], firstRowTop + SampleY[k]);
        flatStep = edge.dx * SubPixel;
    }
    const DepthPlane &plane = t.plane;
    const double top = double(firstRowTop);
    const double sampleTops[4] = {top + double(SampleY[0]), top + double(SampleY[1]),
                                  top + double(SampleY[2]), top + double(SampleY[3])};
    Quad rowZ = add(loadQuad(t.zAtColumn0.data()), mul(splat(plane.zy), loadQuad(sampleTops)));
    const Quad rowStepZ = splat(plane.zy * double(SubPixel));
    const Quad columnStepZ = splat(plane.zx * double(SubPixel));
    // The band's rows, moved on row by row (read once: the runs written below might, for all
    // the compiler knows, be the band itself).
    Run *drawnRow = band.drawn + firstRow;
    Run *usedRow = band.used + (firstRow - band.top);
    const std::size_t rowSamples = band.width * 4;
    float *depthRow = band.depth + std::size_t(firstRow - band.top) * rowSamples;
    const std::ptrdiff_t toColor =
        reinterpret_cast<char *>(band.color) - reinterpret_cast<char *>(band.depth);

    const Span span{hn::Set(DU(), t.argb), hn::Set(DU16(), uint16_t(255 - (t.argb >> 24))),
                    hn::Set(D4F(), float(plane.zx * double(SubPixel)))};
    const D4I d4i;
    for (int row = firstRow; row <= lastRow; ++row) {
        // The loose columns as whole numbers: the last twice, then the first twice, negated.
        double loose[4];
        storeQuad(floorOf(add(min(min(outer, swapPairs(outer)), box), splat(1e-6))), loose);
        const int firstColumn = -int(loose[2]), lastColumn = int(loose[0]);
        bool empty = firstColumn > lastColumn;
        if constexpr (Flat) {
            // A flat edge keeps the whole row out when it keeps both outer sample lines out.
            if (flatE[0] < 0 && flatE[3] < 0)
                empty = true;
        }
        if (!empty) {
            const Quad right =
                min(div(right0Crossing, right0Divisor), div(right1Crossing, right1Divisor));
            const Quad left =
                max(div(left0Crossing, left0Divisor), div(left1Crossing, left1Divisor));
            // 0 - x rather than a flip of the sign, so that a first column 0 is +0 as before.
            const double first = 0.0 - loose[2], last = loose[0];
            const Quad lo = ceilOf(min(max(left, splat(first)), splat(last + 1)));
            Quad hi = floorOf(max(min(right, splat(last)), splat(first - 1)));
            if constexpr (Flat) {
                double his[4];
                storeQuad(hi, his);
                for (std::size_t k = 0; k < 4; ++k)
                    if (flatE[k] < 0)
                        his[k] = first - 1;
                hi = loadQuad(his);
            }
            const auto loColumns = demoted(d4i, lo), hiColumns = demoted(d4i, hi);
            const auto [start, innerFirst, innerLast, end, startEnd] =
                runEnds(d4i, loColumns, hiColumns);
            if (start <= end) {
                addToRun(*drawnRow, startEnd);
                addToRun(*usedRow, startEnd);
                auto z = demoted(D4F(), add(rowZ, mul(columnStepZ, splat(first))));
                for (int column = firstColumn; column < start; ++column)
                    z = hn::Add(z, span.zStep);
                const auto startLanes = hn::Set(d4i, start);
                const auto startLessLo = hn::Sub(startLanes, loColumns);
                const auto hiLessStart = hn::Sub(hiColumns, startLanes);
                const auto one = hn::Set(d4i, 1);
                const auto fromLo = spread(DI(), startLessLo, hn::Add(startLessLo, one));
                const auto toHi = spread(DI(), hiLessStart, hn::Sub(hiLessStart, one));
                // The vectors wholly inside: from the first that starts at or after innerFirst
                // to the last that ends at or before innerLast, an even number of them (one left
                // over is tested as the vectors after them are).
                const int count = end - start + 1;
                const bool thin = innerFirst > innerLast;
                int head = 0, tail = 0;
                if (!thin) {
                    head = int(unsigned(innerFirst - start + PixelsPerVector - 1) /
                               unsigned(PixelsPerVector));
                    tail = std::max(
                        head, int(unsigned(innerLast - start + 1) / unsigned(PixelsPerVector)));
                    tail = head + ((tail - head) & ~1);
                }
                drawRowPixels<Opaque>(span, fromLo, toHi, count, head, tail, thin, z,
                                      depthRow + std::size_t(start) * 4, toColor);
            }
        }
        right0Crossing = add(right0Crossing, right0Step);
        right1Crossing = add(right1Crossing, right1Step);
        left0Crossing = add(left0Crossing, left0Step);
        left1Crossing = add(left1Crossing, left1Step);
        outer = add(outer, lineStep);
        ++drawnRow;
        ++usedRow;
        depthRow += rowSamples;
        rowZ = add(rowZ, rowStepZ);
        if constexpr (Flat)
            for (qint64 &value : flatE)
                value += flatStep;
    }
}

void drawTriangleVector(const Triangle &t, const Band &band, int firstRow, int lastRow)
{
    const bool opaque = (t.argb >> 24) == 0xFF, flat = t.flat >= 0;
    if (opaque && !flat)
        drawTriangleRows<true, false>(t, band, firstRow, lastRow);
    else if (opaque)
        drawTriangleRows<true, true>(t, band, firstRow, lastRow);
    else if (!flat)
        drawTriangleRows<false, false>(t, band, firstRow, lastRow);
    else
        drawTriangleRows<false, true>(t, band, firstRow, lastRow);
}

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

// Fills [from, to) with `pixel`: a frame resolved into the window writes whole rows, most of them
// background.
HWY_INLINE void fillPixels(quint32 *from, quint32 *to, quint32 pixel)
{
    const DU du;
    const auto fill = hn::Set(du, pixel);
    for (; to - from >= std::ptrdiff_t(hn::MaxLanes(du)); from += hn::MaxLanes(du))
        hn::StoreU(fill, du, from);
    for (; from < to; ++from)
        *from = pixel;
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
    // Outside `used` the band holds the background, so those pixels are filled without reading
    // it.
    const Run inside = used & columns;
    clearOutside(samples, depths, used, inside, background);
    if (columns.isEmpty())
        return;
    const quint32 backgroundPixel = background | 0xFF000000u;
    quint32 *const end = pixels + (columns.last - columns.first + 1);
    if (inside.isEmpty()) {
        fillPixels(pixels, end, backgroundPixel);
        return;
    }
    fillPixels(pixels, pixels + (inside.first - columns.first), backgroundPixel);
    fillPixels(pixels + (inside.last + 1 - columns.first), end, backgroundPixel);
    resolveAndClear(samples, depths, pixels + (inside.first - columns.first), inside.first,
                    inside.last + 1, background);
}

#endif

} // namespace HWY_NAMESPACE
} // namespace Raster
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Raster {

namespace {

// The targets this build holds, best first, each with its functions (nullptr where a target is
// not compiled here). The choice is ours rather than HWY_DYNAMIC_DISPATCH's: that needs
// Highway's run-time library, whose start-up code valgrind cannot run, and the benchmarks count
// instructions under callgrind.
struct CompiledTarget
{
    qint64 target;
    DrawTriangleFunction draw;
    ResolveRowFunction resolve;
};
#define TINTALO_TARGET(NAME)                                                                       \
    CompiledTarget                                                                                 \
    {                                                                                              \
        HWY_##NAME, HWY_CHOOSE_##NAME(drawTriangleVector), HWY_CHOOSE_##NAME(resolveRowVector)     \
    }
const CompiledTarget Compiled[] = {
    TINTALO_TARGET(AVX2),
    TINTALO_TARGET(SSE4),
    TINTALO_TARGET(SSSE3),
#if !HWY_ARCH_ARM_V7 // see HWY_HAVE_FLOAT64 above
    TINTALO_TARGET(NEON),
#endif
};
#undef TINTALO_TARGET

} // namespace

std::vector<qint64> vectorTargets()
{
    std::vector<qint64> targets;
    for (const CompiledTarget &compiled : Compiled)
        if (compiled.draw && processorRuns(compiled.target))
            targets.insert(targets.begin(), compiled.target);
    return targets;
}

const char *vectorTargetName(qint64 target)
{
    return hwy::TargetName(target);
}

void vectorPath(qint64 target, DrawTriangleFunction &draw, ResolveRowFunction &resolve)
{
    for (const CompiledTarget &compiled : Compiled)
        if (compiled.target == target && compiled.draw) {
            draw = compiled.draw;
            resolve = compiled.resolve;
        }
}

} // namespace Raster
#endif
