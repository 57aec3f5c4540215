// Texel effects: recolour the texels of one span piece in place, four words
// per vector step, every byte (the top one included) on its own.
#include <emmintrin.h>

#include "polygons/textured.h"

namespace olvane {
namespace {

// Per byte of two words: fn(byte of a, byte of b), clamped to 0 … 255.
template <class Fn>
constexpr uint32_t bytewise(uint32_t a, uint32_t b, Fn fn) {
    uint32_t r = 0;
    for (int s = 0; s < 32; s += 8) {
        int64_t v = fn(int64_t(a >> s & 255), int64_t(b >> s & 255));
        r |= uint32_t(v < 0 ? 0 : v > 255 ? 255 : v) << s;
    }
    return r;
}

inline __m128i mul_bytes(__m128i a, __m128i b) {
    const __m128i z = _mm_setzero_si128();
    __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, z), _mm_unpacklo_epi8(b, z)), 8);
    __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, z), _mm_unpackhi_epi8(b, z)), 8);
    return _mm_packus_epi16(lo, hi);
}

// What an effect works with besides the texels: its colour (parameter 1) and
// the rest of its parameters.
struct Params {
    uint32_t colour;
    int32_t level;        // parameter 2
    uint32_t replacement; // parameter 3
};

// An effect is word(t, x, p) with x the colour, or the gouraud line's colour
// for the gouraud effects, and the same rule as vec over four words. `fast`
// says whether vec holds for these parameters.
struct Multiply {
    static constexpr uint32_t word(uint32_t t, uint32_t x, const Params &) {
        return bytewise(t, x, [](int64_t a, int64_t b) { return a * b >> 8; });
    }
    static __m128i vec(__m128i t, __m128i x, const Params &) { return mul_bytes(t, x); }
};
struct AddSat {
    static constexpr uint32_t word(uint32_t t, uint32_t x, const Params &) {
        return bytewise(t, x, [](int64_t a, int64_t b) { return a + b; });
    }
    static __m128i vec(__m128i t, __m128i x, const Params &) { return _mm_adds_epu8(t, x); }
};
struct SubSat {
    static constexpr uint32_t word(uint32_t t, uint32_t x, const Params &) {
        return bytewise(t, x, [](int64_t a, int64_t b) { return a - b; });
    }
    static __m128i vec(__m128i t, __m128i x, const Params &) { return _mm_subs_epu8(t, x); }
};
// Texel weight L against the colour's 256 - L.
struct Mix {
    static bool fast(const Params &p) { return p.level >= 0 && p.level <= 256; }
    static constexpr uint32_t word(uint32_t t, uint32_t x, const Params &p) {
        return bytewise(t, x, [&](int64_t a, int64_t b) { return (a * p.level + b * (256 - int64_t(p.level))) >> 8; });
    }
    // Both weights within 0 … 256: each sum stays below 65536.
    static __m128i vec(__m128i t, __m128i x, const Params &p) {
        const __m128i z = _mm_setzero_si128(), wl = _mm_set1_epi16(int16_t(p.level)),
                      wc = _mm_set1_epi16(int16_t(256 - p.level));
        auto half = [&](__m128i a, __m128i b) {
            return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, wl), _mm_mullo_epi16(b, wc)), 8);
        };
        return _mm_packus_epi16(half(_mm_unpacklo_epi8(t, z), _mm_unpacklo_epi8(x, z)),
                                half(_mm_unpackhi_epi8(t, z), _mm_unpackhi_epi8(x, z)));
    }
};
struct Average {
    static constexpr uint32_t word(uint32_t t, uint32_t x, const Params &) {
        return ((t >> 1) & 0x7F7F7F7F) + ((x >> 1) & 0x7F7F7F7F);
    }
    static __m128i vec(__m128i t, __m128i x, const Params &) {
        const __m128i m = _mm_set1_epi32(0x7F7F7F7F);
        return _mm_add_epi32(_mm_and_si128(_mm_srli_epi32(t, 1), m), _mm_and_si128(_mm_srli_epi32(x, 1), m));
    }
};
struct Replace {
    static constexpr uint32_t word(uint32_t, uint32_t x, const Params &) { return x; }
    static __m128i vec(__m128i, __m128i x, const Params &) { return x; }
};
struct And {
    static constexpr uint32_t word(uint32_t t, uint32_t x, const Params &) { return t & x; }
    static __m128i vec(__m128i t, __m128i x, const Params &) { return _mm_and_si128(t, x); }
};
struct Or {
    static constexpr uint32_t word(uint32_t t, uint32_t x, const Params &) { return t | x; }
    static __m128i vec(__m128i t, __m128i x, const Params &) { return _mm_or_si128(t, x); }
};
// Texels of exactly the colour become parameter 3.
struct Swap {
    static constexpr uint32_t word(uint32_t t, uint32_t x, const Params &p) { return t == x ? p.replacement : t; }
    static __m128i vec(__m128i t, __m128i x, const Params &p) {
        __m128i eq = _mm_cmpeq_epi32(t, x);
        return _mm_or_si128(_mm_and_si128(eq, _mm_set1_epi32(int32_t(p.replacement))), _mm_andnot_si128(eq, t));
    }
};

