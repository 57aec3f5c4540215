// The textured span pipeline: fetch the texels of a span (nearest, as runs
// of unmasked texels, or bilinear), light them with the gouraud line, run
// the texel effects and hand them to the output routine. Spans longer than
// the texel line are drawn in pieces of at most TEXEL_LINE pixels.
#include <emmintrin.h>

#include <cstring>

#include "core/draw_state.h"
#include "polygons/textured.h"

namespace olvane {

TexturedState textured_state;

namespace {

// A texel position and its per-pixel step, 16.16. Kept unsigned so that
// stepping wraps instead of overflowing.
struct Walk {
    uint32_t u, v, du, dv;
    int32_t col() const { return int32_t(u) >> 16; }
    int32_t row() const { return int32_t(v) >> 16; }
    void step() { u += du, v += dv; }
    void skip(int32_t n) { u += uint32_t(n) * du, v += uint32_t(n) * dv; }
};

// Row r of a source; 32-bit sources with a power-of-two pitch shift.
template <class S>
inline const uint8_t *src_row(const OlvaneSurfaceDesc *src, int32_t r) {
    if (S::bytes == 4 && src->pitch_shift > 0) return src->pixels + (r << src->pitch_shift);
    return src->pixels + r * src->pitch;
}

// The texel at (c, r) as 0x00RRGGBB (32-bit sources: the whole word).
template <class S>
inline uint32_t texel_at(const OlvaneSurfaceDesc *src, int32_t c, int32_t r) {
    return read_back<S::format>(src_row<S>(src, r) + c * S::bytes);
}

template <class S>
void row_fetch(const OlvaneSurfaceDesc *src, uint32_t *texels, int32_t count, int32_t u, int32_t v, int32_t du,
               int32_t dv) {
    Walk w{uint32_t(u), uint32_t(v), uint32_t(du), uint32_t(dv)};
    if (dv == 0) {
        // Rows of an upright texture: one row address for the whole span.
        const uint8_t *row = src_row<S>(src, w.row());
        for (int32_t i = 0; i < count; ++i, w.step()) texels[i] = read_back<S::format>(row + w.col() * S::bytes);
        return;
    }
    for (int32_t i = 0; i < count; ++i, w.step()) texels[i] = texel_at<S>(src, w.col(), w.row());
}

// a + ((b - a) * f >> 8) in 16-bit lanes, a and b 0 … 255, f7 the fraction
// f (0 … 255) times 128: the high half of 2(b - a) × 128f is exactly the
// rounded-down quotient.
inline __m128i lerp_lanes(__m128i a, __m128i b, __m128i f7) {
    __m128i d = _mm_sub_epi16(b, a);
    return _mm_add_epi16(a, _mm_mulhi_epi16(_mm_add_epi16(d, d), f7));
}

// The bilinear rule on widened channels (one 16-bit lane per byte, alpha
// included): across each row by fu, then between the rows by fv. lt and rt
// are the left and right taps of the top row, lb and rb of the bottom one.
inline __m128i weigh_taps(__m128i lt, __m128i rt, __m128i lb, __m128i rb, __m128i fu7, __m128i fv7) {
    return lerp_lanes(lerp_lanes(lt, rt, fu7), lerp_lanes(lb, rb, fu7), fv7);
}

// A fraction (0 … 255) spread over every lane, as lerp_lanes takes it.
inline __m128i fraction_lanes(uint32_t f) { return _mm_set1_epi16(int16_t(f << 7)); }

inline uint32_t interpolate(uint32_t t00, uint32_t t01, uint32_t t10, uint32_t t11, uint32_t fu, uint32_t fv) {
    const __m128i z = _mm_setzero_si128();
    auto widen = [z](uint32_t t) { return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(t)), z); };
    const __m128i v = weigh_taps(widen(t00), widen(t01), widen(t10), widen(t11), fraction_lanes(fu), fraction_lanes(fv));
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
}

