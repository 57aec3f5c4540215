// Scaling one surface into another: destination pixel (i, j) samples the
// source at (i × x step, j × y step), the steps being the size ratios in
// 16.16. Mode 0 takes the nearest pixel, mode 1 interpolates in two linear
// steps on channel pairs, mode 1111 weighs the four neighbours. Samples are
// read back as 0x00RRGGBB words (whole words from 32-bit sources) and the
// destination is written through the texel row writer, so the two formats
// may differ.
#include <emmintrin.h>

#include "effects/effects.h"

namespace olvane::effects {
namespace {

constexpr int32_t MODE_NEAREST = 0, MODE_LINEAR = 1, MODE_WEIGHTED = 1111;

// a + (b − a) × f / 256 on the red-and-blue pair and on the green-and-top
// pair, in 32-bit words (each pair's channels masked out with 0xFF00FF).
inline uint32_t lerp_pairs(uint32_t a, uint32_t b, uint32_t f) {
    const uint32_t a1 = a & 0xFF00FF, b1 = b & 0xFF00FF, a2 = a >> 8 & 0xFF00FF, b2 = b >> 8 & 0xFF00FF;
    const uint32_t rb = (a1 + ((b1 - a1) * f >> 8)) & 0xFF00FF;
    const uint32_t ga = (a2 + ((b2 - a2) * f >> 8)) & 0xFF00FF;
    return rb | ga << 8;
}

inline uint32_t linear(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx, uint32_t fy) {
    if (p00 == p10 && p00 == p01 && p00 == p11) return p00;
    return lerp_pairs(lerp_pairs(p00, p10, fx), lerp_pairs(p01, p11, fx), fy);
}

// The four weights scaled down by 256, on red and blue together and on
// green; the top byte is not carried.
inline uint32_t weighted(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx, uint32_t fy) {
    const uint32_t w00 = (256 - fx) * (256 - fy) >> 8, w10 = fx * (256 - fy) >> 8, w01 = (256 - fx) * fy >> 8,
                   w11 = fx * fy >> 8;
    const uint32_t rb = ((p00 & 0xFF00FF) * w00 + (p10 & 0xFF00FF) * w10 + (p01 & 0xFF00FF) * w01 +
                         (p11 & 0xFF00FF) * w11) >> 8;
    const uint32_t g =
        ((p00 & 0xFF00) * w00 + (p10 & 0xFF00) * w10 + (p01 & 0xFF00) * w01 + (p11 & 0xFF00) * w11) >> 8;
    return (rb & 0xFF00FF) | (g & 0xFF00);
}

struct Steps {
    int64_t x, y;  // 16.16
    int32_t last_col, last_row;
};

// Where the samples of a destination column come from: the left and right
// source columns and the fraction between them.
struct Column {
    int32_t c0, c1;
    uint32_t fx;
};

// Reads a source pixel; outside the source's viewport it reads as 0, as a
// descriptor peek does. Whole says the viewport covers the picture.
template <class S, bool Whole>
struct Taps {
    const OlvaneSurfaceDesc *src;
    uint32_t at(const uint8_t *row, int32_t c, int32_t r) const {
        if (!Whole && (c < src->vp_left || c >= src->vp_right || r < src->vp_top || r >= src->vp_bottom)) return 0;
        return read_back<S::format>(row + int64_t(c) * S::bytes);
    }
};

template <class S, bool Whole>
void sample_row(const Taps<S, Whole> &t, const Column *cols, int32_t n, int32_t r0, int32_t r1, uint32_t fy,
                int32_t mode, uint32_t *out) {
    const uint8_t *p = row_of(t.src, r0), *q = row_of(t.src, r1);
    for (int32_t k = 0; k < n; ++k) {
        const Column &c = cols[k];
        if (mode == MODE_NEAREST) {
            out[k] = t.at(p, c.c0, r0);
            continue;
        }
        const uint32_t p00 = t.at(p, c.c0, r0), p10 = t.at(p, c.c1, r0), p01 = t.at(q, c.c0, r1),
                       p11 = t.at(q, c.c1, r1);
        out[k] = mode == MODE_LINEAR ? linear(p00, p10, p01, p11, c.fx, fy) : weighted(p00, p10, p01, p11, c.fx, fy);
    }
}

// Per-column factors of the vector paths, in 16-bit lanes, times 128: eight
// of 256 − fx and eight of fx.
struct ColumnLanes {
    __m128i gx, fx;
};

inline ColumnLanes column_lanes(uint32_t fx) {
    return ColumnLanes{_mm_set1_epi16(int16_t((256 - fx) << 7)), _mm_set1_epi16(int16_t(fx << 7))};
}

// The left and right taps of a column in one row, as two words in one 8-byte
// load: only for columns before the last one (the right tap is the next word).
inline __m128i tap_pair(const uint8_t *row, const Column &c) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(row + c.c0 * 4));
}

