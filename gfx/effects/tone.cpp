// Fade and grey scale: one rule per 32-bit word, the same for every format
// (16- and 24-bit pixels are read back as 0x00RRGGBB words and converted
// again on the way out). Four words at a time where SSE2 allows.
#include <emmintrin.h>

#include "effects/effects.h"

namespace olvane::effects {
namespace {

// Every byte (the top one included) times factor / 256, at most 255.
inline uint32_t fade_word(uint32_t w, uint32_t factor) {
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
        const uint32_t v = ((w >> s & 255) * factor) >> 8;
        out |= (v > 255 ? 255 : v) << s;
    }
    return out;
}

// Eight 16-bit lanes of bytes times factor (≤ 1024), shifted down by 8: the
// product's high and low halves put together.
inline __m128i fade_lanes(__m128i x, __m128i f) {
    const __m128i lo = _mm_mullo_epi16(x, f), hi = _mm_mulhi_epu16(x, f);
    return _mm_or_si128(_mm_slli_epi16(hi, 8), _mm_srli_epi16(lo, 8));
}

void fade_words(uint8_t *p, int32_t n, uint32_t factor) {
    const __m128i f = _mm_set1_epi16(int16_t(factor)), z = _mm_setzero_si128();
    int32_t i = 0;
    for (; i + 4 <= n; i += 4, p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i lo = fade_lanes(_mm_unpacklo_epi8(v, z), f), hi = fade_lanes(_mm_unpackhi_epi8(v, z), f);
        // The lanes stay below 1024: packing saturates them at 255.
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p), _mm_packus_epi16(lo, hi));
    }
    for (; i < n; ++i, p += 4) store32(p, fade_word(load32(p), factor));
}

// g = (green × 723 + red × 225 + blue × 76) >> 10 in all three channels; the
// top byte stays.
inline uint32_t grey_word(uint32_t w) {
    const uint32_t g = ((w >> 8 & 255) * 723 + (w >> 16 & 255) * 225 + (w & 255) * 76) >> 10;
    return (w & 0xFF000000) | g * 0x010101;
}

void grey_words(uint8_t *p, int32_t n) {
    // Lanes of one pixel are blue, green, red, top.
    const __m128i weights = _mm_setr_epi16(76, 723, 225, 0, 76, 723, 225, 0), z = _mm_setzero_si128();
    const __m128i top = _mm_set1_epi32(int32_t(0xFF000000));
    int32_t i = 0;
    for (; i + 4 <= n; i += 4, p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        // blue·76 + green·723 and red·225 per pixel, then their sum.
        __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi8(v, z), weights);
        __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi8(v, z), weights);
        lo = _mm_add_epi32(lo, _mm_srli_epi64(lo, 32));
        hi = _mm_add_epi32(hi, _mm_srli_epi64(hi, 32));
        const __m128i sums = _mm_unpacklo_epi64(_mm_shuffle_epi32(lo, _MM_SHUFFLE(3, 1, 2, 0)),
                                                _mm_shuffle_epi32(hi, _MM_SHUFFLE(3, 1, 2, 0)));
        const __m128i g = _mm_srli_epi32(sums, 10);
        const __m128i grey = _mm_or_si128(_mm_or_si128(g, _mm_slli_epi32(g, 8)), _mm_slli_epi32(g, 16));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p), _mm_or_si128(grey, _mm_and_si128(v, top)));
    }
    for (; i < n; ++i, p += 4) store32(p, grey_word(load32(p)));
}

// level × 0.01 × 256 truncated toward zero, within 0 … 1024 (up to 400 %).
// In integers: level × 256 / 100 is never within rounding of a whole number
// unless it is one.
uint32_t fade_factor(int32_t level) {
    const int64_t f = int64_t(level) * 256 / 100;
    return uint32_t(f < 0 ? 0 : f > 1024 ? 1024 : f);
}

}  // namespace

}  // namespace olvane::effects

using namespace olvane;
using namespace olvane::effects;

QUORB_API(void) Olvane_FillRect_Fade(OlvaneSurfaceDesc *desc, int32_t level) {
    const uint32_t factor = fade_factor(level);
    rewrite_rows(desc, covered(desc), [factor](uint8_t *p, int32_t n, int32_t, int32_t) { fade_words(p, n, factor); });
}

QUORB_API(void) Olvane_FillRect_GreyScale(OlvaneSurfaceDesc *desc) {
    rewrite_rows(desc, covered(desc), [](uint8_t *p, int32_t n, int32_t, int32_t) { grey_words(p, n); });
}
