// Runs of pixels on one row under one draw mode: the inner loops of the span
// fillers, the strip writer and the box fill. Templates over a format's
// traits, a mode record, the top-byte rule and the path: the scalar path
// applies the mode's per-channel rule pixel by pixel, the vector path (the
// MMX state's) 16 bytes at a time with the mode's vector rule, the ragged
// ends with the scalar rule. Modes with a wide rule take long runs 64 or
// 32 bytes at a time where the processor has AVX-512BW or AVX2.
#pragma once

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/draw_mode.h"

namespace olvane::span {

// Does the vector path exist for this format (none for 3-byte pixels)?
template <class F>
constexpr bool has_vector_path = F::bytes == 2 || F::bytes == 4;

template <class F, class Op, Top T>
inline void scalar_run(uint8_t *p, int32_t n, uint32_t colour, ModeArgs args) {
    for (; n > 0; --n, p += F::bytes) {
        uint32_t d = Op::reads_dest ? F::load(p) : 0;
        F::store(p, Op::template pixel<F, T>(colour, d, args));
    }
}

// Pixels to take singly before p reaches a 16-byte boundary; none when it
// never can (a row of 16-bit pixels at an odd address runs unaligned).
template <class F>
inline int32_t head_pixels(const uint8_t *p, int32_t n) {
    uintptr_t a = uintptr_t(p);
    if (a % F::bytes) return 0;
    int32_t h = int32_t(((16 - (a & 15)) & 15) / F::bytes);
    return h < n ? h : n;
}

template <class F>
inline __m128i broadcast(uint32_t pixel) {
    if constexpr (F::bytes == 2) return _mm_set1_epi16(int16_t(pixel));
    else return _mm_set1_epi32(int32_t(pixel));
}

inline __m128i load(const uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
inline void store(uint8_t *p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); }

// Vector widths beyond 16 bytes the processor has, with the system's help
// (saving the wider registers): 0, 32 (AVX2) or 64 (AVX-512BW). None on
// wasm, whose SIMD is 16 bytes wide.
inline int wide_bytes() {
#if defined(__EMSCRIPTEN__)
    return 0;
#else
    static const int bytes = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512bw")) return 64;
        return __builtin_cpu_supports("avx2") ? 32 : 0;
    }();
    return bytes;
#endif
}

// Does the mode have a rule on wide vectors for the format?
template <class F, class Op>
constexpr bool has_wide_rule() {
    if constexpr (requires { Op::template has_wide<F>; }) return Op::template has_wide<F>;
    else return false;
}

// Runs shorter than this stay on 16-byte steps: the wide steps' head and
// tail would be most of them.
constexpr int32_t kWideRunBytes = 128;

// n pixels from p, all in one colour, in 16-byte steps at most.
template <class F, class Op, Top T, bool Vector>
[[gnu::always_inline]] inline void narrow_run(uint8_t *p, int32_t n, uint32_t colour, ModeArgs args) {
    if constexpr (Vector && has_vector_path<F>) {
        constexpr int32_t per = 16 / F::bytes;
        int32_t h = head_pixels<F>(p, n);
        scalar_run<F, Op, T>(p, h, colour, args);
        p += h * F::bytes;
        n -= h;
        const __m128i c = broadcast<F>(colour);
        if constexpr (!Op::reads_dest) {
            __m128i v = Op::template vec<F, T>(c, c, args);
            for (; n >= 4 * per; n -= 4 * per, p += 64) {
                store(p, v);
                store(p + 16, v);
                store(p + 32, v);
                store(p + 48, v);
            }
        } else {
            // All four loads before the stores.
            for (; n >= 4 * per; n -= 4 * per, p += 64) {
                __m128i d0 = load(p), d1 = load(p + 16), d2 = load(p + 32), d3 = load(p + 48);
                store(p, Op::template vec<F, T>(c, d0, args));
                store(p + 16, Op::template vec<F, T>(c, d1, args));
                store(p + 32, Op::template vec<F, T>(c, d2, args));
                store(p + 48, Op::template vec<F, T>(c, d3, args));
            }
        }
        for (; n >= per; n -= per, p += 16) store(p, Op::template vec<F, T>(c, load(p), args));
    }
    scalar_run<F, Op, T>(p, n, colour, args);
}

