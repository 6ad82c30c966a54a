#pragma once
// Eight 16-bit pixels at once in 16-bit lanes (SSE2; sixteen with AVX2), with
// the arithmetic of mixRgb to the bit: their channels, their weighing and
// 32-bit colours with alpha over them. Internal to the pixel
// copier; without SSE2 the callers keep their four-lane or scalar code.
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace kestrel::graphics {

inline constexpr bool kHasOverLanes = true;

// d + ((s - d) * a >> 8) per lane, 0 <= d, s, a <= 255: s - d + 256 is 1..511,
// and ((s - d + 256) * a) >> 8, which is (s - d) * a >> 8 plus a, is the high
// half of (s - d + 256) * 128 times 2a, both below 2^16.
inline __m128i mixLanes16(__m128i d, __m128i s, __m128i a) {
    const __m128i x = _mm_add_epi16(_mm_sub_epi16(s, d), _mm_set1_epi16(256));
    const __m128i weighed = _mm_mulhi_epu16(_mm_slli_epi16(x, 7), _mm_slli_epi16(a, 1));
    return _mm_sub_epi16(_mm_add_epi16(weighed, d), a);
}

// Byte `shift / 8` of eight 32-bit colours, as 16-bit lanes.
inline __m128i byteLanes(__m128i low, __m128i high, int shift) {
    const __m128i mask = _mm_set1_epi32(255);
    const __m128i count = _mm_cvtsi32_si128(shift);
    return _mm_packs_epi32(_mm_and_si128(_mm_srl_epi32(low, count), mask),
                           _mm_and_si128(_mm_srl_epi32(high, count), mask));
}

inline __m128i widen5Lanes16(__m128i c) { return _mm_or_si128(_mm_slli_epi16(c, 3), _mm_srli_epi16(c, 2)); }
inline __m128i widen6Lanes16(__m128i c) { return _mm_or_si128(_mm_slli_epi16(c, 2), _mm_srli_epi16(c, 4)); }

// The three channels of eight 16-bit pixels (5-6-5 or 5-5-5), widened to 8 bits.
template <bool Is565> inline void channelLanes16(__m128i v, __m128i& r, __m128i& g, __m128i& b) {
    const __m128i five = _mm_set1_epi16(31);
    r = widen5Lanes16(_mm_and_si128(_mm_srli_epi16(v, Is565 ? 11 : 10), five));
    g = Is565 ? widen6Lanes16(_mm_and_si128(_mm_srli_epi16(v, 5), _mm_set1_epi16(63)))
              : widen5Lanes16(_mm_and_si128(_mm_srli_epi16(v, 5), five));
    b = widen5Lanes16(_mm_and_si128(v, five));
}

// Eight pixels' 8-bit channels reduced to 5-6-5 or 5-5-5.
template <bool To565> inline __m128i packLanes16(__m128i r, __m128i g, __m128i b) {
    if constexpr (To565)
        return _mm_or_si128(
            _mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(r, 3), 11), _mm_slli_epi16(_mm_srli_epi16(g, 2), 5)),
            _mm_srli_epi16(b, 3));
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(r, 3), 10), _mm_slli_epi16(_mm_srli_epi16(g, 3), 5)),
                        _mm_srli_epi16(b, 3));
}

// s[0..7] over out[0..7]: a clear colour keeps the pixel, an opaque one (after
// the blend, when `blended`) replaces it, any other is weighed in by its alpha.
template <bool To565> inline void overEight(const uint32_t* s, uint16_t* out, bool blended, __m128i blend) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4));
    const __m128i a = _mm_packs_epi32(_mm_srli_epi32(low, 24), _mm_srli_epi32(high, 24));
    __m128i sr = byteLanes(low, high, 16), sg = byteLanes(low, high, 8), sb = byteLanes(low, high, 0);
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
    __m128i dr, dg, db;
    channelLanes16<To565>(d, dr, dg, db);
    if (blended) {
        sr = mixLanes16(dr, sr, blend);
        sg = mixLanes16(dg, sg, blend);
        sb = mixLanes16(db, sb, blend);
    }
    const __m128i opaque = _mm_cmpeq_epi16(a, _mm_set1_epi16(255));
    const __m128i clear = _mm_cmpeq_epi16(a, _mm_setzero_si128());
    auto pick = [&](__m128i dc, __m128i sc) {
        const __m128i mixed = mixLanes16(dc, sc, a);
        return _mm_or_si128(_mm_and_si128(opaque, sc), _mm_andnot_si128(opaque, mixed));
    };
    const __m128i r = pick(dr, sr), g = pick(dg, sg), b = pick(db, sb);
    const __m128i packed = packLanes16<To565>(r, g, b);
    const __m128i result = _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, packed));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), result);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define KESTREL_OVER_LANES_AVX2 1

