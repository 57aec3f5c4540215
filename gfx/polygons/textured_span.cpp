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

// Four taps: across each row by fu, then between the rows by fv, every byte
// (alpha included) on its own. Each step is a + ((b - a) * f >> 8), taken as
// (a * (256 - f) + b * f) >> 8 on 16-bit pairs.
inline uint32_t interpolate(uint32_t t00, uint32_t t01, uint32_t t10, uint32_t t11, uint32_t fu, uint32_t fv) {
    const __m128i z = _mm_setzero_si128();
    const __m128i wu = _mm_set1_epi32(int32_t(fu << 16 | (256 - fu)));
    const __m128i wv = _mm_set1_epi32(int32_t(fv << 16 | (256 - fv)));
    // Channel by channel, the left tap beside the right one; top row, then bottom.
    __m128i top = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(t00)), _mm_cvtsi32_si128(int32_t(t01)));
    __m128i bottom = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(t10)), _mm_cvtsi32_si128(int32_t(t11)));
    __m128i both = _mm_unpacklo_epi64(top, bottom);
    __m128i h_top = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(both, z), wu), 8);
    __m128i h_bottom = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi8(both, z), wu), 8);
    __m128i v = _mm_srli_epi32(_mm_madd_epi16(_mm_or_si128(h_top, _mm_slli_epi32(h_bottom, 16)), wv), 8);
    v = _mm_packs_epi32(v, v);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
}

// The bilinear sample whose top-left tap is at row address `row`, column c,
// source row r; taps past the last column or row reuse it.
template <class S>
inline uint32_t bilinear_at(const OlvaneSurfaceDesc *src, const uint8_t *row, int32_t c, int32_t r, uint32_t u,
                            uint32_t v, uint32_t mask) {
    const int32_t dc = c + 1 < src->width ? S::bytes : 0;
    const int32_t dr = r + 1 < src->height ? src->pitch : 0;
    const uint8_t *p = row + c * S::bytes;
    const uint32_t t00 = read_back<S::format>(p), t01 = read_back<S::format>(p + dc),
                   t10 = read_back<S::format>(p + dr), t11 = read_back<S::format>(p + dr + dc);
    if (t00 == mask || t01 == mask || t10 == mask || t11 == mask) return 0;
    return interpolate(t00, t01, t10, t11, u >> 8 & 255, v >> 8 & 255);
}

template <class S>
uint32_t bilinear(const OlvaneSurfaceDesc *src, int32_t u, int32_t v, uint32_t mask) {
    const int32_t c = u >> 16, r = v >> 16;
    return bilinear_at<S>(src, src_row<S>(src, r), c, r, uint32_t(u), uint32_t(v), mask);
}

// a + ((b - a) * f >> 8) in 16-bit lanes, a and b 0 … 255, f7 the fraction
// f (0 … 255) times 128: the high half of 2(b - a) × 128f is exactly the
// rounded-down quotient.
inline __m128i lerp_lanes(__m128i a, __m128i b, __m128i f7) {
    __m128i d = _mm_sub_epi16(b, a);
    return _mm_add_epi16(a, _mm_mulhi_epi16(_mm_add_epi16(d, d), f7));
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
    auto pair = [](const uint8_t *p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)); };
    const int32_t pitch = src->pitch;
    const __m128i top01 = _mm_unpacklo_epi64(pair(at[0]), pair(at[1])), top23 = _mm_unpacklo_epi64(pair(at[2]), pair(at[3]));
    const __m128i bot01 = _mm_unpacklo_epi64(pair(at[0] + pitch), pair(at[1] + pitch)),
                  bot23 = _mm_unpacklo_epi64(pair(at[2] + pitch), pair(at[3] + pitch));
    const __m128i m = _mm_set1_epi32(int32_t(mask));
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(top01, m), _mm_cmpeq_epi32(top23, m)),
                               _mm_or_si128(_mm_cmpeq_epi32(bot01, m), _mm_cmpeq_epi32(bot23, m)));
    if (_mm_movemask_epi8(hit)) return false;

    // Weights, one per pixel spread over its four channels: [f0 ×4, f1 ×4], [f2 ×4, f3 ×4].
    auto weights = [](__m128i pos, __m128i &w01, __m128i &w23) {
        __m128i f = _mm_and_si128(_mm_srli_epi32(pos, 8), _mm_set1_epi32(255));
        f = _mm_packs_epi32(f, f);
        f = _mm_unpacklo_epi16(f, f);
        w01 = _mm_unpacklo_epi32(f, f);
        w23 = _mm_unpackhi_epi32(f, f);
    };
    __m128i wu01, wu23, wv01, wv23;
    weights(_mm_add_epi32(_mm_set1_epi32(int32_t(w.u)), steps_u), wu01, wu23);
    weights(_mm_add_epi32(_mm_set1_epi32(int32_t(w.v)), steps_v), wv01, wv23);
    const __m128i z = _mm_setzero_si128();
    auto lerp = [](__m128i a, __m128i b, __m128i f) { return lerp_lanes(a, b, _mm_slli_epi16(f, 7)); };
    // Two pixels: left taps of both, then right taps of both, per row.
    auto two = [&](__m128i top, __m128i bottom, __m128i wu, __m128i wv) {
        top = _mm_shuffle_epi32(top, _MM_SHUFFLE(3, 1, 2, 0));
        bottom = _mm_shuffle_epi32(bottom, _MM_SHUFFLE(3, 1, 2, 0));
        __m128i h_top = lerp(_mm_unpacklo_epi8(top, z), _mm_unpackhi_epi8(top, z), wu);
        __m128i h_bottom = lerp(_mm_unpacklo_epi8(bottom, z), _mm_unpackhi_epi8(bottom, z), wu);
        return lerp(h_top, h_bottom, wv);
    };
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out),
                     _mm_packus_epi16(two(top01, bot01, wu01, wv01), two(top23, bot23, wu23, wv23)));
    return true;
}

