/*
 * Converts rows of 16-bit pixels to 32-bit ones through interchangeable kernels that differ only
 * in how many pixels they take per step. Each kernel handles whole groups and passes its stopping
 * index to widenTail, which finishes the row with the scalar expanders. wideningFor pairs a unit
 * with its two kernels, and chosen keeps the pair picked for this machine in a function-local
 * static. The two row functions and wideningUnit read that shared choice, while widenRowWith looks
 * up its own pair on each call and leaves the static alone.
 */
#include "graphics/RowWidening.h"

#include <cstring>

#include "graphics/PixelFormat.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kestrel::graphics {

namespace {

// The pixels after the last whole group, one at a time.
template <bool From565> void widenTail(const uint8_t* in, uint8_t* out, int32_t from, int32_t count) {
    for (int32_t i = from; i < count; ++i) {
        uint16_t p;
        // Copied through memcpy because a row may start at an odd address, where a uint16_t
        // pointer could not be dereferenced.
        std::memcpy(&p, in + 2 * i, 2);
        const uint32_t c = From565 ? expand565(p) : expand555(p);
        std::memcpy(out + 4 * i, &c, 4);
    }
}

// Four pixels at a time with the compiler's vector extension.
template <bool From565> void widenGeneric(const uint8_t* in, uint8_t* out, int32_t count) {
    using U16x4 = uint16_t __attribute__((vector_size(8)));
    using U32x4 = uint32_t __attribute__((vector_size(16)));
    int32_t i = 0;
    // The test looks at the end of the group, so no load or store passes the row. With count 11,
    // groups start at 0 and 4, and the tail gets pixels 8 to 10.
    for (; i + 4 <= count; i += 4) {
        U16x4 packed;
        std::memcpy(&packed, in + 2 * i, sizeof packed);
        // Widened to 32-bit lanes first, since red is later shifted up by 16 and would fall out of
        // a 16-bit lane.
        const U32x4 v = __builtin_convertvector(packed, U32x4);
        const U32x4 r = (v >> (From565 ? 11 : 10)) & 31;
        const U32x4 g = From565 ? (v >> 5) & 63 : (v >> 5) & 31;
        const U32x4 b = v & 31;
        // Repeating the top bits below makes full intensity reach 255: 63 gives 252 | 3, and
        // five-bit 31 gives 248 | 7.
        const U32x4 g8 = From565 ? (g << 2) | (g >> 4) : (g << 3) | (g >> 2);
        const U32x4 c = kOpaque | ((r << 3) | (r >> 2)) << 16 | g8 << 8 | ((b << 3) | (b >> 2));
        std::memcpy(out + 4 * i, &c, sizeof c);
    }
    widenTail<From565>(in, out, i, count);
}

#if defined(__x86_64__)
// Each channel of eight pixels in 16-bit lanes: a channel's bits moved to
// the top (or masked in place) and multiplied so that the high half of the
// product is the channel widened, its top bits repeated below it:
//   5 bits c: (c << 11) * 264 >> 16 = (c * 33) >> 2 = (c << 3) | (c >> 2)
//   6 bits c: (c << 5) * 8320 >> 16 = (c * 65) >> 4 = (c << 2) | (c >> 4)
// Then (green << 8 | blue) and (0xFF << 8 | red) are interleaved into pixels.
#define KESTREL_WIDEN_GROUP(V, M, SET1, AND, OR, SLLI, MULHI)                                                          \
    const M five = SET1(264);                                                                                          \
    const M blue = MULHI(SLLI(V, 11), five);                                                                           \
    const M green = From565 ? SLLI(MULHI(AND(V, SET1(0x07E0)), SET1(8320)), 8)                                         \
                            : SLLI(MULHI(SLLI(AND(V, SET1(0x03E0)), 6), five), 8);                                     \
    const M red =                                                                                                      \
        From565 ? MULHI(AND(V, SET1(static_cast<short>(0xF800))), five) : MULHI(SLLI(AND(V, SET1(0x7C00)), 1), five);  \
    const M low = OR(green, blue);                                                                                     \
    const M high = OR(red, SET1(static_cast<short>(0xFF00)));

template <bool From565> void widenSse2(const uint8_t* in, uint8_t* out, int32_t count) {
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i));
        // Declares low and high for the stores below. The high multiply must be unsigned, as
        // 0xF800 would be negative when signed. Pure 5-6-5 red gives 0xF800 * 264 >> 16 = 255, so
        // high is 0xFFFF, low is 0 and the pixel is 0xFFFF0000.
        KESTREL_WIDEN_GROUP(v, __m128i, _mm_set1_epi16, _mm_and_si128, _mm_or_si128, _mm_slli_epi16, _mm_mulhi_epu16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm_unpacklo_epi16(low, high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i + 16), _mm_unpackhi_epi16(low, high));
    }
    widenTail<From565>(in, out, i, count);
}

