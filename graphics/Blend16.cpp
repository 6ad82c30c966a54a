// A 16-bit picture faded onto a destination of the same layout (a sprite's
// blend below 255): eight pixels at a time (sixteen with AVX2), each channel
// weighed exactly as mixRgb weighs it after widening to 8 bits.
#include <cstring>

#include "graphics/FastPaths.h"
#include "graphics/Mix.h"
#include "graphics/PixelFormat.h"

#include "graphics/OverLanes.h"
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// The wide path needs GNU C on x86-64: it relies on the target attribute, which lets single
// functions use AVX2 while the rest of the program is built without it, and on the run-time
// processor test. Elsewhere blendRow does the whole job.
#define KESTREL_BLEND16_AVX2 1
#endif

namespace kestrel::graphics {

namespace {

// The single-pixel form of the rule: widen both colours, mix by a, narrow again. The lane code has
// to give the same values, since a row may be split between the two.
template <bool Is565> inline uint16_t blendPixel(uint16_t d, uint16_t s, uint32_t a) {
    if constexpr (Is565) return reduce565(mixRgb(expand565(d), expand565(s), a));
    return reduce555(mixRgb(expand555(d), expand555(s), a));
}

template <bool Is565> void blendRow(const uint16_t* in, uint16_t* out, int32_t n, uint32_t a) {
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i aLanes = _mm_set1_epi16(static_cast<int16_t>(a));
    for (; i + 8 <= n; i += 8) {
        __m128i sr, sg, sb, dr, dg, db;
        channelLanes16<Is565>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), sr, sg, sb);
        channelLanes16<Is565>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i)), dr, dg, db);
        const __m128i packed =
            packLanes16<Is565>(mixLanes16(dr, sr, aLanes), mixLanes16(dg, sg, aLanes), mixLanes16(db, sb, aLanes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
    }
#endif
    // i carries on from the lanes: with n = 19 they take pixels 0 to 15 and this loop 16 to 18.
    // Without SSE2 it takes the whole row.
    for (; i < n; ++i)
        out[i] = blendPixel<Is565>(out[i], in[i], a);
}

#if defined(KESTREL_BLEND16_AVX2)
// Sixteen pixels of in over out, on processors with AVX2.
template <bool Is565>
__attribute__((target("avx2"))) inline __m256i blendSixteen(const uint16_t* in, const uint16_t* out, uint32_t a) {
    const __m256i aLanes = _mm256_set1_epi16(static_cast<int16_t>(a));
    const __m256i twoA = _mm256_set1_epi16(static_cast<int16_t>(a * 2));
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out));
    __m256i result = _mm256_setzero_si256();
    for (int c = 0; c < 3; ++c) {
        // Red starts at bit 11 in 565 and at bit 10 in 555; green at bit 5 and blue at bit 0 in
        // both. Only the green of 565 has six bits.
        const int shift = c == 0 ? (Is565 ? 11 : 10) : c == 1 ? 5 : 0;
        const bool six = Is565 && c == 1;
        const __m256i mask = _mm256_set1_epi16(six ? 63 : 31);
        const __m256i sc = _mm256_and_si256(_mm256_srli_epi16(s, shift), mask);
        const __m256i dc = _mm256_and_si256(_mm256_srli_epi16(d, shift), mask);
        // Repeating the top bits in the low ones stretches the range fully: 31 becomes 248 | 7 =
        // 255 and 0 stays 0.
        const __m256i s8 = six ? _mm256_or_si256(_mm256_slli_epi16(sc, 2), _mm256_srli_epi16(sc, 4))
                               : _mm256_or_si256(_mm256_slli_epi16(sc, 3), _mm256_srli_epi16(sc, 2));
        const __m256i d8 = six ? _mm256_or_si256(_mm256_slli_epi16(dc, 2), _mm256_srli_epi16(dc, 4))
                               : _mm256_or_si256(_mm256_slli_epi16(dc, 3), _mm256_srli_epi16(dc, 2));
        // The 256 keeps the difference positive (1 to 511), so the unsigned multiply below can be
        // used.
        const __m256i x = _mm256_add_epi16(_mm256_sub_epi16(s8, d8), _mm256_set1_epi16(256));
        // x * 128 times a * 2, high half kept, is x * a >> 8. The largest x, 511, gives 65408 and
        // still fits its lane.
        const __m256i weighed = _mm256_mulhi_epu16(_mm256_slli_epi16(x, 7), twoA);
        // The added 256 came through the multiply as exactly a, so it is taken off here. With s8 =
        // 255, d8 = 0 and a = 128: 511 * 128 >> 8 = 255, less 128 leaves 127.
        const __m256i mixed = _mm256_sub_epi16(_mm256_add_epi16(weighed, d8), aLanes);
        result = _mm256_or_si256(result, _mm256_slli_epi16(_mm256_srli_epi16(mixed, six ? 2 : 3), shift));
    }
    return result;
}

// Whole rows sixteen pixels at a time; the last sixteen, which may overlap the
// ones before, are worked from the row as it was and stored last.
template <bool Is565>
__attribute__((target("avx2"))) void blendRowWide(const uint16_t* in, uint16_t* out, int32_t n, uint32_t a) {
    // A shorter row has no full block, and in + n - 16 would point before its start.
    if (n < 16) {
        blendRow<Is565>(in, out, n, a);
        return;
    }
    // Worked before the loop stores anything. With n = 20 it covers pixels 4 to 19, and the loop
    // rewrites 4 to 15; read afterwards, those would be faded twice.
    const __m256i last = blendSixteen<Is565>(in + n - 16, out + n - 16, a);
    for (int32_t i = 0; i + 16 <= n; i += 16)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), blendSixteen<Is565>(in + i, out + i, a));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + n - 16), last);
}

bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

template <bool Is565> void blendRowBest(const uint16_t* in, uint16_t* out, int32_t n, uint32_t a) {
#if defined(KESTREL_BLEND16_AVX2)
    if (hasAvx2()) {
        blendRowWide<Is565>(in, out, n, a);
        return;
    }
#endif
    blendRow<Is565>(in, out, n, a);
}

} // namespace

// Returns false, with nothing drawn, for a plan it does not handle. Source and destination pixels
// are paired one to one from the corners of the two areas; the plan's steps are not consulted, so
// it must be given unscaled plans.
bool drawBlend16(const CopyPlan& plan) {
    const Image& src = *plan.src;
    Image& dst = *plan.dst;
    // An image drawn onto itself is refused because rows already faded could be read again as
    // source.
    if (dst.depth() != 16 || src.format() != dst.format() || plan.ink != kInkBlend || plan.mask != nullptr ||
        &src == &dst)
        return false;
    const bool is565 = dst.format() == kFormat565;
    const auto a = static_cast<uint32_t>(plan.blend);
    const int32_t width = plan.dstArea.right - plan.dstArea.left;
    for (int32_t j = plan.dstArea.top; j < plan.dstArea.bottom; ++j) {
        const auto* in = reinterpret_cast<const uint16_t*>(src.row(plan.sampleArea.top + j - plan.dstArea.top)) +
                         plan.sampleArea.left;
        auto* out = reinterpret_cast<uint16_t*>(dst.row(j)) + plan.dstArea.left;
        if (is565) {
            blendRowBest<true>(in, out, width, a);
        } else {
            blendRowBest<false>(in, out, width, a);
        }
    }
    return true;
}

} // namespace kestrel::graphics