// weighted() on one pixel: its top and bottom taps interleaved channel by
// channel in 16-bit lanes, so that one multiply-add per tap pair sums a
// channel's two products in 32 bits. A weight (a × b) >> 8 with a, b ≤ 256
// is the high half of (a × 128) × (b × 2).
inline __m128i weighted_sums(__m128i top, __m128i bottom, const ColumnLanes &c, __m128i fy) {
    const __m128i z = _mm_setzero_si128();
    const __m128i taps = _mm_unpacklo_epi8(top, bottom);  // p00 p01 by channel, then p10 p11
    const __m128i left = _mm_madd_epi16(_mm_unpacklo_epi8(taps, z), _mm_mulhi_epu16(c.gx, fy));
    const __m128i right = _mm_madd_epi16(_mm_unpackhi_epi8(taps, z), _mm_mulhi_epu16(c.fx, fy));
    return _mm_srli_epi32(_mm_add_epi32(left, right), 8);
}

// a + floor((b − a) × f / 256) in 16-bit lanes, f7 = f × 128: the high half
// of 2(b − a) × 128f. The channel-pair arithmetic of linear() comes to this
// rule on every channel, since each pair's low channel stays within 0 … 255
// and so never borrows from its high one.
inline __m128i lerp_lanes(__m128i a, __m128i b, __m128i f7) {
    const __m128i d = _mm_sub_epi16(b, a);
    return _mm_add_epi16(a, _mm_mulhi_epi16(_mm_add_epi16(d, d), f7));
}