// The sample from the taps at p (top row) and q (bottom row); dc is the step
// to the right taps, 0 at the last column.
template <class S>
inline uint32_t sample_taps(const uint8_t *p, const uint8_t *q, int32_t dc, uint32_t fu, uint32_t fv, uint32_t mask) {
    const uint32_t t00 = read_back<S::format>(p), t01 = read_back<S::format>(p + dc), t10 = read_back<S::format>(q),
                   t11 = read_back<S::format>(q + dc);
    if (t00 == mask || t01 == mask || t10 == mask || t11 == mask) return 0;
    return interpolate(t00, t01, t10, t11, fu, fv);
}

// The bilinear sample whose top-left tap is at row address `row`, column c,
// source row r; taps past the last column or row reuse it.
template <class S>
inline uint32_t bilinear_at(const OlvaneSurfaceDesc *src, const uint8_t *row, int32_t c, int32_t r, uint32_t u,
                            uint32_t v, uint32_t mask) {
    const int32_t dc = c + 1 < src->width ? S::bytes : 0;
    const int32_t dr = r + 1 < src->height ? src->pitch : 0;
    const uint8_t *p = row + c * S::bytes;
    return sample_taps<S>(p, p + dr, dc, u >> 8 & 255, v >> 8 & 255, mask);
}

template <class S>
uint32_t bilinear(const OlvaneSurfaceDesc *src, int32_t u, int32_t v, uint32_t mask) {
    const int32_t c = u >> 16, r = v >> 16;
    return bilinear_at<S>(src, src_row<S>(src, r), c, r, uint32_t(u), uint32_t(v), mask);
}

inline __m128i load_pair(const uint8_t *p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)); }
inline __m128i load4(const uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
inline bool any_mask(__m128i a, __m128i b, __m128i m) {
    return _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi32(a, m), _mm_cmpeq_epi32(b, m))) != 0;
}

// Per-pixel fractions of four positions, each spread over its four channels:
// [f0 ×4, f1 ×4] and [f2 ×4, f3 ×4], as lerp_lanes takes them.
inline void fractions4(__m128i pos, __m128i &f01, __m128i &f23) {
    __m128i f = _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(pos, 8), _mm_set1_epi32(255)), 7);
    f = _mm_packs_epi32(f, f);
    f = _mm_unpacklo_epi16(f, f);
    f01 = _mm_unpacklo_epi32(f, f);
    f23 = _mm_unpackhi_epi32(f, f);
}

// Four samples from their taps gathered in pairs: top01 holds the left and
// right top taps of pixel 0, then of pixel 1; likewise the others.
inline __m128i weigh_pairs(__m128i top01, __m128i top23, __m128i bot01, __m128i bot23, __m128i fu01, __m128i fu23,
                           __m128i fv01, __m128i fv23) {
    const __m128i z = _mm_setzero_si128();
    auto two = [z](__m128i top, __m128i bottom, __m128i fu, __m128i fv) {
        // Left taps of both pixels, then right taps of both, per row.
        top = _mm_shuffle_epi32(top, _MM_SHUFFLE(3, 1, 2, 0));
        bottom = _mm_shuffle_epi32(bottom, _MM_SHUFFLE(3, 1, 2, 0));
        return weigh_taps(_mm_unpacklo_epi8(top, z), _mm_unpackhi_epi8(top, z), _mm_unpacklo_epi8(bottom, z),
                          _mm_unpackhi_epi8(bottom, z), fu, fv);
    };
    return _mm_packus_epi16(two(top01, bot01, fu01, fv01), two(top23, bot23, fu23, fv23));
}

