// The textured span pipeline: fetch the texels of a span (nearest, as runs
// of unmasked texels, or bilinear), light them with the gouraud line, run
// the texel effects and hand them to the output routine. Spans longer than
// the texel line are drawn in pieces of at most TEXEL_LINE pixels.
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

// Two channels at a time: a moved towards b by f / 256, every channel of the
// word (alpha included) on its own, rounded down.
inline uint32_t lerp_word(uint32_t a, uint32_t b, uint32_t f) {
    const uint32_t g = 256 - f;
    uint32_t rb = ((a & 0x00FF00FF) * g + (b & 0x00FF00FF) * f) >> 8 & 0x00FF00FF;
    uint32_t ag = ((a >> 8 & 0x00FF00FF) * g + (b >> 8 & 0x00FF00FF) * f) & 0xFF00FF00;
    return rb | ag;
}

template <class S>
uint32_t bilinear(const OlvaneSurfaceDesc *src, int32_t u, int32_t v, uint32_t mask) {
    const int32_t c = u >> 16, r = v >> 16;
    const int32_t c1 = c + 1 < src->width ? c + 1 : c, r1 = r + 1 < src->height ? r + 1 : r;
    const uint8_t *top = src_row<S>(src, r), *bottom = src_row<S>(src, r1);
    const uint32_t t00 = read_back<S::format>(top + c * S::bytes), t01 = read_back<S::format>(top + c1 * S::bytes),
                   t10 = read_back<S::format>(bottom + c * S::bytes),
                   t11 = read_back<S::format>(bottom + c1 * S::bytes);
    if (t00 == mask || t01 == mask || t10 == mask || t11 == mask) return 0;
    const uint32_t fu = uint32_t(u) >> 8 & 255, fv = uint32_t(v) >> 8 & 255;
    return lerp_word(lerp_word(t00, t01, fu), lerp_word(t10, t11, fu), fv);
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
    for (int32_t i = 0; i < count; ++i, w.step()) {
        const uint8_t *p = src_row<S>(src, w.row()) + w.col() * S::bytes;
        const uint32_t raw = S::load(p);
        if (raw == key) {
            if (start >= 0) *run++ = {start, i - start}, start = -1;
            continue;
        }
        if (start < 0) start = i;
        if constexpr (Filtered) *out++ = bilinear<S>(src, int32_t(w.u), int32_t(w.v), reduced);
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
