// Rectangle blits between any two pixel formats, with a mask colour and,
// for alpha-carrying sources, per-pixel blending. One template over the
// destination and source format traits makes every pair's routine; the pair
// is picked once per call from a table.
#include <immintrin.h>

#include <array>
#include <cstring>
#include <utility>

#include "blit/blit_clip.h"
#include "blit/copy_rows.h"
#include "core/draw_mode.h"
#include "primitives/span_run.h"

namespace olvane::blit {
namespace {

// Which value a pair tests against the mask colour: the source pixel as
// stored, or the pixel after conversion to the destination format.
enum class MaskOn { None, Source, Converted };
// How the mask colour arrives: as the value to compare, or as 0x00RRGGBB to
// be converted to the destination's or the source's format.
enum class MaskAs { Raw, ToDest, ToSource };

template <class D, class S>
struct Pair {
    static constexpr bool same = D::format == S::format;
    // Alpha sources blend into every other format.
    static constexpr bool alpha = S::format == PIXFMT_ARGB && D::format != PIXFMT_ARGB;
    // Alpha-carrying destinations take alpha-carrying sources only.
    static constexpr bool supported = D::format != PIXFMT_ARGB || S::format == PIXFMT_ARGB;
    // Same-format and alpha pairs refuse any mode bit besides transparency.
    static constexpr bool strict = same || alpha;
    // The 16-bit conversions between 565 and 555 have no transparency.
    static constexpr MaskOn mask_on = D::bytes == 2 && S::bytes == 2 && !same ? MaskOn::None
                                      : S::format == PIXFMT_RGB24 && !same    ? MaskOn::Converted
                                                                              : MaskOn::Source;
    static constexpr MaskAs mask_as = same || alpha                          ? MaskAs::ToDest
                                      : D::format == PIXFMT_XRGB && S::bytes == 2 ? MaskAs::ToSource
                                                                                  : MaskAs::Raw;