// Four bilinear samples of a 32-bit source at once, the same rule as
// interpolate() lane by lane. Declines (false) when a pixel needs the edge
// rule or any tap has the mask colour; the caller then takes them singly.
template <class S>
inline bool bilinear4(const OlvaneSurfaceDesc *src, const Walk &w, __m128i steps_u, __m128i steps_v, uint32_t mask,
                      uint32_t *out) {
    const uint8_t *at[4];
    bool inside = true;
    auto place = [&](int k) {
        const int32_t c = int32_t(w.u + uint32_t(k) * w.du) >> 16, r = int32_t(w.v + uint32_t(k) * w.dv) >> 16;
        inside = inside && c + 1 < src->width && r + 1 < src->height;
        at[k] = src_row<S>(src, r) + c * 4;
    };
    place(0), place(1), place(2), place(3);
    if (!inside) return false;
    const int32_t pitch = src->pitch;
    const __m128i top01 = _mm_unpacklo_epi64(load_pair(at[0]), load_pair(at[1])),
                  top23 = _mm_unpacklo_epi64(load_pair(at[2]), load_pair(at[3]));
    const __m128i bot01 = _mm_unpacklo_epi64(load_pair(at[0] + pitch), load_pair(at[1] + pitch)),
                  bot23 = _mm_unpacklo_epi64(load_pair(at[2] + pitch), load_pair(at[3] + pitch));
    const __m128i m = _mm_set1_epi32(int32_t(mask));
    if (any_mask(top01, top23, m) || any_mask(bot01, bot23, m)) return false;
    __m128i fu01, fu23, fv01, fv23;
    fractions4(_mm_add_epi32(_mm_set1_epi32(int32_t(w.u)), steps_u), fu01, fu23);
    fractions4(_mm_add_epi32(_mm_set1_epi32(int32_t(w.v)), steps_v), fv01, fv23);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), weigh_pairs(top01, top23, bot01, bot23, fu01, fu23, fv01, fv23));
    return true;
}

// Where a fetch stands in the texel line and the run table.
struct RunWriter {
    uint32_t *out = textured_state.texel_line;
    TexelRun *run = textured_state.runs;
    int32_t start = -1;
    void keep(int32_t i) {
        if (start < 0) start = i;
    }
    void drop(int32_t i) {
        if (start >= 0) *run++ = {start, i - start}, start = -1;
    }
    int32_t finish(int32_t count) {
        drop(count);
        return int32_t(run - textured_state.runs) * 2;
    }
};