// n pixels from p in steps of Bytes with the mode's wide rule; the pixels up
// to a Bytes boundary and after the last whole step go the 16-byte way.
// Short runs go that way whole.
template <class F, class Op, Top T, int Bytes>
[[gnu::always_inline]] inline void wide_run_body(uint8_t *p, int32_t n, uint32_t colour, ModeArgs args) {
    if (n * F::bytes < kWideRunBytes) return narrow_run<F, Op, T, true>(p, n, colour, args);
    using V = rule::Wide<Bytes>;
    constexpr int32_t per = Bytes / F::bytes;
    const uintptr_t a = uintptr_t(p);
    const int32_t h = a % F::bytes ? 0 : int32_t(((Bytes - (a % Bytes)) % Bytes) / F::bytes);
    if (h) {
        narrow_run<F, Op, T, true>(p, h, colour, args);
        p += h * F::bytes;
        n -= h;
    }
    V c;
    if constexpr (F::bytes == 2) rule::set_lanes(c, uint16_t(colour));
    else rule::set_pairs(c, colour);
    // All four loads before the stores.
    for (; n >= 4 * per; n -= 4 * per, p += 4 * Bytes) {
        V d0, d1, d2, d3;
        std::memcpy(&d0, p, Bytes);
        std::memcpy(&d1, p + Bytes, Bytes);
        std::memcpy(&d2, p + 2 * Bytes, Bytes);
        std::memcpy(&d3, p + 3 * Bytes, Bytes);
        Op::template wide<F, T>(c, d0, args);
        Op::template wide<F, T>(c, d1, args);
        Op::template wide<F, T>(c, d2, args);
        Op::template wide<F, T>(c, d3, args);
        std::memcpy(p, &d0, Bytes);
        std::memcpy(p + Bytes, &d1, Bytes);
        std::memcpy(p + 2 * Bytes, &d2, Bytes);
        std::memcpy(p + 3 * Bytes, &d3, Bytes);
    }
    for (; n >= per; n -= per, p += Bytes) {
        V d;
        std::memcpy(&d, p, Bytes);
        Op::template wide<F, T>(c, d, args);
        std::memcpy(p, &d, Bytes);
    }
    if (n) narrow_run<F, Op, T, true>(p, n, colour, args);
}

// The runs of a list on wide vectors, picked once for the whole list, so
// that the vector constants and the processor check are paid once too. A
// list has size() and at(i, p, n), which gives run i (both inlined here:
// a function of its own would not have the wide vectors).
#if !defined(__EMSCRIPTEN__)
template <class F, class Op, Top T, class Runs>
[[gnu::target("avx2")]] void wide_runs_32(const Runs &runs, uint32_t colour, ModeArgs args) {
    for (int32_t i = 0, count = runs.size(); i < count; ++i) {
        uint8_t *p;
        int32_t n;
        if (runs.at(i, p, n)) wide_run_body<F, Op, T, 32>(p, n, colour, args);
    }
}
template <class F, class Op, Top T, class Runs>
[[gnu::target("avx512bw")]] void wide_runs_64(const Runs &runs, uint32_t colour, ModeArgs args) {
    for (int32_t i = 0, count = runs.size(); i < count; ++i) {
        uint8_t *p;
        int32_t n;
        if (runs.at(i, p, n)) wide_run_body<F, Op, T, 64>(p, n, colour, args);
    }
}
#endif