    static uint32_t mask_value(uint32_t mask) {
        if constexpr (mask_as == MaskAs::ToDest) return rgb_for_buffer(mask, D::format);
        else if constexpr (mask_as == MaskAs::ToSource) return rgb_for_buffer(mask, S::format);
        else return mask;
    }
};

// A source pixel value as 0x00RRGGBB (16-bit fields with their low bits
// zero; RGB24 values already are; 32-bit words whole).
template <class S>
inline uint32_t to_rgb(uint32_t s) {
    if constexpr (S::bytes == 2) return buffer_to_rgb(s, S::format);
    else return s;
}

template <class D, class S>
inline uint32_t convert(uint32_t s) {
    if constexpr (D::format == S::format) return s;
    else return rgb_for_buffer(to_rgb<S>(s), D::format);
}

// One alpha-source pixel onto the destination pixel at dp.
template <class D>
inline void alpha_pixel(uint8_t *dp, uint32_t s) {
    int32_t a = int32_t(s >> 24);
    if constexpr (D::bytes == 2) {
        int32_t a6 = a >> 2;
        if (a6 == 0) return;
        uint32_t sv = rgb_for_buffer(s, D::format);
        if (a6 == 63) {
            D::store(dp, sv);
            return;
        }
        // On the fields themselves: the same as the 8-bit rule on channels
        // cut to their top bits.
        D::store(dp, rule::per_channel<D, Top::Zero>(sv, D::load(dp), [a6](uint32_t c, uint32_t d, uint32_t, int) {
                     return uint32_t(int32_t(d) + ((int32_t(c) - int32_t(d)) * a6 >> 6));
                 }));
    } else {
        if (a == 0) return;
        if (a >= 254) {
            D::store(dp, s);
            return;
        }
        D::store(dp, rule::per_channel<D, Top::Zero>(s, D::load(dp), [a](uint32_t c, uint32_t d, uint32_t, int) {
                     return uint32_t(int32_t(d) + ((int32_t(c) - int32_t(d)) * a >> 8));
                 }));
    }
}

template <class D, class S, bool Masked>
inline void row_scalar(uint8_t *dp, const uint8_t *sp, int32_t n, uint32_t maskv) {
    using P = Pair<D, S>;
    if constexpr (P::same && !Masked) {
        std::memmove(dp, sp, size_t(n) * D::bytes);
    } else {
        for (; n > 0; --n, dp += D::bytes, sp += S::bytes) {
            uint32_t s = S::load(sp);
            if constexpr (Masked && P::mask_on == MaskOn::Source)
                if (s == maskv) continue;
            if constexpr (P::alpha) {
                alpha_pixel<D>(dp, s);
            } else {
                uint32_t c = convert<D, S>(s);
                if constexpr (Masked && P::mask_on == MaskOn::Converted)
                    if (c == maskv) continue;
                D::store(dp, c);
            }
        }
    }
}

// ---- Vector paths (the MMX state's) ------------------------------------------


template <int N>
inline __m128i shift_left(__m128i v) {
    if constexpr (N >= 0) return _mm_slli_epi32(v, N);
    else return _mm_srli_epi32(v, -N);
}

// Where the top bits of 8-bit channel K land in 0x00RRGGBB for a field of
// the format's width.
template <class F, int K>
constexpr int rgb_position = 16 - 8 * K + 8 - F::channels[K].bits;

// Four pixel values in 32-bit lanes to 0x00RRGGBB; the shifts and masks
// are constants of the format.
template <class S, int K>
inline __m128i field_to_rgb(__m128i v) {
    constexpr Channel ch = S::channels[K];
    constexpr int pos = rgb_position<S, K>;
    return _mm_and_si128(shift_left<pos - ch.shift>(v), _mm_set1_epi32(int32_t(ch.max() << pos)));
}
template <class S>
inline __m128i to_rgb_vec(__m128i v) {
    if constexpr (S::bytes == 2)
        return _mm_or_si128(_mm_or_si128(field_to_rgb<S, 0>(v), field_to_rgb<S, 1>(v)), field_to_rgb<S, 2>(v));
    else return v;
}

// Eight pixels as two vectors of 32-bit lanes, 16-bit values zero-extended.
struct Eight {
    __m128i lo, hi;
};

template <class F>
inline Eight load8(const uint8_t *p) {
    if constexpr (F::bytes == 2) {
        __m128i v = load(p), z = _mm_setzero_si128();
        return {_mm_unpacklo_epi16(v, z), _mm_unpackhi_epi16(v, z)};
    } else {
        return {load(p), load(p + 16)};
    }
}

template <class F>
inline void store8(uint8_t *p, const Eight &e) {
    if constexpr (F::bytes == 2) {
        store(p, span::pack_low_halves(e.lo, e.hi));
    } else {
        store(p, e.lo);
        store(p + 16, e.hi);
    }
}

inline __m128i select(__m128i keep, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(keep, a), _mm_andnot_si128(keep, b));
}

// Same format, transparent: native lanes, mask-coloured pixels keep the
// destination's value.
template <class F>
inline void row_masked_same(uint8_t *dp, const uint8_t *sp, int32_t n, uint32_t maskv) {
    constexpr int32_t per = 16 / F::bytes;
    const __m128i m = span::broadcast<F>(maskv);
    for (; n >= per; n -= per, dp += 16, sp += 16) {
        __m128i s = load(sp);
        __m128i eq = F::bytes == 2 ? _mm_cmpeq_epi16(s, m) : _mm_cmpeq_epi32(s, m);
        int bits = _mm_movemask_epi8(eq);
        if (bits == 0xFFFF) continue;
        store(dp, bits ? select(eq, load(dp), s) : s);
    }
    row_scalar<F, F, true>(dp, sp, n, maskv);
}

// 0x00RRGGBB in 32-bit lanes to 16-bit pixel values in the lanes' top
// halves. Green's top bits already sit k places above their field; one
// multiply-add moves red and blue to the same k places above theirs.
template <class D>
inline __m128i rgb_to_high16(__m128i c) {
    constexpr Channel r = D::channels[0], g = D::channels[1], b = D::channels[2];
    constexpr int k = 16 - g.bits - g.shift;
    static_assert(r.bits == 5 && b.bits == 5 && b.shift == 0 && k >= 3 && r.shift + k - 3 < 15);
    constexpr uint32_t green = ((1u << g.bits) - 1) << (16 - g.bits);
    // Lanes of 16 bits: blue's and red's top five bits, each at bits 3 … 7.
    __m128i rb = _mm_and_si128(c, _mm_set1_epi32(0x00F800F8));
    __m128i t = _mm_madd_epi16(rb, _mm_set1_epi32(int32_t((1u << (r.shift + k - 3)) << 16 | 1u << (k - 3))));
    t = _mm_or_si128(t, _mm_and_si128(c, _mm_set1_epi32(int32_t(green))));
    return _mm_slli_epi32(t, 16 - k);
}

template <class D>
inline __m128i pack_high_halves(__m128i a, __m128i b) {
    return _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16));
}