// The filtered run fetch of a 32-bit source along a span without v step:
// both tap rows, the lower one's edge rule and fv hold for the whole span.
// Unit u steps also share fu and take the taps of four pixels in two loads
// per row; other steps gather them in pairs. Groups of four go the vector way
// while every tap is inside the texture (a masked nearest texel is always one
// of the taps). Unit steps also take groups with masked taps that way, and
// clear or drop the pixels concerned; other pixels are taken singly.
template <class S, bool Unit>
int32_t fixed_rows_fetch(const OlvaneSurfaceDesc *src, int32_t count, uint32_t u, uint32_t v, uint32_t du) {
    static_assert(S::bytes == 4);
    const uint32_t mask = reduced_mask(src);  // the raw and the tap test alike on 32-bit sources
    const int32_t r = int32_t(v) >> 16;
    const uint8_t *top = src_row<S>(src, r);
    const uint8_t *bottom = r + 1 < src->height ? top + src->pitch : top;
    const uint32_t fv = v >> 8 & 255;
    const int32_t last = src->width - 1;
    const __m128i m = _mm_set1_epi32(int32_t(mask)), fv7 = fraction_lanes(fv);
    RunWriter rw;
    Walk w{u, v, du, 0};
    auto single = [&](int32_t i) {
        const int32_t c = w.col();
        if (S::load(top + c * 4) == mask) return rw.drop(i);
        rw.keep(i);
        *rw.out++ = sample_taps<S>(top + c * 4, bottom + c * 4, c < last ? 4 : 0, w.u >> 8 & 255, fv, mask);
    };
    int32_t i = 0;
    if constexpr (Unit) {
        // Pixel i reads columns c0 + i and c0 + i + 1: groups of four stay
        // inside while i + 4 <= last - c0.
        const int32_t c0 = w.col();
        const int32_t inside = last - c0 < count ? last - c0 : count;
        const __m128i fu7 = fraction_lanes(w.u >> 8 & 255);
        const __m128i z = _mm_setzero_si128();
        auto samples = [&](__m128i t0, __m128i t1, __m128i b0, __m128i b1) {
            const __m128i lo = weigh_taps(_mm_unpacklo_epi8(t0, z), _mm_unpacklo_epi8(t1, z), _mm_unpacklo_epi8(b0, z),
                                          _mm_unpacklo_epi8(b1, z), fu7, fv7);
            const __m128i hi = weigh_taps(_mm_unpackhi_epi8(t0, z), _mm_unpackhi_epi8(t1, z), _mm_unpackhi_epi8(b0, z),
                                          _mm_unpackhi_epi8(b1, z), fu7, fv7);
            return _mm_packus_epi16(lo, hi);
        };
        auto hits = [&](__m128i t) { return _mm_cmpeq_epi32(t, m); };
        while (i + 4 <= inside) {
            const uint8_t *p = top + (c0 + i) * 4, *q = bottom + (c0 + i) * 4;
            if (S::load(p) != mask && S::load(q) != mask) {
                // Clean groups: the first column is checked on entry, the
                // others with each group's right taps. Pixel i is kept
                // whether its group is clean or not.
                rw.keep(i);
                for (; i + 4 <= inside; i += 4, p += 16, q += 16, rw.out += 4) {
                    const __m128i t1 = load4(p + 4), b1 = load4(q + 4);
                    if (any_mask(t1, b1, m)) break;
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(rw.out), samples(load4(p), t1, load4(q), b1));
                }
                if (i + 4 > inside) break;
            }
            // A group with masked taps: pixels whose nearest texel is masked
            // are dropped, the others sampled, 0 where one of their taps is masked.
            const __m128i t0 = load4(p), t1 = load4(p + 4), b0 = load4(q), b1 = load4(q + 4);
            const int nearest = _mm_movemask_ps(_mm_castsi128_ps(hits(t0)));
            if (nearest != 15) {
                const __m128i any = _mm_or_si128(_mm_or_si128(hits(t0), hits(t1)), _mm_or_si128(hits(b0), hits(b1)));
                alignas(16) uint32_t four[4];
                _mm_store_si128(reinterpret_cast<__m128i *>(four), _mm_andnot_si128(any, samples(t0, t1, b0, b1)));
                for (int k = 0; k < 4; ++k) {
                    if (nearest >> k & 1) {
                        rw.drop(i + k);
                        continue;
                    }
                    rw.keep(i + k);
                    *rw.out++ = four[k];
                }
            } else {
                rw.drop(i);
            }
            i += 4;
        }
        // The last pixels, whose right taps reach the last column.
        for (w.u = u + uint32_t(i) * du; i < count; ++i, w.step()) single(i);
    } else {
        const __m128i steps = _mm_setr_epi32(0, int32_t(du), int32_t(2u * du), int32_t(3u * du));
        while (i < count) {
            for (; i + 4 <= count; i += 4, w.skip(4), rw.out += 4) {
                const uint8_t *at[4];
                bool inside = true;
                for (int k = 0; k < 4; ++k) {
                    const int32_t c = int32_t(w.u + uint32_t(k) * du) >> 16;
                    inside = inside && uint32_t(c) < uint32_t(last);
                    at[k] = top + c * 4;
                }
                if (!inside) break;
                const int32_t dr = int32_t(bottom - top);
                const __m128i top01 = _mm_unpacklo_epi64(load_pair(at[0]), load_pair(at[1])),
                              top23 = _mm_unpacklo_epi64(load_pair(at[2]), load_pair(at[3]));
                const __m128i bot01 = _mm_unpacklo_epi64(load_pair(at[0] + dr), load_pair(at[1] + dr)),
                              bot23 = _mm_unpacklo_epi64(load_pair(at[2] + dr), load_pair(at[3] + dr));
                if (any_mask(top01, top23, m) || any_mask(bot01, bot23, m)) break;
                rw.keep(i);
                __m128i fu01, fu23;
                fractions4(_mm_add_epi32(_mm_set1_epi32(int32_t(w.u)), steps), fu01, fu23);
                _mm_storeu_si128(reinterpret_cast<__m128i *>(rw.out),
                                 weigh_pairs(top01, top23, bot01, bot23, fu01, fu23, fv7, fv7));
            }
            // A declined group, or the last few pixels, singly.
            for (int32_t stop = i + 4 < count ? i + 4 : count; i < stop; ++i, w.step()) single(i);
        }
    }
    return rw.finish(count);
}

