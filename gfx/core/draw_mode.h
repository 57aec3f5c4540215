// Draw modes: how a colour is combined with the pixel under it.
//
// Each mode is one record holding its rule twice: `pixel`, the per-channel
// rule on one pixel value (what the pixel writer does), and `vec`, the same
// rule on a 128-bit vector of pixels (8 16-bit or 4 32-bit ones) for the
// fast paths. Both are templates over the format traits of pixel_format.h;
// tests hold the vector forms to the per-channel rule pixel for pixel. Some
// modes have a third form, `wide`, on wider vectors (rule::Wide) for the
// long runs where the processor has them.
#pragma once

#include <immintrin.h>

#include <array>
#include <cstdint>
#include <functional>
#include <tuple>
#include <utility>

#include "pixel_format.h"

namespace olvane {

enum DrawModeCode : int32_t {
    DRAWMODE_SOLID = 2,  // 1 is accepted as well
    DRAWMODE_BLEND = 16,
    DRAWMODE_HALF = 32,
    DRAWMODE_ADD = 64,
    DRAWMODE_SUB = 128,
    DRAWMODE_AND = 256,
    DRAWMODE_OR = 512,
    DRAWMODE_XOR = 1024,
    DRAWMODE_MULT = 2048,
    DRAWMODE_RSUB = 4096,
};

// Dense index of a mode, for the routine tables; MODE_NONE for any code that
// is not exactly one mode.
enum ModeIndex : int {
    MODE_NONE,
    MODE_SOLID,
    MODE_BLEND,
    MODE_HALF,
    MODE_ADD,
    MODE_SUB,
    MODE_AND,
    MODE_OR,
    MODE_XOR,
    MODE_MULT,
    MODE_RSUB,
    MODE_COUNT
};

constexpr int mode_index(int32_t mode) {
    switch (mode) {
        case 1:
        case DRAWMODE_SOLID: return MODE_SOLID;
        case DRAWMODE_BLEND: return MODE_BLEND;
        case DRAWMODE_HALF: return MODE_HALF;
        case DRAWMODE_ADD: return MODE_ADD;
        case DRAWMODE_SUB: return MODE_SUB;
        case DRAWMODE_AND: return MODE_AND;
        case DRAWMODE_OR: return MODE_OR;
        case DRAWMODE_XOR: return MODE_XOR;
        case DRAWMODE_MULT: return MODE_MULT;
        case DRAWMODE_RSUB: return MODE_RSUB;
        default: return MODE_NONE;
    }
}

// What the arithmetic modes ADD, SUB, MULT and RSUB write into the top byte of
// a 32-bit pixel: 0 (the pixel writer's rule), or the result of the same rule
// on the top bytes as a fourth channel (the span fillers with the MMX state on).
enum class Top { Zero, Channel };

struct ModeArgs {
    int32_t alpha;  // ink alpha, 0 … 255 (DRAWMODE_BLEND)
};

namespace rule {

// Applies fn(c channel, d channel, max, bits) to each channel;
// bits outside the channels come out 0 (the top byte follows T). The channel
// list is unrolled at compile time, so every shift is a constant.
template <class F, Top T, class Fn>
constexpr uint32_t per_channel(uint32_t c, uint32_t d, Fn fn) {
    auto one = [&]<Channel ch>() -> uint32_t {
        constexpr uint32_t m = ch.max();
        return (fn(c >> ch.shift & m, d >> ch.shift & m, m, ch.bits) & m) << ch.shift;
    };
    uint32_t r = one.template operator()<F::channels[0]>() | one.template operator()<F::channels[1]>() |
                 one.template operator()<F::channels[2]>();
    if constexpr (F::has_top_byte && T == Top::Channel) r |= one.template operator()<F::top>();
    return r;
}

// ---- Vector helpers: pixels split into one channel per 16-bit lane ------

// A vector of pixels as channel lanes. 16-bit formats: three vectors, one per
// channel, 8 pixels each. 32-bit formats: the four bytes of each pixel widened
// to 16 bits, pixels 0-1 in lo and 2-3 in hi (top byte included).
template <class F>
struct Lanes;

template <class F>
    requires(F::bytes == 2)
struct Lanes<F> {
    __m128i ch[3];
    template <int K>
    static __m128i max_of() {
        return _mm_set1_epi16(int16_t(F::channels[K].max()));
    }
    static Lanes split(__m128i v) {
        return {{_mm_and_si128(_mm_srli_epi16(v, F::channels[0].shift), max_of<0>()),
                 _mm_and_si128(_mm_srli_epi16(v, F::channels[1].shift), max_of<1>()),
                 _mm_and_si128(_mm_srli_epi16(v, F::channels[2].shift), max_of<2>())}};
    }
    __m128i join() const {
        return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(ch[0], F::channels[0].shift),
                                         _mm_slli_epi16(ch[1], F::channels[1].shift)),
                            _mm_slli_epi16(ch[2], F::channels[2].shift));
    }
    template <class Fn>
    static Lanes map(const Lanes &c, const Lanes &d, Fn fn) {
        return {{fn(c.ch[0], d.ch[0], max_of<0>(), F::channels[0].bits),
                 fn(c.ch[1], d.ch[1], max_of<1>(), F::channels[1].bits),
                 fn(c.ch[2], d.ch[2], max_of<2>(), F::channels[2].bits)}};
    }
};