// Conversions between 16-bit and 32-bit formats, eight pixels a step.
template <class D, class S, bool Masked>
inline void row_convert(uint8_t *dp, const uint8_t *sp, int32_t n, uint32_t maskv) {
    const __m128i m = _mm_set1_epi32(int32_t(maskv));
    // Single pixels up to a 16-byte boundary of the destination.
    int32_t head = span::head_pixels<D>(dp, n);
    row_scalar<D, S, Masked>(dp, sp, head, maskv);
    dp += head * D::bytes;
    sp += head * S::bytes;
    n -= head;
#pragma GCC unroll 4
    for (; n >= 8; n -= 8, dp += 8 * D::bytes, sp += 8 * S::bytes) {
        Eight s = load8<S>(sp);
        __m128i lo = to_rgb_vec<S>(s.lo), hi = to_rgb_vec<S>(s.hi);
        if constexpr (D::bytes == 2) {
            __m128i out = pack_high_halves<D>(rgb_to_high16<D>(lo), rgb_to_high16<D>(hi));
            if constexpr (Masked) {
                __m128i eq = _mm_packs_epi32(_mm_cmpeq_epi32(s.lo, m), _mm_cmpeq_epi32(s.hi, m));
                if (_mm_movemask_epi8(eq)) out = select(eq, load(dp), out);
            }
            store(dp, out);
        } else {
            Eight out{lo, hi};
            if constexpr (Masked) {
                __m128i eq_lo = _mm_cmpeq_epi32(s.lo, m), eq_hi = _mm_cmpeq_epi32(s.hi, m);
                if (_mm_movemask_epi8(_mm_or_si128(eq_lo, eq_hi))) {
                    Eight d = load8<D>(dp);
                    out = {select(eq_lo, d.lo, out.lo), select(eq_hi, d.hi, out.hi)};
                }
            }
            store8<D>(dp, out);
        }
    }
    row_scalar<D, S, Masked>(dp, sp, n, maskv);
}

// Four alpha-source pixels: which are left out and which are nearly opaque.
template <bool Masked>
struct AlphaGroup {
    __m128i s, skip, full;
    AlphaGroup(const uint8_t *sp, __m128i m) {
        s = load(sp);
        __m128i a = _mm_srli_epi32(s, 24);
        skip = _mm_cmpeq_epi32(a, _mm_setzero_si128());
        full = _mm_cmpgt_epi32(a, _mm_set1_epi32(253));
        if constexpr (Masked) {
            skip = _mm_or_si128(skip, _mm_cmpeq_epi32(s, m));
            full = _mm_andnot_si128(skip, full);
        }
    }
    __m128i over(__m128i d) const {
        const __m128i rb_mask = _mm_set1_epi32(0x00FF00FF);
        // Green and alpha in 16-bit lanes; the alpha copied into both lanes
        // of its pixel is the weight.
        __m128i sga = _mm_srli_epi16(s, 8);
        __m128i w = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sga, _MM_SHUFFLE(3, 3, 1, 1)), _MM_SHUFFLE(3, 3, 1, 1));
        w = _mm_max_epi16(w, _mm_and_si128(full, _mm_set1_epi16(256)));
        if constexpr (Masked) w = _mm_andnot_si128(skip, w);
        __m128i nw = _mm_sub_epi16(_mm_set1_epi16(256), w);
        __m128i rb = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(d, rb_mask), nw),
                                                  _mm_mullo_epi16(_mm_and_si128(s, rb_mask), w)),
                                    8);
        __m128i ga = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(d, 8), nw), _mm_mullo_epi16(sga, w));
        // The top byte stays the destination's where the pixel is left out
        // and becomes the source's where it is copied: both come out of the
        // weights. Blended pixels get 0 there.
        __m128i clear_top = _mm_andnot_si128(_mm_or_si128(skip, full), _mm_set1_epi32(int32_t(0xFF000000)));
        return _mm_or_si128(rb, _mm_and_si128(ga, _mm_andnot_si128(clear_top, _mm_set1_epi32(int32_t(0xFF00FF00)))));
    }
};