// Both interpolating modes on a 32-bit source whose viewport covers it;
// out may be the destination row itself.
void interpolate_row32(const uint8_t *p, const uint8_t *q, const Column *cols, const ColumnLanes *lanes,
                       int32_t n, uint32_t fy, int32_t mode, uint8_t *out) {
    const __m128i z = _mm_setzero_si128();
    // Columns sample left to right: those whose right tap is clamped to the
    // last column come last, and go the scalar way.
    int32_t paired = n;
    while (paired > 0 && cols[paired - 1].c1 == cols[paired - 1].c0) --paired;
    int32_t k = 0;
    if (fy == 0) {
        // On a source row both modes take the top taps alone. The weighted
        // mode's weights are then 256 − fx and fx, and a × (256 − fx) + b × fx
        // over 256 is the linear step a + (b − a) × fx / 256, rounded down
        // alike; it drops the top byte.
        const __m128i colour = _mm_set1_epi32(mode == MODE_WEIGHTED ? 0x00FFFFFF : -1);
        for (; k + 2 <= paired; k += 2) {
            const __m128i t = _mm_unpacklo_epi32(tap_pair(p, cols[k]), tap_pair(p, cols[k + 1]));
            const __m128i fu = _mm_unpacklo_epi64(lanes[k].fx, lanes[k + 1].fx);
            const __m128i v = lerp_lanes(_mm_unpacklo_epi8(t, z), _mm_unpackhi_epi8(t, z), fu);
            _mm_storel_epi64(reinterpret_cast<__m128i *>(out + k * 4), _mm_and_si128(_mm_packus_epi16(v, v), colour));
        }
    } else if (mode == MODE_WEIGHTED) {
        // Lanes alternate the top row's weight and the bottom row's, times 2.
        const int16_t t = int16_t((256 - fy) * 2), b = int16_t(fy * 2);
        const __m128i fyl = _mm_setr_epi16(t, b, t, b, t, b, t, b);
        const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
        for (; k + 2 <= paired; k += 2) {
            const __m128i s0 = weighted_sums(tap_pair(p, cols[k]), tap_pair(q, cols[k]), lanes[k], fyl);
            const __m128i s1 = weighted_sums(tap_pair(p, cols[k + 1]), tap_pair(q, cols[k + 1]), lanes[k + 1], fyl);
            const __m128i w = _mm_packs_epi32(s0, s1);  // sums below 256: packing keeps them
            _mm_storel_epi64(reinterpret_cast<__m128i *>(out + k * 4), _mm_and_si128(_mm_packus_epi16(w, w), colour));
        }
    } else {
        const __m128i fv = _mm_set1_epi16(int16_t(fy << 7));
        for (; k + 2 <= paired; k += 2) {
            // Left taps of both pixels, then right taps, per row.
            const __m128i t = _mm_unpacklo_epi32(tap_pair(p, cols[k]), tap_pair(p, cols[k + 1]));
            const __m128i b = _mm_unpacklo_epi32(tap_pair(q, cols[k]), tap_pair(q, cols[k + 1]));
            const __m128i fu = _mm_unpacklo_epi64(lanes[k].fx, lanes[k + 1].fx);  // four lanes of each
            const __m128i top = lerp_lanes(_mm_unpacklo_epi8(t, z), _mm_unpackhi_epi8(t, z), fu);
            const __m128i bottom = lerp_lanes(_mm_unpacklo_epi8(b, z), _mm_unpackhi_epi8(b, z), fu);
            const __m128i v = lerp_lanes(top, bottom, fv);
            _mm_storel_epi64(reinterpret_cast<__m128i *>(out + k * 4), _mm_packus_epi16(v, v));
        }
    }
    for (; k < n; ++k) {
        const Column &c = cols[k];
        const uint32_t p00 = load32(p + c.c0 * 4), p10 = load32(p + c.c1 * 4), p01 = load32(q + c.c0 * 4),
                       p11 = load32(q + c.c1 * 4);
        store32(out + k * 4,
                mode == MODE_LINEAR ? linear(p00, p10, p01, p11, c.fx, fy) : weighted(p00, p10, p01, p11, c.fx, fy));
    }
}

using ScaleFn = void (*)(const OlvaneSurfaceDesc *src, const OlvaneSurfaceDesc *dst, const Area &a, const Steps &s,
                         int32_t mode);

