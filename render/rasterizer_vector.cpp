// The vector path: one source, compiled by Highway for SSSE3, SSE4 and AVX2 on x86-64 and for
// NEON on ARM, the target chosen at run time. Here, a band's set-up and each row's sample spans,
// the four slots or samples side by side, and the table of targets; a row's pixels are drawn in
// rasterizer_vector_inl.h, the band resolved in rasterizer_vector_resolve.cpp.
//
// Every value that decides a sample is computed by the same operations, in the same order, as
// on the portable path, so every target gives the same pixels: no fused multiply-add (the path
// is built with contraction off), and the depths move on a pixel at a time by the same float
// sums. 32-bit ARM's NEON has no double lanes: there walkRows() sets the rows up.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "rasterizer_vector.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "processor.h"
#include "rasterizer_vector_inl.h"

HWY_BEFORE_NAMESPACE();
namespace Raster {
namespace HWY_NAMESPACE {

#if TINTALO_VECTOR_TARGET && !HWY_HAVE_FLOAT64

template <bool Opaque>
HWY_NOINLINE void drawTriangleRows(const Triangle &t, const Band &band, int firstRow, int lastRow)
{
    const Span span = spanOf(t);
    const float zStep = hn::GetLane(span.zStep);
    const std::ptrdiff_t toColor = colorOffset(band);
    walkRows(t, band, firstRow, lastRow,
             [&](const RowSetup &, RowRun run, const std::array<int32_t, 4> &lo,
                 const std::array<int32_t, 4> &hi, const std::array<float, 4> &z) HWY_ATTR {
                 const auto draw =
                     normalSums(zStep, z) ? drawRun<Opaque, true> : drawRun<Opaque, false>;
                 draw(span, hn::LoadU(D4I(), lo.data()), hn::LoadU(D4I(), hi.data()), run.start,
                      run.innerFirst, run.innerLast, run.end, hn::LoadU(D4F(), z.data()),
                      band.depth + std::size_t(run.row - band.top) * band.width * 4, toColor);
             });
}

void drawTriangleVector(const Triangle &t, const Band &band, int firstRow, int lastRow)
{
    ((t.argb >> 24) == 0xFF ? drawTriangleRows<true> : drawTriangleRows<false>)(t, band, firstRow,
                                                                                lastRow);
}

#elif TINTALO_VECTOR_TARGET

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
// The four as floats (D4F).
template <class D4> HWY_INLINE hn::Vec<D4> demoted(D4 d, const Quad &q)
{
    if constexpr (QuadParts == 1) {
        return hn::DemoteTo(d, q.part[0]);
    } else {
        const hn::Half<D4> half;
        return hn::Combine(d, hn::DemoteTo(half, q.part[1]), hn::DemoteTo(half, q.part[0]));
    }
}

// Floors and ceilings of columns: the loose columns' as doubles, the spans' (ceilings where `Up`)
// as whole numbers, converted without DemoteTo()'s clamp (columns lie far within int's range);
// NEON rounds as it converts. SSSE3 has no roundpd (Highway's Floor and Ceil there take some
// forty instructions): it truncates, then moves on by one where that went the wrong way.
HWY_INLINE VD floorColumns(VD v)
{
#if HWY_TARGET == HWY_SSSE3
    // `v` is a sum with 1e-6, never -0, so a floor of 0 is +0 as from Floor.
    const __m128d whole = _mm_cvtepi32_pd(_mm_cvttpd_epi32(v.raw));
    return VD{_mm_sub_pd(whole, _mm_and_pd(_mm_cmplt_pd(v.raw, whole), _mm_set1_pd(1.0)))};
#else
    return hn::Floor(v);
#endif
}
template <bool Up> HWY_INLINE hn::Vec<D4I> columnsOf(const Quad &q)
{
#if HWY_TARGET == HWY_SSSE3
    const __m128i lowWhole = _mm_cvttpd_epi32(q.part[0].raw);
    const __m128i highWhole = _mm_cvttpd_epi32(q.part[1].raw);
    const auto wrongWay = [](__m128d v, __m128i whole) HWY_ATTR {
        return Up ? _mm_cmpgt_pd(v, _mm_cvtepi32_pd(whole))
                  : _mm_cmplt_pd(v, _mm_cvtepi32_pd(whole));
    };
    // The two masks' lanes (-1 where truncation went the wrong way) as four.
    const __m128i fix = _mm_castps_si128(
        _mm_shuffle_ps(_mm_castpd_ps(wrongWay(q.part[0].raw, lowWhole)),
                       _mm_castpd_ps(wrongWay(q.part[1].raw, highWhole)), _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i whole = _mm_unpacklo_epi64(lowWhole, highWhole);
    return hn::Vec<D4I>{Up ? _mm_sub_epi32(whole, fix) : _mm_add_epi32(whole, fix)};
#elif HWY_TARGET == HWY_NEON
    const auto half = [](VD v) HWY_ATTR {
        return vqmovn_s64(Up ? vcvtpq_s64_f64(v.raw) : vcvtmq_s64_f64(v.raw));
    };
    return hn::Vec<D4I>(vcombine_s32(half(q.part[0]), half(q.part[1])));
#else
    const auto whole = [](VD v) HWY_ATTR { return Up ? hn::Ceil(v) : hn::Floor(v); };
#if HWY_TARGET == HWY_AVX2
    return hn::Vec<D4I>{_mm256_cvttpd_epi32(whole(q.part[0]).raw)};
#else
    using Half = hn::Vec64<int32_t>;
    return hn::Combine(D4I(), Half{_mm_cvttpd_epi32(whole(q.part[1]).raw)},
                       Half{_mm_cvttpd_epi32(whole(q.part[0]).raw)});
#endif
#endif
}

// A row's loose columns from the slots' bounds (the left ones negated) within `box`, both laid
// out as the result: the last in the lower half, the first negated in the upper.
HWY_INLINE VD looseColumnsOf(const Quad &outer, VD box)
{
    const VD &a = outer.part[0], &b = outer.part[QuadParts - 1];
    const VD least = QuadParts == 1
                         ? hn::Min(a, hn::Reverse2(DD(), a))
                         : hn::Min(hn::ConcatEven(DD(), b, a), hn::ConcatOdd(DD(), b, a));
    return floorColumns(hn::Add(hn::Min(least, box), hn::Set(DD(), 1e-6)));
}
// The first loose column, the one before it, the last and the one after it, in every slot.
struct LooseBounds
{
    HWY_INLINE LooseBounds() {} // written out, as Quad's
    Quad first, beforeFirst, last, afterLast;
};
HWY_INLINE LooseBounds looseBoundsOf(VD loose, double negatedFirst)
{
    LooseBounds b;
    if constexpr (QuadParts == 1) {
        // 0 - x rather than a flip of the sign, so that a first column 0 is +0 as before.
        b.first.part[0] = hn::Sub(hn::Zero(DD()), hn::ConcatUpperUpper(DD(), loose, loose));
        b.last.part[0] = hn::ConcatLowerLower(DD(), loose, loose);
        b.beforeFirst = sub(b.first, splat(1.0));
        b.afterLast = add(b.last, splat(1.0));
    } else {
        const double first = 0.0 - negatedFirst, last = hn::GetLane(loose);
        b.first = splat(first);
        b.beforeFirst = splat(first - 1);
        b.last = splat(last);
        b.afterLast = splat(last + 1);
    }
    return b;
}

// A row's run from its sample spans: the least and the most of `lo` and of `hi` (RowRun's start,
// innerFirst, innerLast and end), and the start and the end side by side.
using D2I = hn::FixedTag<int32_t, 2>;
struct RunEnds
{
    int start, innerFirst, innerLast, end;
    hn::Vec<D2I> startEnd;
};
template <class D4> HWY_INLINE RunEnds runEnds(D4 d, hn::Vec<D4> lo, hn::Vec<D4> hi)
{
#if HWY_TARGET == HWY_NEON
    // 64-bit ARM's minimum and maximum across the lanes.
    (void)d;
    const int start = vminvq_s32(lo.raw), end = vmaxvq_s32(hi.raw);
    return {start, vmaxvq_s32(lo.raw), vminvq_s32(hi.raw), end,
            hn::Vec<D2I>(vset_lane_s32(end, vdup_n_s32(start), 1))};
#elif HWY_TARGET == HWY_SSSE3
    // Three minima lane by lane rather than eight minima and maxima (pminsd and pmaxsd being a
    // comparison and a blend of three here): those of lo, -lo, hi and -hi (exact negations).
    const hn::Repartition<uint64_t, D4> d64;
    // (min(v0, v2), min(-v0, -v2), min(v1, v3), min(-v1, -v3)) of each, then of their halves.
    const auto pairs = [&](hn::Vec<D4> v) HWY_ATTR {
        const auto negated = hn::Neg(v);
        return hn::BitCast(
            d64, hn::Min(hn::InterleaveLower(d, v, negated), hn::InterleaveUpper(d, v, negated)));
    };
    const auto loPairs = pairs(lo), hiPairs = pairs(hi);
    const auto least = hn::Min(hn::BitCast(d, hn::InterleaveLower(d64, loPairs, hiPairs)),
                               hn::BitCast(d, hn::InterleaveUpper(d64, loPairs, hiPairs)));
    alignas(16) int32_t ends[4]; // start, -innerFirst, innerLast, -end
    hn::StoreU(least, d, ends);
    const __m128i end = _mm_shuffle_epi32(hn::Neg(least).raw, _MM_SHUFFLE(3, 3, 3, 3));
    return {ends[0], -ends[1], ends[2], -ends[3], hn::Vec<D2I>{_mm_unpacklo_epi32(least.raw, end)}};
#else
    const auto least = [](auto v) HWY_ATTR {
        v = hn::Min(v, hn::Shuffle2301(v));
        return hn::Min(v, hn::Shuffle1032(v));
    };
    const auto most = [](auto v) HWY_ATTR {
        v = hn::Max(v, hn::Shuffle2301(v));
        return hn::Max(v, hn::Shuffle1032(v));
    };
    hn::Vec<D4> leastLo, mostLo, leastHi, mostHi; // each its value in every lane
    if constexpr (hn::MaxLanes(DI()) == 8 && sizeof(hn::TFromD<D4>) == 4) {
        // Both in one vector, lo in the lower block.
        const auto both = hn::Combine(DI(), hi, lo);
        const auto leastBoth = least(both), mostBoth = most(both);
        leastLo = hn::LowerHalf(d, leastBoth);
        mostLo = hn::LowerHalf(d, mostBoth);
        leastHi = hn::UpperHalf(d, leastBoth);
        mostHi = hn::UpperHalf(d, mostBoth);
    } else {
        leastLo = least(lo);
        mostLo = most(lo);
        leastHi = least(hi);
        mostHi = most(hi);
    }
    return {hn::GetLane(leastLo), hn::GetLane(mostLo), hn::GetLane(leastHi), hn::GetLane(mostHi),
            hn::LowerHalf(D2I(), hn::OddEven(mostHi, leastLo))};
#endif
}

// Adds the columns of `startEnd` (first, last) to `run`.
HWY_INLINE void addToRun(Run &run, hn::Vec<D2I> startEnd)
{
    static_assert(sizeof(Run) == 2 * sizeof(int32_t) && offsetof(Run, last) == sizeof(int32_t));
    auto *words = reinterpret_cast<int32_t *>(&run);
    const auto old = hn::LoadU(D2I(), words);
#if HWY_TARGET == HWY_SSSE3
    // One comparison, turned round for the first, says in each lane whether the old one stays;
    // exclusive ors pick without a blend.
    const __m128i keepOld =
        _mm_xor_si128(_mm_cmpgt_epi32(old.raw, startEnd.raw), _mm_set_epi32(0, 0, 0, -1));
    const __m128i changed = _mm_and_si128(_mm_xor_si128(old.raw, startEnd.raw), keepOld);
    hn::StoreU(hn::Vec<D2I>{_mm_xor_si128(startEnd.raw, changed)}, D2I(), words);
#else
    hn::StoreU(hn::OddEven(hn::Max(old, startEnd), hn::Min(old, startEnd)), D2I(), words);
#endif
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

// Which slots a triangle's edges take: three sloped edges leave one stand-in, in slot 3 or in
// slot 1; a flat edge and two sloped ones leave two, in slots 1 and 3. A stand-in's quotients
// are infinite and change no minimum or maximum, so the rows leave them out.
enum Shape { TwoOnRight, TwoOnLeft, FlatEdge };

// The band's rows of a triangle, with the set-up in vector registers too: the same operations on
// the same values as setUpRows(), looseColumns() and sampleSpans().
template <bool Opaque, Shape Slots>
HWY_NOINLINE void drawTriangleRows(const Triangle &t, const Band &band, int firstRow, int lastRow)
{
    constexpr bool Flat = Slots == FlatEdge;
    Quad right0Crossing = crossingAt(t, 0, firstRow), right1Crossing = crossingAt(t, 1, firstRow);
    Quad left0Crossing = crossingAt(t, 2, firstRow), left1Crossing = crossingAt(t, 3, firstRow);
    // Read once: the band's memory written below might, for all the compiler knows, be `t`.
    const Quad right0Step = splat(t.crossingStep[0]), right1Step = splat(t.crossingStep[1]);
    const Quad left0Step = splat(t.crossingStep[2]), left1Step = splat(t.crossingStep[3]);
    const std::array<double, 4> divisors = t.crossingDivisor;
    const Quad right0Divisor = splat(divisors[0]), right1Divisor = splat(divisors[1]);
    const Quad left0Divisor = splat(divisors[2]), left1Divisor = splat(divisors[3]);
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
    const VD box = hn::ConcatLowerLower(DD(), hn::Set(DD(), -double(t.boxFirstColumn)),
                                        hn::Set(DD(), double(t.boxLastColumn)));
    std::array<qint64, 4> flatE{}; // without a flat edge, the rows need no test of it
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
    // The band's rows, moved on row by row (read once, for the same reason as `t`'s values).
    Run *drawnRow = band.drawn + firstRow;
    Run *usedRow = band.used + (firstRow - band.top);
    const std::size_t rowSamples = band.width * 4;
    float *depthRow = band.depth + std::size_t(firstRow - band.top) * rowSamples;
    const std::ptrdiff_t toColor = colorOffset(band);

    const Span span = spanOf(t);
    const D4I d4i;
    for (int row = firstRow; row <= lastRow; ++row) {
        const VD looseColumns = looseColumnsOf(outer, box);
        const double negatedFirst = hn::GetLane(hn::UpperHalf(hn::Half<DD>(), looseColumns));
        const int firstColumn = -int(negatedFirst);
        const int lastColumn = int(hn::GetLane(looseColumns));
        bool empty = firstColumn > lastColumn;
        if constexpr (Flat) {
            // A flat edge keeps the whole row out when it keeps both outer sample lines out.
            if (flatE[0] < 0 && flatE[3] < 0)
                empty = true;
        }
        if (!empty) {
            Quad right = div(right0Crossing, right0Divisor);
            if constexpr (Slots == TwoOnRight)
                right = min(right, div(right1Crossing, right1Divisor));
            Quad left = div(left0Crossing, left0Divisor);
            if constexpr (Slots == TwoOnLeft)
                left = max(left, div(left1Crossing, left1Divisor));
#if HWY_TARGET == HWY_NEON
            // Clamped after rounding, as whole numbers: ceiling and floor keep them and order.
            const Quad first = splat(double(firstColumn));
            const auto clamp = [d4i](hn::Vec<D4I> v, int from, int to) HWY_ATTR {
                return hn::Min(hn::Max(v, hn::Set(d4i, from)), hn::Set(d4i, to));
            };
            const auto loColumns = clamp(columnsOf<true>(left), firstColumn, lastColumn + 1);
            auto hiColumns = clamp(columnsOf<false>(right), firstColumn - 1, lastColumn);
#else
            const LooseBounds loose = looseBoundsOf(looseColumns, negatedFirst);
            const Quad &first = loose.first;
            const auto loColumns = columnsOf<true>(min(max(left, loose.first), loose.afterLast));
            auto hiColumns = columnsOf<false>(max(min(right, loose.last), loose.beforeFirst));
#endif
            if constexpr (Flat) {
                int32_t his[4];
                hn::StoreU(hiColumns, d4i, his);
                for (std::size_t k = 0; k < 4; ++k)
                    if (flatE[k] < 0)
                        his[k] = firstColumn - 1;
                hiColumns = hn::LoadU(d4i, his);
            }
            const auto [start, innerFirst, innerLast, end, startEnd] =
                runEnds(d4i, loColumns, hiColumns);
            if (start <= end) {
                addToRun(*drawnRow, startEnd);
                addToRun(*usedRow, startEnd);
                auto z = demoted(D4F(), add(rowZ, mul(columnStepZ, first)));
                for (int column = firstColumn; column < start; ++column)
                    z = hn::Add(z, span.zStep);
                drawRun<Opaque>(span, loColumns, hiColumns, start, innerFirst, innerLast, end, z,
                                depthRow, toColor);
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
    using Rows = void (*)(const Triangle &, const Band &, int, int);
    static constexpr Rows Opaque[] = {drawTriangleRows<true, TwoOnRight>,
                                      drawTriangleRows<true, TwoOnLeft>,
                                      drawTriangleRows<true, FlatEdge>};
    static constexpr Rows Translucent[] = {drawTriangleRows<false, TwoOnRight>,
                                           drawTriangleRows<false, TwoOnLeft>,
                                           drawTriangleRows<false, FlatEdge>};
    const Shape shape = t.flat >= 0 ? FlatEdge : t.slotEdge[1] >= 0 ? TwoOnRight : TwoOnLeft;
    ((t.argb >> 24) == 0xFF ? Opaque : Translucent)[shape](t, band, firstRow, lastRow);
}

#endif

} // namespace HWY_NAMESPACE
} // namespace Raster
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Raster {

namespace {

// The targets this build holds, best first, with their functions (nullptr where a target is not
// compiled here): our choice rather than HWY_DYNAMIC_DISPATCH's, which needs Highway's run-time
// library, whose start-up code valgrind cannot run (the benchmarks count under callgrind).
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
    TINTALO_TARGET(NEON),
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