// Alpha source onto a 32-bit destination, on the packed red-and-blue and
// green-and-alpha halves. Each pixel gets a weight w: its alpha, 256 when
// nearly opaque, 0 when left out; every channel becomes
// (d * (256 - w) + s * w) >> 8, the same as d + floor((s - d) * w / 256),
// within an unsigned 16-bit lane. Four pixels a step; a step that is all
// clear or all opaque skips the arithmetic.
template <class D, bool Masked>
inline void row_alpha32(uint8_t *dp, const uint8_t *sp, int32_t n, uint32_t maskv) {
    const __m128i m = _mm_set1_epi32(int32_t(maskv));
    // Unrolled: the loop's own work is a fair share of so short a body.
#pragma GCC unroll 4
    for (; n >= 4; n -= 4, dp += 16, sp += 16) {
        AlphaGroup<Masked> g(sp, m);
        if (_mm_movemask_epi8(g.skip) == 0xFFFF) continue;
        store(dp, _mm_movemask_epi8(g.full) == 0xFFFF ? g.s : g.over(load(dp)));
    }
    row_scalar<D, FormatTraits<PIXFMT_ARGB>, Masked>(dp, sp, n, maskv);
}

// Alpha source onto a 16-bit destination, eight pixels a step, on the fields
// themselves: the weight is the alpha's top six bits, 64 when they are all
// set, 0 when the pixel is left out, and every field becomes
// (d * (64 - w) + c * w) >> 6, the same as d + floor((c - d) * w / 64).
// Pixels left out keep their whole value, the spare top bit included.
template <class D, bool Masked>
inline void row_alpha16(uint8_t *dp, const uint8_t *sp, int32_t n, uint32_t maskv) {
    const __m128i m = _mm_set1_epi32(int32_t(maskv));
    for (; n >= 8; n -= 8, dp += 16, sp += 32) {
        const __m128i s0 = load(sp), s1 = load(sp + 16);
        __m128i w = _mm_packs_epi32(_mm_srli_epi32(s0, 26), _mm_srli_epi32(s1, 26));
        w = _mm_sub_epi16(w, _mm_cmpeq_epi16(w, _mm_set1_epi16(63)));  // 63 -> 64
        if constexpr (Masked)
            w = _mm_andnot_si128(_mm_packs_epi32(_mm_cmpeq_epi32(s0, m), _mm_cmpeq_epi32(s1, m)), w);
        const __m128i skip = _mm_cmpeq_epi16(w, _mm_setzero_si128());
        if (_mm_movemask_epi8(skip) == 0xFFFF) continue;
        const __m128i c = pack_high_halves<D>(rgb_to_high16<D>(s0), rgb_to_high16<D>(s1));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(w, _mm_set1_epi16(64))) == 0xFFFF) {
            store(dp, c);
            continue;
        }
        const __m128i d = load(dp), nw = _mm_sub_epi16(_mm_set1_epi16(64), w);
        __m128i out = _mm_setzero_si128();
        auto field = [&]<Channel ch>() {
            const __m128i max = _mm_set1_epi16(int16_t(ch.max()));
            __m128i cf = _mm_and_si128(_mm_srli_epi16(c, ch.shift), max);
            __m128i df = _mm_and_si128(_mm_srli_epi16(d, ch.shift), max);
            __m128i f = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(df, nw), _mm_mullo_epi16(cf, w)), 6);
            out = _mm_or_si128(out, _mm_slli_epi16(f, ch.shift));
        };
        field.template operator()<D::channels[0]>();
        field.template operator()<D::channels[1]>();
        field.template operator()<D::channels[2]>();
        store(dp, select(skip, d, out));
    }
    row_scalar<D, FormatTraits<PIXFMT_ARGB>, Masked>(dp, sp, n, maskv);
}