template <class F>
    requires(F::bytes == 4)
struct Lanes<F> {
    __m128i lo, hi;
    static Lanes split(__m128i v) {
        __m128i z = _mm_setzero_si128();
        return {_mm_unpacklo_epi8(v, z), _mm_unpackhi_epi8(v, z)};
    }
    __m128i join() const { return _mm_packus_epi16(lo, hi); }
    template <class Fn>
    static Lanes map(const Lanes &c, const Lanes &d, Fn fn) {
        __m128i m = _mm_set1_epi16(255);
        return {fn(c.lo, d.lo, m, 8), fn(c.hi, d.hi, m, 8)};
    }
};

// Clears what the top byte rule T says is 0 in a 32-bit result.
template <class F, Top T>
inline __m128i apply_top(__m128i v) {
    if constexpr (F::bytes == 4 && T == Top::Zero) return _mm_and_si128(v, _mm_set1_epi32(0x00FFFFFF));
    else return v;
}

// Runs a per-lane rule over vectors of pixels: split, map, join.
template <class F, Top T, class Fn>
inline __m128i lanewise(__m128i c, __m128i d, Fn fn) {
    using L = Lanes<F>;
    return apply_top<F, T>(L::map(L::split(c), L::split(d), fn).join());
}

// Wide vectors for the long runs: 16-bit lanes of a vector of the given
// size in bytes (GCC's vector extension, so that one rule serves every
// width the run picks).
// (A struct: an alias template drops the attribute.)
template <int Bytes>
struct WideOf {
    typedef uint16_t type __attribute__((vector_size(Bytes)));
};
template <int Bytes>
using Wide = typename WideOf<Bytes>::type;
static_assert(sizeof(Wide<64>) == 64);

// Broadcasts: every pair of lanes the 32-bit v, every lane the 16-bit v.
// (Set through a reference: a vector this wide passed by value would make
// the calling convention depend on the processor.)
template <class V>
[[gnu::always_inline]] inline void set_pairs(V &out, uint32_t v) {
    typedef uint32_t Words __attribute__((vector_size(sizeof(V))));
    out = (V)(Words{} + v);
}
template <class V>
[[gnu::always_inline]] inline void set_lanes(V &out, uint16_t v) {
    set_pairs(out, v * 0x10001u);
}

}  // namespace rule

// ---- The modes -----------------------------------------------------------
// `reads_dest` says whether the rule looks at the destination at all.

struct OpSolid {
    static constexpr int index = MODE_SOLID;
    static constexpr bool reads_dest = false;
    template <class F, Top>
    static constexpr uint32_t pixel(uint32_t c, uint32_t, ModeArgs) { return c; }
    template <class F, Top>
    static __m128i vec(__m128i c, __m128i, ModeArgs) { return c; }
};

