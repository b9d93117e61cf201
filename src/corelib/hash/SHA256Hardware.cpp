// The SHA-256 block transform on the x86 SHA extensions. This is the only file compiled
// with -msha -msse4.1: nothing here may run before SHA256_HasHardwareSupport says yes.
//
// SHA256RNDS2 keeps the working variables as two registers, ABEF and CDGH, and runs two
// rounds per instruction on the low two lanes of its message-plus-constant operand; the
// message schedule of four rounds at a time is SHA256MSG1, an ALIGNR/add and SHA256MSG2.

#include <immintrin.h>

#include <utility>

#include "corelib/hash/SHA256.h"

namespace {

// Four rounds, group g of 16. msg[g % 4] holds the schedule words of this group; while the
// rounds run, the words of later groups are prepared: MSG2 finishes group g + 1 and MSG1
// starts group g + 3 (from the group before this one).
template <int g>
__attribute__((always_inline)) inline void FourRounds(__m128i& abef, __m128i& cdgh, __m128i (&msg)[4]) {
    __m128i wk = _mm_add_epi32(
        msg[g % 4], _mm_load_si128(reinterpret_cast<const __m128i*>(SHA256_roundConstants + 4 * g)));
    cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);
    if constexpr (g >= 3 && g <= 14) {
        const __m128i carried = _mm_alignr_epi8(msg[g % 4], msg[(g + 3) % 4], 4);
        msg[(g + 1) % 4] = _mm_sha256msg2_epu32(_mm_add_epi32(msg[(g + 1) % 4], carried), msg[g % 4]);
    }
    wk = _mm_shuffle_epi32(wk, 0x0e);
    abef = _mm_sha256rnds2_epu32(abef, cdgh, wk);
    if constexpr (g >= 1 && g <= 12) {
        msg[(g + 3) % 4] = _mm_sha256msg1_epu32(msg[(g + 3) % 4], msg[g % 4]);
    }
}

template <int... g>
__attribute__((always_inline)) inline void AllRounds(__m128i& abef, __m128i& cdgh, __m128i (&msg)[4],
                                                     std::integer_sequence<int, g...>) {
    (FourRounds<g>(abef, cdgh, msg), ...);
}

} // namespace

void SHA256_TransformHardware(uint32_t state[8], const byte* blocks, size_t numBlocks) {
    // Big-endian message words: reverse the bytes of each 32-bit lane.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);

    // state[0..3] = A B C D and state[4..7] = E F G H, lane 0 first; the instructions want
    // ABEF and CDGH with A and C in the top lanes.
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xb1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1b);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xf0);

    for (; numBlocks > 0; numBlocks--, blocks += SHA256_BLOCK_SIZE) {
        const __m128i abefBefore = abef;
        const __m128i cdghBefore = cdgh;
        __m128i msg[4];
        for (int i = 0; i < 4; i++) {
            msg[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)),
                                      byteSwap);
        }
        AllRounds(abef, cdgh, msg, std::make_integer_sequence<int, 16>{});
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }

    const __m128i feba = _mm_shuffle_epi32(abef, 0x1b);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xb1);
    dcba = _mm_blend_epi16(feba, dchg, 0xf0);
    hgfe = _mm_alignr_epi8(dchg, feba, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), dcba);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), hgfe);
}