// Four 16-bit pixel values (in 32-bit lanes) to texels, as read_back does
// one: each field's bits at the top of its 8-bit channel.
template <class S>
inline __m128i fields_to_texels(__m128i x) {
    static constexpr int place[3] = {16, 8, 0};
    __m128i t = _mm_setzero_si128();
    for (int k = 0; k < 3; ++k) {
        const Channel ch = S::channels[k];
        __m128i c = _mm_and_si128(_mm_srli_epi32(x, ch.shift), _mm_set1_epi32(int32_t(ch.max())));
        t = _mm_or_si128(t, _mm_slli_epi32(c, place[k] + 8 - ch.bits));
    }
    return t;
}

// Walks the span, drops texels that have the mask colour (compared in the
// source's own form) and records the rest as runs; Filtered keeps bilinear
// samples in place of the nearest texels.
template <class S, bool Filtered>
int32_t run_fetch(const OlvaneSurfaceDesc *src, int32_t count, int32_t u, int32_t v, int32_t du, int32_t dv) {
    const uint32_t key = rgb_for_buffer(uint32_t(src->mask_colour), S::format);
    const uint32_t reduced = reduced_mask(src);
    RunWriter rw;
    Walk w{uint32_t(u), uint32_t(v), uint32_t(du), uint32_t(dv)};
    const bool unit = du == 65536 && dv == 0;
    int32_t retry = 0;
    const __m128i steps_u = _mm_setr_epi32(0, du, int32_t(2u * uint32_t(du)), int32_t(3u * uint32_t(du)));
    const __m128i steps_v = _mm_setr_epi32(0, dv, int32_t(2u * uint32_t(dv)), int32_t(3u * uint32_t(dv)));
    for (int32_t i = 0; i < count; ++i, w.step()) {
        if constexpr (!Filtered && S::bytes == 2) {
            // Along one texel row, eight unmasked texels at a time.
            if (unit && i >= retry) {
                const __m128i k = _mm_set1_epi16(int16_t(key));
                for (; i + 8 <= count; i += 8, w.skip(8)) {
                    const __m128i raw =
                        _mm_loadu_si128(reinterpret_cast<const __m128i *>(src_row<S>(src, w.row()) + w.col() * 2));
                    if (_mm_movemask_epi8(_mm_cmpeq_epi16(raw, k))) break;
                    rw.keep(i);
                    const __m128i z = _mm_setzero_si128();
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(rw.out), fields_to_texels<S>(_mm_unpacklo_epi16(raw, z)));
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(rw.out + 4),
                                     fields_to_texels<S>(_mm_unpackhi_epi16(raw, z)));
                    rw.out += 8;
                }
                if (i == count) break;
                retry = i + 8;
            }
        }
        if constexpr (Filtered && S::bytes == 4) {
            // Whole groups of four kept pixels go the vector way; a declined
            // group is taken singly before the next try.
            if (i >= retry) {
                while (i + 4 <= count && bilinear4<S>(src, w, steps_u, steps_v, reduced, rw.out)) {
                    rw.keep(i);
                    rw.out += 4, i += 4;
                    w.skip(4);
                }
                if (i == count) break;
                retry = i + 4;
            }
        }
        const uint8_t *row = src_row<S>(src, w.row());
        const uint8_t *p = row + w.col() * S::bytes;
        const uint32_t raw = S::load(p);
        if (raw == key) {
            rw.drop(i);
            continue;
        }
        rw.keep(i);
        if constexpr (Filtered) *rw.out++ = bilinear_at<S>(src, row, w.col(), w.row(), w.u, w.v, reduced);
        else *rw.out++ = read_back<S::format>(p);
    }
    return rw.finish(count);
}

