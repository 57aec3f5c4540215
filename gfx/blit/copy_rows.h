// Row copies within one pixel format, shared by the blits and by the
// stand-in DirectDraw's plain and keyed copies: rows of up to 128 bytes in
// 16-byte steps, rows of up to 256 bytes in 32-byte steps where the
// processor has AVX, longer ones through memmove; keyed rows in 16-byte
// steps that leave out the pixels within a key range.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace olvane::blit {

inline __m128i load(const uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
inline void store(uint8_t *p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); }

// Same format, opaque. Rows of up to 128 bytes are copied with every load
// before the first store, so that a row overlapping itself comes out as
// memmove leaves it; longer rows go to memmove.
inline void copy_row(uint8_t *dp, const uint8_t *sp, size_t n) {
    if (n >= 16) {
        if (n <= 32) {
            __m128i a = load(sp), b = load(sp + n - 16);
            store(dp, a);
            store(dp + n - 16, b);
        } else if (n <= 64) {
            __m128i a = load(sp), b = load(sp + 16), c = load(sp + n - 32), d = load(sp + n - 16);
            store(dp, a);
            store(dp + 16, b);
            store(dp + n - 32, c);
            store(dp + n - 16, d);
        } else if (n <= 128) {
            __m128i a = load(sp), b = load(sp + 16), c = load(sp + 32), d = load(sp + 48);
            __m128i e = load(sp + n - 64), f = load(sp + n - 48), g = load(sp + n - 32), h = load(sp + n - 16);
            store(dp, a);
            store(dp + 16, b);
            store(dp + 32, c);
            store(dp + 48, d);
            store(dp + n - 64, e);
            store(dp + n - 48, f);
            store(dp + n - 32, g);
            store(dp + n - 16, h);
        } else {
            std::memmove(dp, sp, n);
        }
    } else if (n >= 8) {
        __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(sp)),
                b = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(sp + n - 8));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(dp), a);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(dp + n - 8), b);
    } else if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, sp, 4);
        std::memcpy(&b, sp + n - 4, 4);
        std::memcpy(dp, &a, 4);
        std::memcpy(dp + n - 4, &b, 4);
    } else if (n >= 2) {
        uint16_t a, b;
        std::memcpy(&a, sp, 2);
        std::memcpy(&b, sp + n - 2, 2);
        std::memcpy(dp, &a, 2);
        std::memcpy(dp + n - 2, &b, 2);
    } else if (n == 1) {
        *dp = *sp;
    }
}

#if !defined(__EMSCRIPTEN__)
// Rows of 129 to 256 bytes in 32-byte steps where the processor has them,
// every load of a row before its first store, as copy_row does.
[[gnu::target("avx")]] inline void copy_rows_wide(uint8_t *dp, int32_t dpitch, const uint8_t *sp, int32_t spitch,
                                           int32_t n, int32_t h) {
    for (; h > 0; --h, dp += dpitch, sp += spitch) {
        // Four 32-byte steps from the start and four ending at the end.
        const __m256i *v = reinterpret_cast<const __m256i *>(sp), *t = reinterpret_cast<const __m256i *>(sp + n - 128);
        __m256i a = _mm256_loadu_si256(v), b = _mm256_loadu_si256(v + 1), c = _mm256_loadu_si256(v + 2),
                d = _mm256_loadu_si256(v + 3);
        __m256i e = _mm256_loadu_si256(t), f = _mm256_loadu_si256(t + 1), g = _mm256_loadu_si256(t + 2),
                k = _mm256_loadu_si256(t + 3);
        __m256i *o = reinterpret_cast<__m256i *>(dp), *u = reinterpret_cast<__m256i *>(dp + n - 128);
        _mm256_storeu_si256(o, a);
        _mm256_storeu_si256(o + 1, b);
        _mm256_storeu_si256(o + 2, c);
        _mm256_storeu_si256(o + 3, d);
        _mm256_storeu_si256(u, e);
        _mm256_storeu_si256(u + 1, f);
        _mm256_storeu_si256(u + 2, g);
        _mm256_storeu_si256(u + 3, k);
    }
    _mm256_zeroupper();
}