// Columns are worked in pieces of CHUNK, row by row. A destination row
// depends only on its source row (and fraction): one that samples what the
// row above sampled is a copy of it.
template <class S, bool Whole>
void scale(const OlvaneSurfaceDesc *src, const OlvaneSurfaceDesc *dst, const Area &a, const Steps &s, int32_t mode) {
    const Taps<S, Whole> taps{src};
    // The texel row fetch serves the nearest samples while its 16.16
    // positions hold them.
    const bool row_fetch = Whole && mode == MODE_NEAREST && src->width < 32768 && src->height < 32768;
    const int32_t dbytes = bytes_per_pixel(dst->format);
    alignas(16) uint32_t out[CHUNK];
    Column cols[CHUNK];
    // Column factors of the interpolating vector paths.
    ColumnLanes lanes[S::bytes == 4 && Whole ? CHUNK : 1];
    for (int32_t i = a.left; i < a.right; i += CHUNK) {
        const int32_t n = a.right - i < CHUNK ? a.right - i : CHUNK;
        for (int32_t k = 0; k < n; ++k) {
            const int64_t u = (i + k) * s.x;
            const int32_t c0 = int32_t(u >> 16);
            cols[k] = Column{c0, c0 < s.last_col ? c0 + 1 : s.last_col, uint32_t(u >> 8) & 255};
            if constexpr (S::bytes == 4 && Whole) lanes[k] = column_lanes(cols[k].fx);
        }
        int32_t last_r0 = -1;
        uint32_t last_fy = 0;
        for (int32_t j = a.top; j < a.bottom; ++j) {
            const int64_t v = j * s.y;
            const int32_t r0 = int32_t(v >> 16), r1 = r0 < s.last_row ? r0 + 1 : s.last_row;
            const uint32_t fy = mode == MODE_NEAREST ? 0 : uint32_t(v >> 8) & 255;
            uint8_t *d = row_of(dst, j) + int64_t(i) * dbytes;
            if (r0 == last_r0 && fy == last_fy) {
                std::memmove(d, d - dst->pitch, size_t(n) * size_t(dbytes));
                continue;
            }
            last_r0 = r0, last_fy = fy;
            if constexpr (S::bytes == 4 && Whole) {
                if (mode != MODE_NEAREST) {
                    // Words the destination takes as they are go straight in.
                    const bool direct = dbytes == 4;
                    uint8_t *to = direct ? d : reinterpret_cast<uint8_t *>(out);
                    interpolate_row32(row_of(src, r0), row_of(src, r1), cols, lanes, n, fy, mode, to);
                    if (!direct) write_texel_row(dst, out, n, i, j, 0, 0);
                    continue;
                }
            }
            if constexpr (S::bytes == 4 && Whole) {
                if (dbytes == 4) {
                    // Words copied as they are, four a step, from the column table.
                    const uint8_t *p = row_of(src, r0);
                    int32_t k = 0;
                    for (; k + 4 <= n; k += 4) {
                        const __m128i w = _mm_setr_epi32(
                            int32_t(load32(p + cols[k].c0 * 4)), int32_t(load32(p + cols[k + 1].c0 * 4)),
                            int32_t(load32(p + cols[k + 2].c0 * 4)), int32_t(load32(p + cols[k + 3].c0 * 4)));
                        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + k * 4), w);
                    }
                    for (; k < n; ++k) store32(d + k * 4, load32(p + cols[k].c0 * 4));
                    continue;
                }
            }
            if (row_fetch) {
                // Fetched words are what a 32-bit destination stores: an
                // aligned row takes them in place.
                if (dbytes == 4 && reinterpret_cast<uintptr_t>(d) % 4 == 0) {
                    fetch_texel_row(src, reinterpret_cast<uint32_t *>(d), n, int32_t(i * s.x), int32_t(v),
                                    int32_t(s.x), 0);
                    continue;
                }
                fetch_texel_row(src, out, n, int32_t(i * s.x), int32_t(v), int32_t(s.x), 0);
            } else
                sample_row(taps, cols, n, r0, r1, fy, mode, out);
            write_texel_row(dst, out, n, i, j, 0, 0);
        }
    }
}

template <class S>
constexpr ScaleFn scalers[2] = {scale<S, false>, scale<S, true>};

constexpr const ScaleFn *by_format[6] = {nullptr,
                                         scalers<FormatTraits<PIXFMT_565>>,
                                         scalers<FormatTraits<PIXFMT_555>>,
                                         scalers<FormatTraits<PIXFMT_RGB24>>,
                                         scalers<FormatTraits<PIXFMT_XRGB>>,
                                         scalers<FormatTraits<PIXFMT_ARGB>>};

}  // namespace
}  // namespace olvane::effects

using namespace olvane;
using namespace olvane::effects;

QUORB_API(void) Olvane_ScaleSurface(OlvaneSurfaceDesc *src, OlvaneSurfaceDesc *dst, int32_t mode) {
    if (mode != MODE_NEAREST && mode != MODE_LINEAR && mode != MODE_WEIGHTED) return;
    if (!src || !valid_format(src->format) || !src->pixels || src->width < 1 || src->height < 1) return;
    const Area a = covered(dst);
    if (a.empty()) return;
    const Steps s{(int64_t(src->width) << 16) / dst->width, (int64_t(src->height) << 16) / dst->height,
                  src->width - 1, src->height - 1};
    const bool whole = src->vp_left <= 0 && src->vp_top <= 0 && src->vp_right >= src->width &&
                       src->vp_bottom >= src->height;
    by_format[src->format][whole ? 1 : 0](src, dst, a, s, mode);
}