struct OpBlend {
    static constexpr int index = MODE_BLEND;
    static constexpr bool reads_dest = true;
    // d + floor((c - d) * a / 256); the top byte always becomes 0.
    template <class F, Top>
    static constexpr uint32_t pixel(uint32_t c, uint32_t d, ModeArgs a) {
        return rule::per_channel<F, Top::Zero>(c, d, [&](uint32_t cv, uint32_t dv, uint32_t, int) {
            return uint32_t(int32_t(dv) + ((int32_t(cv) - int32_t(dv)) * a.alpha >> 8));
        });
    }
    // The same as (d * (256 - a) + c * a) >> 8, which stays within 0 … 65280
    // for 8-bit channels and so fits an unsigned 16-bit lane.
    // 32-bit pixels: the byte pairs of each 16-bit lane taken as two
    // channels, blue and red at the bottom, green and the top byte above.
    template <class F, Top>
    static __m128i vec(__m128i c, __m128i d, ModeArgs a) {
        __m128i va = _mm_set1_epi16(int16_t(a.alpha)), vna = _mm_set1_epi16(int16_t(256 - a.alpha));
        if constexpr (F::bytes == 4) {
            const __m128i low = _mm_set1_epi16(0x00FF);
            __m128i rb = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(d, low), vna),
                                       _mm_mullo_epi16(_mm_and_si128(c, low), va));
            __m128i g = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(d, 8), vna),
                                      _mm_mullo_epi16(_mm_srli_epi16(c, 8), va));
            return _mm_or_si128(_mm_srli_epi16(rb, 8), _mm_and_si128(g, _mm_set1_epi32(0x0000FF00)));
        } else {
            return rule::lanewise<F, Top::Zero>(c, d, [&](__m128i cv, __m128i dv, __m128i, int) {
                return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(dv, vna), _mm_mullo_epi16(cv, va)), 8);
            });
        }
    }
    // The same on wider vectors (rule::Wide), for the long runs that use
    // them: 32-bit pixels only.
    template <class F>
    static constexpr bool has_wide = F::bytes == 4;
    template <class F, Top, class V>
    [[gnu::always_inline]] static void wide(const V &c, V &d, ModeArgs a) {
        V low, na, va, g_only;
        rule::set_lanes(low, 0x00FF);
        rule::set_lanes(na, uint16_t(256 - a.alpha));
        rule::set_lanes(va, uint16_t(a.alpha));
        rule::set_pairs(g_only, 0x0000FF00);
        V rb = (d & low) * na + (c & low) * va;
        V g = (d >> 8) * na + (c >> 8) * va;
        d = (rb >> 8) | (g & g_only);
    }
};

struct OpHalf {
    static constexpr int index = MODE_HALF;
    static constexpr bool reads_dest = true;
    // floor(c / 2) + floor(d / 2), or floor((c + d) / 2) for RGB24; top byte 0.
    template <class F, Top>
    static constexpr uint32_t pixel(uint32_t c, uint32_t d, ModeArgs) {
        return rule::per_channel<F, Top::Zero>(c, d, [](uint32_t cv, uint32_t dv, uint32_t, int) {
            return F::half_of_sum ? (cv + dv) >> 1 : (cv >> 1) + (dv >> 1);
        });
    }
    // Per 8-bit channel: the rounding average of the two values with their
    // low bits cleared is exactly floor(c / 2) + floor(d / 2). 16-bit pixels:
    // both halved in place with each channel's top bit masked off.
    template <class F, Top>
    static __m128i vec(__m128i c, __m128i d, ModeArgs) {
        static_assert(!F::half_of_sum);
        if constexpr (F::bytes == 4) {
            __m128i m = _mm_set1_epi32(0x00FEFEFE);
            return _mm_avg_epu8(_mm_and_si128(c, m), _mm_and_si128(d, m));
        } else {
            constexpr uint32_t halves = (F::channels[0].max() >> 1) << F::channels[0].shift |
                                        (F::channels[1].max() >> 1) << F::channels[1].shift |
                                        (F::channels[2].max() >> 1) << F::channels[2].shift;
            __m128i m = _mm_set1_epi16(int16_t(halves));
            return _mm_add_epi16(_mm_and_si128(_mm_srli_epi16(c, 1), m), _mm_and_si128(_mm_srli_epi16(d, 1), m));
        }
    }
};

struct OpAdd {
    static constexpr int index = MODE_ADD;
    static constexpr bool reads_dest = true;
    template <class F, Top T>
    static constexpr uint32_t pixel(uint32_t c, uint32_t d, ModeArgs) {
        return rule::per_channel<F, T>(c, d, [](uint32_t cv, uint32_t dv, uint32_t m, int) {
            return cv + dv < m ? cv + dv : m;
        });
    }
    template <class F, Top T>
    static __m128i vec(__m128i c, __m128i d, ModeArgs) {
        if constexpr (F::bytes == 4) return rule::apply_top<F, T>(_mm_adds_epu8(d, c));
        else
            return rule::lanewise<F, T>(c, d, [](__m128i cv, __m128i dv, __m128i m, int) {
                return _mm_min_epi16(_mm_add_epi16(cv, dv), m);
            });
    }
};