// Four 3-byte pixels (twelve bytes, red first) to and from 32-bit lanes
// holding the bytes in the same order, 0x00BBGGRR.
inline __m128i load_rgb24x4(const uint8_t *p) {
    uint32_t last;
    std::memcpy(&last, p + 8, 4);
    const __m128i v = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)),
                                         _mm_cvtsi32_si128(int32_t(last)));
    const __m128i low3 = _mm_set1_epi32(0x00FFFFFF);
    return _mm_and_si128(_mm_or_si128(_mm_or_si128(_mm_and_si128(v, _mm_setr_epi32(0x00FFFFFF, 0, 0, 0)),
                                                   _mm_and_si128(_mm_slli_si128(v, 1), _mm_setr_epi32(0, -1, 0, 0))),
                                      _mm_or_si128(_mm_and_si128(_mm_slli_si128(v, 2), _mm_setr_epi32(0, 0, -1, 0)),
                                                   _mm_and_si128(_mm_slli_si128(v, 3), _mm_setr_epi32(0, 0, 0, -1)))),
                         low3);
}
inline void store_rgb24x4(uint8_t *p, __m128i v) {
    v = _mm_and_si128(v, _mm_set1_epi32(0x00FFFFFF));
    const __m128i packed =
        _mm_or_si128(_mm_or_si128(_mm_and_si128(v, _mm_setr_epi32(-1, 0, 0, 0)),
                                  _mm_srli_si128(_mm_and_si128(v, _mm_setr_epi32(0, -1, 0, 0)), 1)),
                     _mm_or_si128(_mm_srli_si128(_mm_and_si128(v, _mm_setr_epi32(0, 0, -1, 0)), 2),
                                  _mm_srli_si128(_mm_and_si128(v, _mm_setr_epi32(0, 0, 0, -1)), 3)));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(p), packed);
    const uint32_t last = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(packed, 8)));
    std::memcpy(p + 8, &last, 4);
}

// Alpha source onto a 24-bit destination: the 32-bit rule on lanes whose
// red and blue bytes are swapped to the stored order, four pixels a step.
template <bool Masked>
inline void row_alpha24(uint8_t *dp, const uint8_t *sp, int32_t n, uint32_t maskv) {
    const __m128i m = _mm_set1_epi32(int32_t(maskv));
    const __m128i byte0 = _mm_set1_epi32(0xFF), green_alpha = _mm_set1_epi32(int32_t(0xFF00FF00));
    for (; n >= 4; n -= 4, dp += 12, sp += 16) {
        AlphaGroup<Masked> g(sp, m);
        if (_mm_movemask_epi8(g.skip) == 0xFFFF) continue;
        g.s = _mm_or_si128(_mm_or_si128(_mm_and_si128(g.s, green_alpha), _mm_slli_epi32(_mm_and_si128(g.s, byte0), 16)),
                           _mm_and_si128(_mm_srli_epi32(g.s, 16), byte0));
        store_rgb24x4(dp, _mm_movemask_epi8(g.full) == 0xFFFF ? g.s : g.over(load_rgb24x4(dp)));
    }
    row_scalar<FormatTraits<PIXFMT_RGB24>, FormatTraits<PIXFMT_ARGB>, Masked>(dp, sp, n, maskv);
}