// Four bilinear samples of consecutive texels of one row pair (unit u step,
// no v step): the fractions are the same for all four, the taps two
// unaligned loads per row. Declines like bilinear4.
template <class S>
inline bool bilinear4_row(const OlvaneSurfaceDesc *src, const Walk &w, uint32_t mask, uint32_t *out) {
    const int32_t c = w.col(), r = w.row();
    if (c + 4 >= src->width || r + 1 >= src->height) return false;
    const uint8_t *p = src_row<S>(src, r) + c * 4;
    auto load = [](const uint8_t *q) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(q)); };
    const __m128i t0 = load(p), t1 = load(p + 4), b0 = load(p + src->pitch), b1 = load(p + src->pitch + 4);
    const __m128i m = _mm_set1_epi32(int32_t(mask));
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(t0, m), _mm_cmpeq_epi32(t1, m)),
                               _mm_or_si128(_mm_cmpeq_epi32(b0, m), _mm_cmpeq_epi32(b1, m)));
    if (_mm_movemask_epi8(hit)) return false;
    const __m128i fu = _mm_set1_epi16(int16_t((w.u >> 8 & 255) << 7)), fv = _mm_set1_epi16(int16_t((w.v >> 8 & 255) << 7));
    const __m128i z = _mm_setzero_si128();
    auto half = [&](__m128i (*unpack)(__m128i, __m128i)) {
        __m128i top = lerp_lanes(unpack(t0, z), unpack(t1, z), fu);
        __m128i bottom = lerp_lanes(unpack(b0, z), unpack(b1, z), fu);
        return lerp_lanes(top, bottom, fv);
    };
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(half(_mm_unpacklo_epi8), half(_mm_unpackhi_epi8)));
    return true;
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
    uint32_t *out = textured_state.texel_line;
    TexelRun *run = textured_state.runs;
    int32_t start = -1;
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
                    if (start < 0) start = i;
                    const __m128i z = _mm_setzero_si128();
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), fields_to_texels<S>(_mm_unpacklo_epi16(raw, z)));
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 4), fields_to_texels<S>(_mm_unpackhi_epi16(raw, z)));
                    out += 8;
                }
                if (i == count) break;
                retry = i + 8;
            }
        }
        if constexpr (Filtered && S::bytes == 4) {
            // Whole groups of four kept pixels go the vector way; a declined
            // group is taken singly before the next try.
            if (i >= retry) {
                while (i + 4 <= count && (unit ? bilinear4_row<S>(src, w, reduced, out)
                                               : bilinear4<S>(src, w, steps_u, steps_v, reduced, out))) {
                    if (start < 0) start = i;
                    out += 4, i += 4;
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
            if (start >= 0) *run++ = {start, i - start}, start = -1;
            continue;
        }
        if (start < 0) start = i;
        if constexpr (Filtered) *out++ = bilinear_at<S>(src, row, w.col(), w.row(), w.u, w.v, reduced);
        else *out++ = read_back<S::format>(p);
    }
    if (start >= 0) *run++ = {start, count - start};
    return int32_t(run - textured_state.runs) * 2;
}

template <class S>
int32_t masked_fetch(const OlvaneSurfaceDesc *src, int32_t count, int32_t u, int32_t v, int32_t du, int32_t dv) {
    return run_fetch<S, false>(src, count, u, v, du, dv);
}
template <class S>
int32_t filtered_fetch(const OlvaneSurfaceDesc *src, int32_t count, int32_t u, int32_t v, int32_t du, int32_t dv) {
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