struct OpSub {
    static constexpr int index = MODE_SUB;
    static constexpr bool reads_dest = true;
    template <class F, Top T>
    static constexpr uint32_t pixel(uint32_t c, uint32_t d, ModeArgs) {
        return rule::per_channel<F, T>(c, d, [](uint32_t cv, uint32_t dv, uint32_t, int) {
            return dv > cv ? dv - cv : 0;
        });
    }
    template <class F, Top T>
    static __m128i vec(__m128i c, __m128i d, ModeArgs) {
        if constexpr (F::bytes == 4) return rule::apply_top<F, T>(_mm_subs_epu8(d, c));
        else
            return rule::lanewise<F, T>(c, d, [](__m128i cv, __m128i dv, __m128i, int) {
                return _mm_subs_epu16(dv, cv);
            });
    }
};

struct OpRsub {
    static constexpr int index = MODE_RSUB;
    static constexpr bool reads_dest = true;
    template <class F, Top T>
    static constexpr uint32_t pixel(uint32_t c, uint32_t d, ModeArgs) {
        return rule::per_channel<F, T>(c, d, [](uint32_t cv, uint32_t dv, uint32_t, int) {
            return cv > dv ? cv - dv : 0;
        });
    }
    template <class F, Top T>
    static __m128i vec(__m128i c, __m128i d, ModeArgs) {
        if constexpr (F::bytes == 4) return rule::apply_top<F, T>(_mm_subs_epu8(c, d));
        else
            return rule::lanewise<F, T>(c, d, [](__m128i cv, __m128i dv, __m128i, int) {
                return _mm_subs_epu16(cv, dv);
            });
    }
};

struct OpMult {
    static constexpr int index = MODE_MULT;
    static constexpr bool reads_dest = true;
    // (c * d) >> channel width: white times white loses one step.
    template <class F, Top T>
    static constexpr uint32_t pixel(uint32_t c, uint32_t d, ModeArgs) {
        return rule::per_channel<F, T>(c, d, [](uint32_t cv, uint32_t dv, uint32_t, int bits) {
            return cv * dv >> bits;
        });
    }
    // 32-bit pixels, on the byte pairs of 16-bit lanes: the low byte moved
    // up, so that the high half of its product is already (c * d) >> 8, and
    // the high byte multiplied in place, its result the product's high byte.
    // 16-bit pixels, field by field: the field in place times the colour's
    // field shifted by 16 - shift - bits gives (c * d) >> bits in the high
    // half of the product. With the top byte cleared, the colour's top byte
    // counts as 0, which clears it in the result as well.
    template <class F, Top T>
    static __m128i vec(__m128i c, __m128i d, ModeArgs) {
        if constexpr (F::bytes == 4) {
            __m128i c_low = _mm_and_si128(c, _mm_set1_epi16(0x00FF)), c_high = _mm_srli_epi16(c, 8);
            if constexpr (T == Top::Zero || !F::has_top_byte) c_high = _mm_and_si128(c_high, _mm_set1_epi32(0xFF));
            __m128i low = _mm_mulhi_epu16(_mm_slli_epi16(d, 8), c_low);
            __m128i high = _mm_and_si128(_mm_mullo_epi16(_mm_srli_epi16(d, 8), c_high), _mm_set1_epi16(int16_t(0xFF00)));
            return _mm_or_si128(low, high);
        } else {
            __m128i r = _mm_setzero_si128();
            auto field = [&]<Channel ch>() {
                const __m128i place = _mm_set1_epi16(int16_t(ch.max() << ch.shift));
                __m128i cf = _mm_slli_epi16(_mm_srli_epi16(_mm_and_si128(c, place), ch.shift), 16 - ch.shift - ch.bits);
                __m128i f = _mm_mulhi_epu16(_mm_and_si128(d, place), cf);
                r = _mm_or_si128(r, _mm_slli_epi16(f, ch.shift));
            };
            field.template operator()<F::channels[0]>();
            field.template operator()<F::channels[1]>();
            field.template operator()<F::channels[2]>();
            return r;
        }
    }
    // On wider vectors the same with low products only: 8-bit channels
    // multiply within a 16-bit lane, and so do fields moved down to bit 0.
    template <class F>
    static constexpr bool has_wide = F::bytes == 2 || F::bytes == 4;
    template <class F, Top T, class V>
    [[gnu::always_inline]] static void wide(const V &c, V &d, ModeArgs) {
        if constexpr (F::bytes == 4) {
            V low, high, c_high = c >> 8;
            rule::set_lanes(low, 0x00FF);
            rule::set_lanes(high, 0xFF00);
            if constexpr (T == Top::Zero || !F::has_top_byte) {
                V colour_only;
                rule::set_pairs(colour_only, 0xFF);
                c_high &= colour_only;
            }
            d = ((d & low) * (c & low) >> 8) | ((d >> 8) * c_high & high);
        } else {
            V r{};
            wide_field<F::channels[0]>(c, d, r);
            wide_field<F::channels[1]>(c, d, r);
            wide_field<F::channels[2]>(c, d, r);
            d = r;
        }
    }

private:
    template <Channel ch, class V>
    [[gnu::always_inline]] static void wide_field(const V &c, const V &d, V &r) {
        V m;
        rule::set_lanes(m, uint16_t(ch.max()));
        r |= ((d >> ch.shift & m) * (c >> ch.shift & m) >> ch.bits) << ch.shift;
    }
};

