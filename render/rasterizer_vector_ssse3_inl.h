// The row set-up's stand-ins on SSSE3 (Core 2, early Atom) for what SSE4.1 does in one
// instruction and Highway emulates at length there: the floor and the ceiling of doubles
// (roundpd), and the minimum and the maximum of 32-bit lanes (pminsd and pmaxsd, a comparison and
// a three-instruction blend). For the values given here they give what those would.

// Highway's per-target include guard, as in rasterizer_vector_inl.h.
#if defined(TINTALO_RASTERIZER_VECTOR_SSSE3_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef TINTALO_RASTERIZER_VECTOR_SSSE3_INL_H
#undef TINTALO_RASTERIZER_VECTOR_SSSE3_INL_H
#else
#define TINTALO_RASTERIZER_VECTOR_SSSE3_INL_H
#endif

#include <hwy/highway.h>

#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace Raster {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SSSE3

// Floors and ceilings of columns, far within int's range: the truncating conversion, moved on by
// one where it went the wrong way, rather than Highway's Floor and Ceil (some forty instructions
// a vector). The loose columns' floor stays a double: `v` is a sum with 1e-6, never -0, so a floor
// of 0 is +0 as from Floor.
HWY_INLINE hn::Vec128<double> floorColumns(hn::Vec128<double> v)
{
    const __m128d whole = _mm_cvtepi32_pd(_mm_cvttpd_epi32(v.raw));
    return hn::Vec128<double>{
        _mm_sub_pd(whole, _mm_and_pd(_mm_cmplt_pd(v.raw, whole), _mm_set1_pd(1.0)))};
}
// The spans' four, in `low` and `high`, rounded up (or down) as they are converted.
template <bool Up>
HWY_INLINE hn::Vec128<int32_t> roundedColumns(hn::Vec128<double> low, hn::Vec128<double> high)
{
    const __m128i lowWhole = _mm_cvttpd_epi32(low.raw), highWhole = _mm_cvttpd_epi32(high.raw);
    const auto wrongWay = [](__m128d v, __m128i whole) HWY_ATTR {
        return Up ? _mm_cmpgt_pd(v, _mm_cvtepi32_pd(whole))
                  : _mm_cmplt_pd(v, _mm_cvtepi32_pd(whole));
    };
    // The two masks' lanes (-1 where truncation went the wrong way) as four.
    const __m128i fix = _mm_castps_si128(
        _mm_shuffle_ps(_mm_castpd_ps(wrongWay(low.raw, lowWhole)),
                       _mm_castpd_ps(wrongWay(high.raw, highWhole)), _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i whole = _mm_unpacklo_epi64(lowWhole, highWhole);
    return hn::Vec128<int32_t>{Up ? _mm_sub_epi32(whole, fix) : _mm_add_epi32(whole, fix)};
}

// runEnds() by three minima lane by lane rather than eight minima and maxima: those of lo, -lo,
// hi and -hi (exact negations), the start, -innerFirst, innerLast and -end, written to `ends`.
// Returns the start and the end side by side.
HWY_INLINE hn::Vec64<int32_t> runEndsOf(hn::Vec128<int32_t> lo, hn::Vec128<int32_t> hi,
                                        int32_t *ends)
{
    const hn::Full128<int32_t> d;
    const hn::Full128<uint64_t> d64;
    // (min(lo0, lo2), min(-lo0, -lo2), min(lo1, lo3), min(-lo1, -lo3)) and hi's, then their halves
    const auto negatedLo = hn::Neg(lo), negatedHi = hn::Neg(hi);
    const auto loPairs = hn::BitCast(
        d64, hn::Min(hn::InterleaveLower(d, lo, negatedLo), hn::InterleaveUpper(d, lo, negatedLo)));
    const auto hiPairs = hn::BitCast(
        d64, hn::Min(hn::InterleaveLower(d, hi, negatedHi), hn::InterleaveUpper(d, hi, negatedHi)));
    const auto least = hn::Min(hn::BitCast(d, hn::InterleaveLower(d64, loPairs, hiPairs)),
                               hn::BitCast(d, hn::InterleaveUpper(d64, loPairs, hiPairs)));
    hn::StoreU(least, d, ends);
    const __m128i end = _mm_shuffle_epi32(hn::Neg(least).raw, _MM_SHUFFLE(3, 3, 3, 3));
    return hn::Vec64<int32_t>{_mm_unpacklo_epi32(least.raw, end)};
}

// A run (first, last) widened to take in `startEnd`: one comparison, turned round for the first,
// says in each lane whether the old one stays, and exclusive ors pick without a blend.
HWY_INLINE hn::Vec64<int32_t> widenedRun(hn::Vec64<int32_t> run, hn::Vec64<int32_t> startEnd)
{
    const __m128i keepOld =
        _mm_xor_si128(_mm_cmpgt_epi32(run.raw, startEnd.raw), _mm_set_epi32(0, 0, 0, -1));
    const __m128i changed = _mm_and_si128(_mm_xor_si128(run.raw, startEnd.raw), keepOld);
    return hn::Vec64<int32_t>{_mm_xor_si128(startEnd.raw, changed)};
}

#endif

} // namespace HWY_NAMESPACE
} // namespace Raster
HWY_AFTER_NAMESPACE();

#endif