template <class D, class S, bool Masked, bool Vector>
inline void row(uint8_t *dp, const uint8_t *sp, int32_t n, uint32_t maskv) {
    using P = Pair<D, S>;
    constexpr bool vector_formats = (D::bytes == 2 || D::bytes == 4) && (S::bytes == 2 || S::bytes == 4);
    if constexpr (!Vector) row_scalar<D, S, Masked>(dp, sp, n, maskv);
    else if constexpr (P::same && !Masked) copy_row(dp, sp, size_t(n) * D::bytes);  // (blit_rect copies whole rects)
    else if constexpr (P::alpha && D::bytes == 4) row_alpha32<D, Masked>(dp, sp, n, maskv);
    else if constexpr (P::alpha && D::bytes == 2) row_alpha16<D, Masked>(dp, sp, n, maskv);
    else if constexpr (P::alpha) row_alpha24<Masked>(dp, sp, n, maskv);
    else if constexpr (!vector_formats) row_scalar<D, S, Masked>(dp, sp, n, maskv);
    else if constexpr (P::same) row_masked_same<D>(dp, sp, n, maskv);
    else row_convert<D, S, Masked>(dp, sp, n, maskv);
}

using BlitFn = void (*)(const Buffer &dest, const Buffer &src, const BlitRect &r, uint32_t mask);

template <class D, class S, bool Masked, bool Vector>
void blit_rect(const Buffer &dest, const Buffer &src, const BlitRect &r, uint32_t mask) {
    const uint32_t maskv = Pair<D, S>::mask_value(mask);
    const int32_t w = r.width(), h = r.height();
    if constexpr (Vector && Pair<D, S>::same && !Masked) {
        copy_rows(dest.row(r.dy) + r.dx * D::bytes, dest.pitch, src.row(r.sy1) + r.sx1 * S::bytes, src.pitch,
                  w * D::bytes, h);
        return;
    }
    for (int32_t y = 0; y < h; ++y)
        row<D, S, Masked, Vector>(dest.row(r.dy + y) + r.dx * D::bytes, src.row(r.sy1 + y) + r.sx1 * S::bytes, w,
                                  maskv);
}

struct BlitEntry {
    BlitFn fn;
    bool strict;
};

using PairTable = std::array<std::array<BlitEntry, FORMAT_SLOTS>, FORMAT_SLOTS>;  // [dest][source]

template <bool Vector, bool Masked, int32_t Dest, int32_t Source>
constexpr BlitEntry make_entry() {
    if constexpr (Dest == 0 || Source == 0) {
        return {nullptr, false};
    } else {
        using D = FormatTraits<Dest>;
        using S = FormatTraits<Source>;
        using P = Pair<D, S>;
        if constexpr (!P::supported) return {nullptr, false};
        else return {&blit_rect<D, S, Masked && P::mask_on != MaskOn::None, Vector>, P::strict};
    }
}

template <bool Vector, bool Masked, size_t... I>
constexpr PairTable make_pair_table(std::index_sequence<I...>) {
    PairTable t{};
    ((t[I / FORMAT_SLOTS][I % FORMAT_SLOTS] =
          make_entry<Vector, Masked, int32_t(I / FORMAT_SLOTS), int32_t(I % FORMAT_SLOTS)>()),
     ...);
    return t;
}

template <bool Vector, bool Masked>
constexpr PairTable pair_table =
    make_pair_table<Vector, Masked>(std::make_index_sequence<FORMAT_SLOTS * FORMAT_SLOTS>{});

// Indexed by [MMX state][transparent].
constexpr const PairTable *blit_tables[2][2] = {{&pair_table<false, false>, &pair_table<false, true>},
                                                {&pair_table<true, false>, &pair_table<true, true>}};

}  // namespace
}  // namespace olvane::blit

using namespace olvane;

QUORB_API(void) Olvane_Blit(int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2, int32_t dx, int32_t dy, uint32_t mask,
                            int32_t mode) {
    blit::BlitRect r{sx1, sy1, sx2, sy2, dx, dy};
    if (!blit::clip(r, draw_state.viewport) || r.width() < 1) return;
    const Buffer &dest = draw_state.dest, &src = draw_state.src;
    if (!valid_format(dest.format) || !valid_format(src.format)) return;
    const blit::BlitEntry &e = (*blit::blit_tables[draw_state.mmx & 1][mode & 1])[dest.format][src.format];
    if (!e.fn || (e.strict && (mode & ~1))) return;
    e.fn(dest, src, r, mask);
}
