// Output routines of textured spans: one per output mode and destination
// format, each writing the texel line along the run table in one of three
// ways (unmasked, masked under the output mode, through the source's alpha).
#include <emmintrin.h>

#include <cstring>
#include <type_traits>

#include "core/draw_mode.h"
#include "polygons/textured.h"
#include "primitives/span_run.h"

namespace olvane {
namespace {

// ---- Output modes, on a texel already in the destination's form ---------------
// The arithmetic modes treat every byte of a 32-bit word as a channel, the
// 50 % mix clears the top byte.

struct OutCopy {
    static constexpr bool reads_dest = false;
    template <class F>
    static constexpr uint32_t pixel(uint32_t t, uint32_t, int32_t) { return t; }
};
struct OutLevel {
    static constexpr bool reads_dest = true;
    template <class F>
    static constexpr uint32_t pixel(uint32_t t, uint32_t d, int32_t level) {
        return rule::per_channel<F, Top::Channel>(t, d, [level](uint32_t tv, uint32_t dv, uint32_t, int) {
            return uint32_t(int32_t(dv) + ((int32_t(tv) - int32_t(dv)) * level >> 8));
        });
    }
};
struct OutHalf {
    static constexpr bool reads_dest = true;
    template <class F>
    static constexpr uint32_t pixel(uint32_t t, uint32_t d, int32_t) {
        return rule::per_channel<F, Top::Zero>(t, d,
                                               [](uint32_t tv, uint32_t dv, uint32_t, int) { return (tv >> 1) + (dv >> 1); });
    }
};
struct OutAdd {
    static constexpr bool reads_dest = true;
    template <class F>
    static constexpr uint32_t pixel(uint32_t t, uint32_t d, int32_t) {
        return OpAdd::pixel<F, Top::Channel>(t, d, {});
    }
};
struct OutSub {
    static constexpr bool reads_dest = true;
    template <class F>
    static constexpr uint32_t pixel(uint32_t t, uint32_t d, int32_t) {
        return OpSub::pixel<F, Top::Channel>(t, d, {});
    }
};

// A texel (0x00RRGGBB, or a whole word from a 32-bit source) in the
// destination's form.
template <class F>
constexpr uint32_t dest_value(uint32_t t) {
    return rgb_for_buffer(t, F::format);
}

// Four 0x00RRGGBB texels to 16-bit pixel values in 32-bit lanes, as
// dest_value does one.
template <class F>
inline __m128i texels_to_fields(__m128i t) {
    static constexpr int place[3] = {16, 8, 0};
    __m128i v = _mm_setzero_si128();
    for (int k = 0; k < 3; ++k) {
        const Channel ch = F::channels[k];
        __m128i c = _mm_and_si128(_mm_srli_epi32(t, place[k] + 8 - ch.bits), _mm_set1_epi32(int32_t(ch.max())));
        v = _mm_or_si128(v, _mm_slli_epi32(c, ch.shift));
    }
    return v;
}

// ---- Per-pixel alpha of format-5 sources ------------------------------------------
// The alpha is cut to the weight the format can show; no weight leaves the
// pixel, a full one copies the texel.
template <class F>
struct AlphaSteps {
    static constexpr int shift = F::format == PIXFMT_565 ? 3 : F::format == PIXFMT_555 ? 4 : 0;
    static constexpr int bits = 8 - shift;
    static constexpr uint32_t copy_from = F::format == PIXFMT_565 ? 29 : F::format == PIXFMT_555 ? 15 : 253;
};

template <class F>
inline void alpha_pixel(uint8_t *p, uint32_t t) {
    using A = AlphaSteps<F>;
    const uint32_t w = (t >> 24) >> A::shift;
    if (w == 0) return;
    if (w >= A::copy_from) {
        F::store(p, dest_value<F>(t));
        return;
    }
    const uint32_t d = read_back<F::format>(p);
    uint32_t r = 0;
    for (int s = 0; s < 24; s += 8) {
        int32_t tv = int32_t(t >> s & 255), dv = int32_t(d >> s & 255);
        r |= uint32_t(dv + ((tv - dv) * int32_t(w) >> A::bits)) << s;
    }
    F::store(p, rgb_for_buffer(r, F::format));
}

// ---- Writing runs ---------------------------------------------------------------------

template <class F, class Op>
inline void combine_run(uint8_t *p, const uint32_t *t, int32_t n, int32_t level) {
    if constexpr (std::is_same_v<Op, OutCopy> && F::bytes == 4) {
        // 32-bit texels are stored as they are.
        std::memcpy(p, t, size_t(n) * 4);
        return;
    } else if constexpr (std::is_same_v<Op, OutCopy> && F::bytes == 2) {
        // Eight texels per step: each channel's top bits moved into its field.
        for (; n >= 8; n -= 8, t += 8, p += 16) {
            __m128i lo = texels_to_fields<F>(_mm_loadu_si128(reinterpret_cast<const __m128i *>(t)));
            __m128i hi = texels_to_fields<F>(_mm_loadu_si128(reinterpret_cast<const __m128i *>(t + 4)));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(p), span::pack_low_halves(lo, hi));
        }
    }
    for (int32_t i = 0; i < n; ++i, p += F::bytes) {
        uint32_t d = Op::reads_dest ? F::load(p) : 0;
        F::store(p, Op::template pixel<F>(dest_value<F>(t[i]), d, level));
    }
}

template <class F>
inline void plain_run(uint8_t *p, uint32_t value, int32_t n) {
    if constexpr (F::bytes == 4) {
        // Four pixels per store.
        const __m128i four = _mm_set1_epi32(int32_t(value));
        for (; n >= 4; n -= 4, p += 16) _mm_storeu_si128(reinterpret_cast<__m128i *>(p), four);
    }
    for (int32_t i = 0; i < n; ++i, p += F::bytes) F::store(p, value);
}

// Every pixel of the span: the runs (copied, or 50 % mixed on 32-bit
// destinations in output mode 3) and between them the mask colour.
template <class F, class Op>
void unmasked_span(uint8_t *row, int32_t width, int32_t pairs, uint32_t mask, int32_t level) {
    using RunOp = std::conditional_t<F::bytes == 4 && std::is_same_v<Op, OutHalf>, OutHalf, OutCopy>;
    const uint32_t gap = dest_value<F>(mask);
    const uint32_t *t = textured_state.texel_line;
    int32_t pos = 0;
    for (const TexelRun *r = textured_state.runs; r != textured_state.runs + pairs; ++r) {
        plain_run<F>(row + pos * F::bytes, gap, r->offset - pos);
        combine_run<F, RunOp>(row + r->offset * F::bytes, t, r->length, level);
        t += r->length;
        pos = r->offset + r->length;
    }
    plain_run<F>(row + pos * F::bytes, gap, width - pos);
}

template <class F, class Op>
void masked_span(uint8_t *row, int32_t pairs, int32_t level) {
    const uint32_t *t = textured_state.texel_line;
    for (const TexelRun *r = textured_state.runs; r != textured_state.runs + pairs; ++r) {
        combine_run<F, Op>(row + r->offset * F::bytes, t, r->length, level);
        t += r->length;
    }
}

template <class F>
void alpha_span(uint8_t *row, int32_t pairs) {
    const uint32_t *t = textured_state.texel_line;
    for (const TexelRun *r = textured_state.runs; r != textured_state.runs + pairs; ++r) {
        uint8_t *p = row + r->offset * F::bytes;
        for (int32_t i = 0; i < r->length; ++i, p += F::bytes) alpha_pixel<F>(p, t[i]);
        t += r->length;
    }
}

template <class F, class Op>
void output_span(const OlvaneSurfaceDesc *dest, int32_t x, int32_t y, int32_t width, int32_t run_words, uint32_t mask,
                 uint32_t flags) {
    uint8_t *row = dest->pixels + y * dest->pitch + x * F::bytes;
    const int32_t pairs = (run_words + 1) / 2;
    const int32_t level = int32_t(flags >> OUT_LEVEL_SHIFT & 255);
    if (!(flags & OUT_MASKED)) unmasked_span<F, Op>(row, width, pairs, mask, level);
    else if (flags & OUT_ALPHA_SRC) alpha_span<F>(row, pairs);
    else masked_span<F, Op>(row, pairs, level);
}

// The texel row writer: every texel converted, or those equal to the mask
// colour left out.
template <class F>
void write_texels(uint8_t *p, const uint32_t *texels, int32_t n, uint32_t mask, uint32_t flags) {
    if (!(flags & OUT_MASKED)) {
        combine_run<F, OutCopy>(p, texels, n, 0);
        return;
    }
    for (int32_t i = 0; i < n; ++i, p += F::bytes)
        if (texels[i] != mask) F::store(p, dest_value<F>(texels[i]));
}

template <class Op>
void fill_mode(OutputFn *by_format) {
    by_format[PIXFMT_565] = output_span<FormatTraits<PIXFMT_565>, Op>;
    by_format[PIXFMT_555] = output_span<FormatTraits<PIXFMT_555>, Op>;
    by_format[PIXFMT_RGB24] = output_span<FormatTraits<PIXFMT_RGB24>, Op>;
    // One routine for both 32-bit formats.
    by_format[PIXFMT_XRGB] = by_format[PIXFMT_ARGB] = output_span<FormatTraits<PIXFMT_XRGB>, Op>;
}

}  // namespace

void init_texel_writers(TexelWriteFn *table) {
    table[0] = nullptr;
    table[PIXFMT_565] = write_texels<FormatTraits<PIXFMT_565>>;
    table[PIXFMT_555] = write_texels<FormatTraits<PIXFMT_555>>;
    table[PIXFMT_RGB24] = write_texels<FormatTraits<PIXFMT_RGB24>>;
    table[PIXFMT_XRGB] = table[PIXFMT_ARGB] = write_texels<FormatTraits<PIXFMT_XRGB>>;
}

void init_output_routines(OutputFn (*table)[6]) {
    for (int m = 0; m < OUTPUT_MODES; ++m)
        for (int f = 0; f < 6; ++f) table[m][f] = nullptr;
    fill_mode<OutCopy>(table[1]);
    fill_mode<OutLevel>(table[2]);
    fill_mode<OutHalf>(table[3]);
    fill_mode<OutAdd>(table[4]);
    fill_mode<OutSub>(table[5]);
}

}  // namespace olvane