// Draws a list of runs with the widest vectors the processor and the mode
// have.
template <class F, class Op, Top T, bool Vector, class Runs>
inline void flat_runs(const Runs &runs, uint32_t colour, ModeArgs args) {
#if !defined(__EMSCRIPTEN__)
    if constexpr (Vector && has_wide_rule<F, Op>()) switch (wide_bytes()) {
            case 64: return wide_runs_64<F, Op, T>(runs, colour, args);
            case 32: return wide_runs_32<F, Op, T>(runs, colour, args);
        }
#endif
    for (int32_t i = 0, count = runs.size(); i < count; ++i) {
        uint8_t *p;
        int32_t n;
        if (runs.at(i, p, n)) narrow_run<F, Op, T, Vector>(p, n, colour, args);
    }
}

// One run as a list.
struct OneRun {
    uint8_t *p;
    int32_t n;
    int32_t size() const { return 1; }
    [[gnu::always_inline]] bool at(int32_t, uint8_t *&run, int32_t &count) const {
        run = p;
        count = n;
        return true;
    }
};

// n pixels from p, all in one colour.
template <class F, class Op, Top T, bool Vector>
inline void flat_run(uint8_t *p, int32_t n, uint32_t colour, ModeArgs args) {
    if constexpr (Vector && has_wide_rule<F, Op>())
        if (n * F::bytes >= kWideRunBytes) return flat_runs<F, Op, T, Vector>(OneRun{p, n}, colour, args);
    narrow_run<F, Op, T, Vector>(p, n, colour, args);
}

// ---- Solid runs ----------------------------------------------------------------

// Long solid runs in 32-byte stores where the processor and the system have
// them: once a box outgrows the caches the store width is what separates a
// 16-byte loop from the C library's own fill. Single pixels up to a 32-byte
// boundary and after the last whole store, as the 16-byte path does.
#if !defined(__EMSCRIPTEN__)
inline bool wide_stores() {
    static const bool avx = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    return avx;
}

constexpr int32_t kWideStoreBytes = 1024;

template <class F>
[[gnu::target("avx")]] inline void solid_run_wide(uint8_t *p, int32_t n, uint32_t colour) {
    constexpr int32_t per = 32 / F::bytes;
    const uintptr_t a = uintptr_t(p);
    int32_t h = a % F::bytes ? 0 : std::min(n, int32_t(((32 - (a & 31)) & 31) / F::bytes));
    scalar_run<F, OpSolid, Top::Zero>(p, h, colour, {});
    p += h * F::bytes;
    n -= h;
    const __m128i b = broadcast<F>(colour), c = OpSolid::vec<F, Top::Zero>(b, b, {});
    const __m256i v = _mm256_insertf128_si256(_mm256_castsi128_si256(c), c, 1);
    for (; n >= 4 * per; n -= 4 * per, p += 128) {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(p + 32), v);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(p + 64), v);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(p + 96), v);
    }
    for (; n >= per; n -= per, p += 32) _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v);
    _mm256_zeroupper();
    scalar_run<F, OpSolid, Top::Zero>(p, n, colour, {});
}
#endif

template <class F, bool Vector>
inline void solid_run(uint8_t *p, int32_t n, uint32_t colour) {
#if !defined(__EMSCRIPTEN__)
    if constexpr (Vector && has_vector_path<F>)
        if (n * F::bytes >= kWideStoreBytes && wide_stores()) return solid_run_wide<F>(p, n, colour);
#endif
    flat_run<F, OpSolid, Top::Zero, Vector>(p, n, colour, {});
}

// ---- Gouraud runs ----------------------------------------------------------

// The three 16.16 channel accumulators of a span (red, green, blue), with one
// division per channel per span and only additions after.
struct Ramp {
    int32_t acc[3];
    int32_t step[3];