inline bool wide_copies() {
    static const bool avx = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    return avx;
}
#endif


// h rows of n bytes.
inline void copy_rows(uint8_t *dp, int32_t dpitch, const uint8_t *sp, int32_t spitch, int32_t n, int32_t h) {
#if !defined(__EMSCRIPTEN__)  // wasm SIMD is 16 bytes wide
    if (n > 128 && n <= 256 && wide_copies()) return copy_rows_wide(dp, dpitch, sp, spitch, n, h);
#endif
    for (; h > 0; --h, dp += dpitch, sp += spitch) copy_row(dp, sp, size_t(n));
}

// n pixels of Bytes bytes from sp to dp but those whose value v (the pixel
// as stored, little-endian) has low <= v <= high. 16- and 32-bit pixels
// 16 bytes a step: v is within the range when v - low, wrapped, is at most
// high - low; a step whose pixels are all left out stores nothing.
template <int Bytes>
inline void keyed_row(uint8_t *dp, const uint8_t *sp, int32_t n, uint32_t low, uint32_t high) {
    if (low > high) {
        copy_row(dp, sp, size_t(n) * Bytes);
        return;
    }
    if constexpr (Bytes == 2 || Bytes == 4) {
        constexpr uint32_t max = Bytes == 4 ? 0xFFFFFFFFu : 0xFFFFu;
        if (low > max) {
            copy_row(dp, sp, size_t(n) * Bytes);
            return;
        }
        const uint32_t span = (high > max ? max : high) - low;
        constexpr int32_t per = 16 / Bytes;
        if (span == 0) {
            // One key colour: a plain comparison.
            const __m128i k = Bytes == 2 ? _mm_set1_epi16(int16_t(low)) : _mm_set1_epi32(int32_t(low));
            for (; n >= per; n -= per, dp += 16, sp += 16) {
                const __m128i s = load(sp);
                const __m128i keyed = Bytes == 2 ? _mm_cmpeq_epi16(s, k) : _mm_cmpeq_epi32(s, k);
                const int bits = _mm_movemask_epi8(keyed);
                if (bits == 0xFFFF) continue;
                store(dp, bits ? _mm_or_si128(_mm_and_si128(keyed, load(dp)), _mm_andnot_si128(keyed, s)) : s);
            }
        } else if constexpr (Bytes == 2) {
            const __m128i lo = _mm_set1_epi16(int16_t(low)), range = _mm_set1_epi16(int16_t(span));
            for (; n >= per; n -= per, dp += 16, sp += 16) {
                const __m128i s = load(sp);
                const __m128i keyed = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(s, lo), range), _mm_setzero_si128());
                const int bits = _mm_movemask_epi8(keyed);
                if (bits == 0xFFFF) continue;
                store(dp, bits ? _mm_or_si128(_mm_and_si128(keyed, load(dp)), _mm_andnot_si128(keyed, s)) : s);
            }
        } else {
            const __m128i sign = _mm_set1_epi32(int32_t(0x80000000u)), lo = _mm_set1_epi32(int32_t(low));
            const __m128i range = _mm_xor_si128(_mm_set1_epi32(int32_t(span)), sign);
            for (; n >= per; n -= per, dp += 16, sp += 16) {
                const __m128i s = load(sp);
                const __m128i keyed =
                    _mm_andnot_si128(_mm_cmpgt_epi32(_mm_xor_si128(_mm_sub_epi32(s, lo), sign), range), _mm_set1_epi32(-1));
                const int bits = _mm_movemask_epi8(keyed);
                if (bits == 0xFFFF) continue;
                store(dp, bits ? _mm_or_si128(_mm_and_si128(keyed, load(dp)), _mm_andnot_si128(keyed, s)) : s);
            }
        }
    }
    for (; n > 0; --n, dp += Bytes, sp += Bytes) {
        uint32_t v = 0;
        std::memcpy(&v, sp, Bytes);
        if (v >= low && v <= high) continue;
        std::memcpy(dp, sp, Bytes);
    }
}

}  // namespace olvane::blit