// The logical modes work on the whole pixel value (all 16 bits, all 32 bits,
// or the three bytes of RGB24).
template <int Index, class Scalar, __m128i (*Vector)(__m128i, __m128i)>
struct OpLogic {
    static constexpr int index = Index;
    static constexpr bool reads_dest = true;
    template <class F, Top>
    static constexpr uint32_t pixel(uint32_t c, uint32_t d, ModeArgs) { return Scalar{}(c, d); }
    template <class F, Top>
    static __m128i vec(__m128i c, __m128i d, ModeArgs) { return Vector(c, d); }
};
namespace rule {
inline __m128i vec_and(__m128i a, __m128i b) { return _mm_and_si128(a, b); }
inline __m128i vec_or(__m128i a, __m128i b) { return _mm_or_si128(a, b); }
inline __m128i vec_xor(__m128i a, __m128i b) { return _mm_xor_si128(a, b); }
}  // namespace rule
using OpAnd = OpLogic<MODE_AND, std::bit_and<uint32_t>, rule::vec_and>;
using OpOr = OpLogic<MODE_OR, std::bit_or<uint32_t>, rule::vec_or>;
using OpXor = OpLogic<MODE_XOR, std::bit_xor<uint32_t>, rule::vec_xor>;

// ---- Routine tables --------------------------------------------------------

// The mode records in ModeIndex order (slot 0, MODE_NONE, has none).
using ModeOps = std::tuple<OpSolid, OpBlend, OpHalf, OpAdd, OpSub, OpAnd, OpOr, OpXor, OpMult, OpRsub>;
template <int Index>
using ModeOp = std::tuple_element_t<Index - 1, ModeOps>;

constexpr int FORMAT_SLOTS = 6;  // codes 0 … 5; slot 0 stays empty

template <class Entry>
using FormatModeTable = std::array<std::array<Entry, MODE_COUNT>, FORMAT_SLOTS>;

namespace rule {
template <class Maker, class Table, size_t Fi, size_t... Mi>
constexpr void fill_format_row(Table &t, std::index_sequence<Mi...>) {
    ((t[Fi + 1][Mi + 1] = Maker::template entry<FormatTraits<int32_t(Fi + 1)>, ModeOp<int(Mi + 1)>>()), ...);
}
template <class Maker, class Table, size_t... Fi>
constexpr void fill_formats(Table &t, std::index_sequence<Fi...>) {
    (fill_format_row<Maker, Table, Fi>(t, std::make_index_sequence<MODE_COUNT - 1>{}), ...);
}
}  // namespace rule

// A table of Maker::template entry<FormatTraits<f>, ModeOp<m>>() for every
// valid format f and mode m; the entry may be null for combinations that
// draw nothing.
template <class Maker>
constexpr auto make_format_mode_table() {
    FormatModeTable<typename Maker::Entry> t{};
    rule::fill_formats<Maker>(t, std::make_index_sequence<FORMAT_SLOTS - 1>{});
    return t;
}

static_assert(OpHalf::pixel<FormatTraits<PIXFMT_565>, Top::Zero>(0xFFFF, 0xFFFF, {}) == 0xF7DE);
static_assert(OpMult::pixel<FormatTraits<PIXFMT_555>, Top::Zero>(0x7FFF, 0x7FFF, {}) == 0x7BDE);
static_assert(OpAdd::pixel<FormatTraits<PIXFMT_565>, Top::Zero>(0x0841, 0xF81F, {}) == 0xF85F);

}  // namespace olvane