template <class S>
int32_t masked_fetch(const OlvaneSurfaceDesc *src, int32_t count, int32_t u, int32_t v, int32_t du, int32_t dv) {
    return run_fetch<S, false>(src, count, u, v, du, dv);
}
template <class S>
int32_t filtered_fetch(const OlvaneSurfaceDesc *src, int32_t count, int32_t u, int32_t v, int32_t du, int32_t dv) {
    if constexpr (S::bytes == 4) {
        // Upright spans keep their two tap rows.
        if (dv == 0)
            return du == 65536 ? fixed_rows_fetch<S, true>(src, count, uint32_t(u), uint32_t(v), uint32_t(du))
                               : fixed_rows_fetch<S, false>(src, count, uint32_t(u), uint32_t(v), uint32_t(du));
    }
    return run_fetch<S, true>(src, count, u, v, du, dv);
}

template <class S>
void fill_source_slot(int32_t format) {
    textured_state.row_fetch[format] = row_fetch<S>;
    textured_state.masked_fetch[format] = masked_fetch<S>;
    textured_state.filtered_fetch[format] = filtered_fetch<S>;
    textured_state.bilinear[format] = bilinear<S>;
}

// The colours of the span at the pixels the runs cover, one per fetched
// texel; `base` is the piece's first pixel within the span.
int32_t fill_gouraud_line(const FillSpan &s, int32_t base, int32_t pairs) {
    const int32_t w = s.x_right - s.x_left;
    int32_t left[3], step[3];
    for (int k = 0; k < 3; ++k) {
        const int shift = 16 - 8 * k;
        const int32_t l = s.left_colour >> shift & 255, r = s.right_colour >> shift & 255;
        left[k] = l * 65536;
        step[k] = (r - l) * 65536 / w;
    }
    uint32_t *out = textured_state.gouraud_line;
    for (const TexelRun *run = textured_state.runs; run != textured_state.runs + pairs; ++run)
        for (int32_t i = 0; i < run->length; ++i) {
            const int32_t at = base + run->offset + i;
            uint32_t c = 0;
            for (int k = 0; k < 3; ++k) c |= uint32_t((left[k] + at * step[k]) >> 16 & 255) << (16 - 8 * k);
            *out++ = c;
        }
    return int32_t(out - textured_state.gouraud_line);
}

// 32-bit texels straight onto a 32-bit destination, nearest, with the
// record's masked flag comparing whole words.
void direct_spans(const OlvaneSurfaceDesc *dest, const OlvaneSurfaceDesc *src, const FillSpan *spans, int32_t count,
                  bool masked) {
    using S = FormatTraits<PIXFMT_XRGB>;
    const uint32_t mask = uint32_t(src->mask_colour);
    for (const FillSpan *s = spans; s != spans + count; ++s) {
        const int32_t n = s->x_right - s->x_left;
        if (n < 1) continue;
        uint8_t *d = dest->pixels + s->y * dest->pitch + s->x_left * 4;
        Walk w{uint32_t(s->u), uint32_t(s->v), uint32_t(s->u_step), uint32_t(s->v_step)};
        if (s->v_step == 0) {
            const uint8_t *row = src_row<S>(src, w.row());
            if (!masked && s->u_step == 65536) {
                // Texel for pixel: a plain copy.
                std::memcpy(d, row + w.col() * 4, size_t(n) * 4);
                continue;
            }
            if (masked) {
                for (int32_t i = 0; i < n; ++i, w.step(), d += 4)
                    if (uint32_t t = S::load(row + w.col() * 4); t != mask) S::store(d, t);
            } else {
                for (int32_t i = 0; i < n; ++i, w.step(), d += 4) S::store(d, S::load(row + w.col() * 4));
            }
            continue;
        }
        for (int32_t i = 0; i < n; ++i, w.step(), d += 4) {
            uint32_t t = S::load(src_row<S>(src, w.row()) + w.col() * 4);
            if (!masked || t != mask) S::store(d, t);
        }
    }
}

}  // namespace

void fetch_texel_row(const OlvaneSurfaceDesc *src, uint32_t *texels, int32_t count, int32_t u, int32_t v, int32_t du,
                     int32_t dv) {
    if (!src || !valid_format(src->format) || count <= 0) return;
    if (RowFetchFn fn = textured_state.row_fetch[src->format]) fn(src, texels, count, u, v, du, dv);
}