// The target attribute enables AVX2 for this function alone, so the rest of the file still runs on
// processors without it. Call it only where canWidenWith accepts Avx2.
template <bool From565> __attribute__((target("avx2"))) void widenAvx2(const uint8_t* in, uint8_t* out, int32_t count) {
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 2 * i));
        KESTREL_WIDEN_GROUP(v, __m256i, _mm256_set1_epi16, _mm256_and_si256, _mm256_or_si256, _mm256_slli_epi16,
                            _mm256_mulhi_epu16)
        // The interleaves work within each 128-bit half: pixels 0-3 and 8-11
        // come out of the first, 4-7 and 12-15 out of the second.
        const __m256i first = _mm256_unpacklo_epi16(low, high);
        const __m256i second = _mm256_unpackhi_epi16(low, high);
        // 0x20 joins the lower halves, giving pixels 0-7, and 0x31 below joins the upper halves,
        // giving 8-15.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), _mm256_permute2x128_si256(first, second, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i + 32),
                            _mm256_permute2x128_si256(first, second, 0x31));
    }
    widenTail<From565>(in, out, i, count);
}
#undef KESTREL_WIDEN_GROUP
#endif

using Widen = void (*)(const uint8_t*, uint8_t*, int32_t);

struct Widening {
    WideningUnit unit;
    Widen from565;
    Widen from555;
};

Widening wideningFor(WideningUnit unit) {
    switch (unit) {
#if defined(__x86_64__)
    case WideningUnit::Avx2:
        return {unit, &widenAvx2<true>, &widenAvx2<false>};
    case WideningUnit::Sse2:
        return {unit, &widenSse2<true>, &widenSse2<false>};
#endif
    default:
        // Reports Generic rather than the unit asked for, so the unit field names the kernels
        // really returned.
        return {WideningUnit::Generic, &widenGeneric<true>, &widenGeneric<false>};
    }
}

const Widening& chosen() {
    // Tried from widest to narrowest. Initialisation of a local static runs once even when several
    // threads make the first call.
    static const Widening widening = wideningFor(canWidenWith(WideningUnit::Avx2)   ? WideningUnit::Avx2
                                                 : canWidenWith(WideningUnit::Sse2) ? WideningUnit::Sse2
                                                                                    : WideningUnit::Generic);
    return widening;
}

} // namespace

void widenRow565(const uint8_t* in, uint8_t* out, int32_t count) { chosen().from565(in, out, count); }
void widenRow555(const uint8_t* in, uint8_t* out, int32_t count) { chosen().from555(in, out, count); }

WideningUnit wideningUnit() { return chosen().unit; }

bool canWidenWith(WideningUnit unit) {
    switch (unit) {
    case WideningUnit::Generic:
        return true;
#if defined(__x86_64__)
    case WideningUnit::Sse2:
        return true; // part of x86-64
    case WideningUnit::Avx2:
        return __builtin_cpu_supports("avx2") != 0;
#endif
    // Without x86-64 the Sse2 and Avx2 cases are not compiled, so both land here and are refused.
    default:
        return false;
    }
}

void widenRowWith(WideningUnit unit, bool from565, const uint8_t* in, uint8_t* out, int32_t count) {
    // The unit is not checked against the processor here, so the caller has to ask canWidenWith
    // first.
    const Widening w = wideningFor(unit);
    (from565 ? w.from565 : w.from555)(in, out, count);
}

} // namespace kestrel::graphics