// Whether the processor has AVX2, for the sixteen-lane form below.
inline bool hasAvx2Lanes() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#define KESTREL_AVX2 __attribute__((target("avx2"))) inline

// Byte `Shift / 8` of sixteen 32-bit colours as 16-bit lanes in pixel order
// (packing works within each 128-bit half, which leaves the quarters as
// pixels 0-3, 8-11, 4-7, 12-15 until they are put back in order).
template <int Shift> KESTREL_AVX2 __m256i byteLanes16(__m256i low, __m256i high) {
    const __m256i mask = _mm256_set1_epi32(255);
    const __m256i packed = _mm256_packs_epi32(_mm256_and_si256(_mm256_srli_epi32(low, Shift), mask),
                                              _mm256_and_si256(_mm256_srli_epi32(high, Shift), mask));
    return _mm256_permute4x64_epi64(packed, 0xD8);
}

KESTREL_AVX2 __m256i mixLanes16x2(__m256i d, __m256i s, __m256i a) {
    const __m256i x = _mm256_add_epi16(_mm256_sub_epi16(s, d), _mm256_set1_epi16(256));
    const __m256i weighed = _mm256_mulhi_epu16(_mm256_slli_epi16(x, 7), _mm256_slli_epi16(a, 1));
    return _mm256_sub_epi16(_mm256_add_epi16(weighed, d), a);
}

KESTREL_AVX2 __m256i widen5Lanes16x2(__m256i c) {
    return _mm256_or_si256(_mm256_slli_epi16(c, 3), _mm256_srli_epi16(c, 2));
}
KESTREL_AVX2 __m256i widen6Lanes16x2(__m256i c) {
    return _mm256_or_si256(_mm256_slli_epi16(c, 2), _mm256_srli_epi16(c, 4));
}

KESTREL_AVX2 __m256i pickLanes16x2(__m256i opaque, __m256i dc, __m256i sc, __m256i a) {
    return _mm256_or_si256(_mm256_and_si256(opaque, sc), _mm256_andnot_si256(opaque, mixLanes16x2(dc, sc, a)));
}

// overEight for s[0..15] over out[0..15], on processors with AVX2: the same
// arithmetic in sixteen lanes. Nothing is done when all sixteen are clear.
template <bool To565> KESTREL_AVX2 void overSixteen(const uint32_t* s, uint16_t* out, bool blended, int32_t blend) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 8));
    const __m256i alphas = _mm256_and_si256(_mm256_or_si256(low, high), _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
    if (_mm256_testz_si256(alphas, alphas)) return;
    const __m256i a = byteLanes16<24>(low, high);
    __m256i sr = byteLanes16<16>(low, high), sg = byteLanes16<8>(low, high), sb = byteLanes16<0>(low, high);
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out));
    const __m256i five = _mm256_set1_epi16(31);
    const __m256i dr = widen5Lanes16x2(_mm256_and_si256(_mm256_srli_epi16(d, To565 ? 11 : 10), five));
    const __m256i dg = To565 ? widen6Lanes16x2(_mm256_and_si256(_mm256_srli_epi16(d, 5), _mm256_set1_epi16(63)))
                             : widen5Lanes16x2(_mm256_and_si256(_mm256_srli_epi16(d, 5), five));
    const __m256i db = widen5Lanes16x2(_mm256_and_si256(d, five));
    if (blended) {
        const __m256i weight = _mm256_set1_epi16(static_cast<int16_t>(blend));
        sr = mixLanes16x2(dr, sr, weight);
        sg = mixLanes16x2(dg, sg, weight);
        sb = mixLanes16x2(db, sb, weight);
    }
    const __m256i opaque = _mm256_cmpeq_epi16(a, _mm256_set1_epi16(255));
    const __m256i clear = _mm256_cmpeq_epi16(a, _mm256_setzero_si256());
    const __m256i r = pickLanes16x2(opaque, dr, sr, a);
    const __m256i g = pickLanes16x2(opaque, dg, sg, a);
    const __m256i b = pickLanes16x2(opaque, db, sb, a);
    const __m256i rb = _mm256_or_si256(_mm256_slli_epi16(_mm256_srli_epi16(r, 3), To565 ? 11 : 10),
                                       _mm256_srli_epi16(b, 3));
    const __m256i packed = _mm256_or_si256(rb, _mm256_slli_epi16(_mm256_srli_epi16(g, To565 ? 2 : 3), 5));
    const __m256i result = _mm256_or_si256(_mm256_and_si256(clear, d), _mm256_andnot_si256(clear, packed));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), result);
}
#undef KESTREL_AVX2
#endif

} // namespace kestrel::graphics

#else

namespace kestrel::graphics {
inline constexpr bool kHasOverLanes = false;
} // namespace kestrel::graphics

#endif