void write_texel_row(const OlvaneSurfaceDesc *dest, const uint32_t *texels, int32_t count, int32_t x, int32_t y,
                     uint32_t mask, uint32_t flags) {
    if (!dest || !valid_format(dest->format) || count <= 0) return;
    uint8_t *p = dest->pixels + y * dest->pitch + x * bytes_per_pixel(dest->format);
    if (TexelWriteFn fn = textured_state.texel_writer[dest->format]) fn(p, texels, count, mask, flags);
}

uint32_t bilinear_texel(const OlvaneSurfaceDesc *src, int32_t u, int32_t v, uint32_t mask) {
    if (!src || !valid_format(src->format) || !textured_state.bilinear[src->format]) return 0;
    return textured_state.bilinear[src->format](src, u, v, mask);
}

void draw_textured_spans(const OlvaneSurfaceDesc *dest, const OlvaneSurfaceDesc *src, const FillSpan *spans,
                         int32_t count, const OlvaneSpriteDrawMode *rec) {
    if (!rec || !dest || !src || count <= 0) return;
    if (!valid_format(dest->format) || !valid_format(src->format)) return;
    const int32_t mode = rec->output_mode;
    if (mode < 1 || mode >= OUTPUT_MODES) return;
    const OutputFn output = textured_state.output[mode][dest->format];
    if (!output) return;
    const uint32_t mask = reduced_mask(src);
    const uint32_t flags = uint32_t(rec->masked & 1) | (src->format == PIXFMT_ARGB ? OUT_ALPHA_SRC : 0) |
                           uint32_t(rec->blend_level & 255) << OUT_LEVEL_SHIFT;

    if (dest->format == PIXFMT_XRGB && src->format == PIXFMT_XRGB && mode == 1 && !rec->filtered &&
        rec->effect_count == 0) {
        direct_spans(dest, src, spans, count, rec->masked & 1);
        return;
    }

    const bool compress = rec->mask_compression != 0;
    const RunFetchFn run_fetch =
        rec->filtered ? textured_state.filtered_fetch[src->format] : textured_state.masked_fetch[src->format];
    const RowFetchFn row_fetch = textured_state.row_fetch[src->format];
    if (!run_fetch || !row_fetch) return;

    for (const FillSpan *s = spans; s != spans + count; ++s) {
        const int32_t width = s->x_right - s->x_left;
        Walk w{uint32_t(s->u), uint32_t(s->v), uint32_t(s->u_step), uint32_t(s->v_step)};
        for (int32_t base = 0; base < width; base += TEXEL_LINE, w.skip(TEXEL_LINE)) {
            const int32_t n = width - base < TEXEL_LINE ? width - base : TEXEL_LINE;
            int32_t words, fetched;
            if (compress) {
                words = run_fetch(src, n, int32_t(w.u), int32_t(w.v), s->u_step, s->v_step);
                if (words == 0) continue;
                fetched = 0;
                for (int32_t k = 0; k < words / 2; ++k) fetched += textured_state.runs[k].length;
            } else {
                row_fetch(src, textured_state.texel_line, n, int32_t(w.u), int32_t(w.v), s->u_step, s->v_step);
                textured_state.runs[0] = {0, n};
                words = 1;
                fetched = n;
            }
            if (rec->gouraud) fill_gouraud_line(*s, base, (words + 1) / 2);
            run_texel_effects(*rec, fetched);
            output(dest, s->x_left + base, s->y, n, words, mask, flags);
        }
    }
}

void init_textured_tables() {
    fill_source_slot<FormatTraits<PIXFMT_565>>(PIXFMT_565);
    fill_source_slot<FormatTraits<PIXFMT_555>>(PIXFMT_555);
    fill_source_slot<FormatTraits<PIXFMT_RGB24>>(PIXFMT_RGB24);
    fill_source_slot<FormatTraits<PIXFMT_XRGB>>(PIXFMT_XRGB);
    fill_source_slot<FormatTraits<PIXFMT_ARGB>>(PIXFMT_ARGB);
    init_output_routines(textured_state.output);
    init_texel_writers(textured_state.texel_writer);
    init_texel_effects(textured_state.effects);
}

}  // namespace olvane