template <class E>
constexpr bool has_fast_test = requires(const Params &p) { E::fast(p); };

template <class E>
bool vector_holds(const Params &p) {
    if constexpr (has_fast_test<E>) return E::fast(p);
    else return true;
}

inline __m128i load4(const uint32_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
inline void store4(uint32_t *p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); }

// dst[i] = rule(src[i], colour): the effect's source is the texel line.
template <class E>
void colour_effect(const OlvaneTexelEffect &e, int32_t n) {
    const uint32_t *src = e.src ? e.src : textured_state.texel_line;
    uint32_t *dst = e.dst ? e.dst : textured_state.texel_line;
    const Params p{uint32_t(e.param[0]), e.param[1], uint32_t(e.param[2])};
    int32_t i = 0;
    if (vector_holds<E>(p)) {
        const __m128i c = _mm_set1_epi32(int32_t(p.colour));
        for (; i + 4 <= n; i += 4) store4(dst + i, E::vec(load4(src + i), c, p));
    }
    for (; i < n; ++i) dst[i] = E::word(src[i], p.colour, p);
}

// dst[i] = rule(dst[i], src[i]): the source is the gouraud line, one colour
// per texel.
template <class E>
void gouraud_effect(const OlvaneTexelEffect &e, int32_t n) {
    const uint32_t *g = e.src ? e.src : textured_state.gouraud_line;
    uint32_t *dst = e.dst ? e.dst : textured_state.texel_line;
    const Params p{uint32_t(e.param[0]), e.param[1], uint32_t(e.param[2])};
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) store4(dst + i, E::vec(load4(dst + i), load4(g + i), p));
    for (; i < n; ++i) dst[i] = E::word(dst[i], g[i], p);
}

}  // namespace

void init_texel_effects(TexelEffectFn *table) {
    for (int k = 0; k < TEXEL_EFFECT_TYPES; ++k) table[k] = nullptr;
    table[1] = colour_effect<Multiply>;
    table[2] = colour_effect<AddSat>;
    table[3] = colour_effect<SubSat>;
    table[4] = colour_effect<Mix>;
    table[5] = gouraud_effect<Average>;
    table[6] = gouraud_effect<AddSat>;
    table[7] = gouraud_effect<Multiply>;
    table[10] = colour_effect<Replace>;
    table[11] = colour_effect<And>;
    table[12] = colour_effect<Or>;
    table[15] = colour_effect<Swap>;
}

// Stops at the first type 0; types that are no effect are passed over.
void run_texel_effects(const OlvaneSpriteDrawMode &rec, int32_t n) {
    for (const OlvaneTexelEffect &e : rec.effects) {
        if (e.type == 0) return;
        if (e.type < 0 || e.type >= TEXEL_EFFECT_TYPES) continue;
        if (TexelEffectFn fn = textured_state.effects[e.type]) fn(e, n);
    }
}

}  // namespace olvane