    Ramp(uint32_t left, uint32_t right, int32_t width) {
        for (int k = 0; k < 3; ++k) {
            int shift = 16 - 8 * k;
            int32_t l = int32_t(left >> shift & 0xFF), r = int32_t(right >> shift & 0xFF);
            acc[k] = l * 65536;
            step[k] = (r - l) * 65536 / width;
        }
    }
    // The colour at the current position, 0x00RRGGBB.
    uint32_t colour() const {
        return uint32_t(acc[0] >> 16) << 16 | uint32_t(acc[1] >> 16) << 8 | uint32_t(acc[2] >> 16);
    }
    void advance(int32_t n = 1) {
        for (int k = 0; k < 3; ++k) acc[k] += n * step[k];
    }
};

template <class F, class Op, Top T>
inline void gouraud_scalar(uint8_t *p, int32_t n, Ramp &ramp, ModeArgs args) {
    for (; n > 0; --n, p += F::bytes, ramp.advance()) {
        uint32_t c = rgb_for_buffer(ramp.colour(), F::format);
        uint32_t d = Op::reads_dest ? F::load(p) : 0;
        F::store(p, Op::template pixel<F, T>(c, d, args));
    }
}

// Four consecutive positions of one channel: lanes acc, acc + step, ….
inline __m128i lanes_of(int32_t acc, int32_t step, int32_t first) {
    return _mm_setr_epi32(acc + first * step, acc + (first + 1) * step, acc + (first + 2) * step,
                          acc + (first + 3) * step);
}

// Pixel values, in 32-bit lanes, of four positions: each channel's top bits
// at the format's place (rgb_for_buffer of the interpolated colour).
template <class F>
inline __m128i ramp_pixels(const __m128i (&acc)[3]) {
    __m128i v = _mm_setzero_si128();
    for (int k = 0; k < 3; ++k) {
        const Channel ch = F::channels[k];
        // acc >> 16 is the 8-bit channel; keep its top ch.bits bits.
        __m128i c = _mm_srli_epi32(acc[k], 24 - ch.bits);
        v = _mm_or_si128(v, _mm_slli_epi32(c, ch.shift));
    }
    return v;
}

// Packs two vectors of 16-bit values held in 32-bit lanes into one.
inline __m128i pack_low_halves(__m128i a, __m128i b) {
    a = _mm_srai_epi32(_mm_slli_epi32(a, 16), 16);
    b = _mm_srai_epi32(_mm_slli_epi32(b, 16), 16);
    return _mm_packs_epi32(a, b);
}

// n pixels from p with colours from the ramp; the ramp ends advanced by n.
template <class F, class Op, Top T, bool Vector>
inline void gouraud_run(uint8_t *p, int32_t n, Ramp &ramp, ModeArgs args) {
    if constexpr (Vector && has_vector_path<F>) {
        constexpr int32_t per = 16 / F::bytes;
        int32_t h = head_pixels<F>(p, n);
        gouraud_scalar<F, Op, T>(p, h, ramp, args);
        p += h * F::bytes;
        n -= h;
        if (n >= per) {
            __m128i a0[3], a1[3], stride[3];
            for (int k = 0; k < 3; ++k) {
                a0[k] = lanes_of(ramp.acc[k], ramp.step[k], 0);
                a1[k] = lanes_of(ramp.acc[k], ramp.step[k], 4);
                stride[k] = _mm_set1_epi32(ramp.step[k] * per);
            }
            int32_t done = 0;
            for (; n >= per; n -= per, p += 16, done += per) {
                __m128i c;
                if constexpr (F::bytes == 2) c = pack_low_halves(ramp_pixels<F>(a0), ramp_pixels<F>(a1));
                else c = ramp_pixels<F>(a0);
                store(p, Op::template vec<F, T>(c, Op::reads_dest ? load(p) : c, args));
                for (int k = 0; k < 3; ++k) {
                    a0[k] = _mm_add_epi32(a0[k], stride[k]);
                    a1[k] = _mm_add_epi32(a1[k], stride[k]);
                }
            }
            ramp.advance(done);
        }
    }
    gouraud_scalar<F, Op, T>(p, n, ramp, args);
}

}  // namespace olvane::span
