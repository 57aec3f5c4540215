// Effect blits: a source rectangle mixed, added, subtracted or multiplied
// with a constant colour or with the source-blend buffer on its way to the
// destination. Some effects also rewrite the source, which leaves fading
// trails. The channel rules are the draw modes' own (add, subtract, multiply
// and the 50 % mix), applied per format to the fields in place.
#include <array>

#include "blit/blit_clip.h"
#include "core/draw_mode.h"
#include "primitives/span_run.h"

namespace olvane::blit {
namespace {

// The 50 % mix that adds the fields first and halves the sums (the 555
// mix with the blend buffer; every other mix halves each side first).
struct OpHalfOfSum {
    static constexpr bool reads_dest = true;
    template <class F, Top>
    static constexpr uint32_t pixel(uint32_t c, uint32_t d, const ModeArgs &) {
        return rule::per_channel<F, Top::Zero>(c, d, [](uint32_t cv, uint32_t dv, uint32_t, int) {
            return (cv + dv) >> 1;
        });
    }
    template <class F, Top>
    static __m128i vec(__m128i c, __m128i d, const ModeArgs &) {
        return rule::lanewise<F, Top::Zero>(c, d, [](__m128i cv, __m128i dv, __m128i, int) {
            return _mm_srli_epi16(_mm_add_epi16(cv, dv), 1);
        });
    }
};

// Where the result goes. `other` is the blend pixel or the colour.
enum class Variant {
    Move,        // destination = source, then source = colour
    Blend,       // destination = op(source, blend pixel)
    KeepColour,  // destination = source, then source = op(source, colour)
    BothColour,  // source = destination = op(source, colour)
    DestColour,  // destination = op(source, colour)
};

// op(source, other) through a draw-mode record, whose rules take the colour
// first and the pixel it lands on second: subtract leaves source − other.
template <class F, class Op>
inline uint32_t apply(uint32_t s, uint32_t other) {
    return Op::template pixel<F, Top::Zero>(other, s, ModeArgs{});
}
template <class F, class Op>
inline __m128i apply_vec(__m128i s, __m128i other) {
    return Op::template vec<F, Top::Zero>(other, s, ModeArgs{});
}

template <class F, class Op, Variant V>
inline void fx_scalar(uint8_t *dp, uint8_t *sp, const uint8_t *bp, int32_t n, uint32_t other) {
    // bp is null unless blending, and moves only then.
    for (; n > 0; --n, dp += F::bytes, sp += F::bytes, bp = V == Variant::Blend ? bp + F::bytes : bp) {
        uint32_t s = F::load(sp);
        if constexpr (V == Variant::Move) {
            F::store(dp, s);
            F::store(sp, other);
        } else if constexpr (V == Variant::Blend) {
            F::store(dp, apply<F, Op>(s, F::load(bp)));
        } else if constexpr (V == Variant::KeepColour) {
            F::store(dp, s);
            F::store(sp, apply<F, Op>(s, other));
        } else if constexpr (V == Variant::BothColour) {
            uint32_t r = apply<F, Op>(s, other);
            F::store(sp, r);
            F::store(dp, r);
        } else {
            F::store(dp, apply<F, Op>(s, other));
        }
    }
}

template <class F, class Op, Variant V, bool Vector>
inline void fx_row(uint8_t *dp, uint8_t *sp, const uint8_t *bp, int32_t n, uint32_t other) {
    if constexpr (Vector && span::has_vector_path<F>) {
        constexpr int32_t per = 16 / F::bytes;
        const __m128i o = span::broadcast<F>(other);
        for (; n >= per; n -= per, dp += 16, sp += 16, bp = V == Variant::Blend ? bp + 16 : bp) {
            __m128i s = span::load(sp);
            if constexpr (V == Variant::Move) {
                span::store(dp, s);
                span::store(sp, o);
            } else if constexpr (V == Variant::Blend) {
                span::store(dp, apply_vec<F, Op>(s, span::load(bp)));
            } else if constexpr (V == Variant::KeepColour) {
                span::store(dp, s);
                span::store(sp, apply_vec<F, Op>(s, o));
            } else if constexpr (V == Variant::BothColour) {
                __m128i r = apply_vec<F, Op>(s, o);
                span::store(sp, r);
                span::store(dp, r);
            } else {
                span::store(dp, apply_vec<F, Op>(s, o));
            }
        }
    }
    fx_scalar<F, Op, V>(dp, sp, bp, n, other);
}

using FxFn = void (*)(const Buffer &dest, const Buffer &src, const Buffer &blend, const BlitRect &r, uint32_t colour);

template <class F, class Op, Variant V, bool Vector>
void fx_rect(const Buffer &dest, const Buffer &src, const Buffer &blend, const BlitRect &r, uint32_t colour) {
    // 16-bit arithmetic takes the colour in the source's format; 24-bit and
    // 32-bit arithmetic its bytes as they are (the move stores the word).
    const uint32_t other = F::bytes == 2 ? rgb_for_buffer(colour, F::format) : colour;
    const int32_t w = r.width(), h = r.height();
    for (int32_t y = 0; y < h; ++y) {
        size_t sx = size_t(r.sx1) * F::bytes;
        const uint8_t *bp = V == Variant::Blend ? blend.row(r.sy1 + y) + sx : nullptr;
        fx_row<F, Op, V, Vector>(dest.row(r.dy + y) + r.dx * F::bytes, src.row(r.sy1 + y) + sx, bp, w, other);
    }
}

enum Effect { FX_MOVE, FX_HALF, FX_ADD, FX_SUB, FX_MULT_BLEND, FX_MULT, FX_COUNT };

using FormatRow = std::array<FxFn, FORMAT_SLOTS>;

// The routines of one effect and variant; Wide adds the 24-bit and alpha
// formats (only the multiply takes them).
template <class Op, Variant V, bool Vector, bool Wide = false>
constexpr FormatRow formats() {
    return {nullptr,
            &fx_rect<FormatTraits<PIXFMT_565>, Op, V, Vector>,
            &fx_rect<FormatTraits<PIXFMT_555>, Op, V, Vector>,
            Wide ? &fx_rect<FormatTraits<PIXFMT_RGB24>, Op, V, Vector> : nullptr,
            &fx_rect<FormatTraits<PIXFMT_XRGB>, Op, V, Vector>,
            Wide ? &fx_rect<FormatTraits<PIXFMT_ARGB>, Op, V, Vector> : nullptr};
}

// The 555 routine of the mix with the blend buffer halves the sums.
template <bool Vector>
constexpr FormatRow half_with_blend() {
    FormatRow row = formats<OpHalf, Variant::Blend, Vector>();
    row[PIXFMT_555] = &fx_rect<FormatTraits<PIXFMT_555>, OpHalfOfSum, Variant::Blend, Vector>;
    return row;
}

// [effect][with blend buffer][source format]
using FxTable = std::array<std::array<FormatRow, 2>, FX_COUNT>;

template <bool Vector>
constexpr FxTable make_fx_table() {
    FxTable t{};
    t[FX_MOVE] = {formats<OpSolid, Variant::Move, Vector>(), formats<OpSolid, Variant::Move, Vector>()};
    t[FX_HALF] = {formats<OpHalf, Variant::KeepColour, Vector>(), half_with_blend<Vector>()};
    t[FX_ADD] = {formats<OpAdd, Variant::BothColour, Vector>(), formats<OpAdd, Variant::Blend, Vector>()};
    t[FX_SUB] = {formats<OpSub, Variant::BothColour, Vector>(), formats<OpSub, Variant::Blend, Vector>()};
    t[FX_MULT_BLEND] = {FormatRow{}, formats<OpMult, Variant::Blend, Vector>()};
    t[FX_MULT] = {formats<OpMult, Variant::DestColour, Vector, true>(),
                  formats<OpMult, Variant::Blend, Vector, true>()};
    return t;
}

constexpr FxTable fx_tables[2] = {make_fx_table<false>(), make_fx_table<true>()};

int effect_of(int32_t m) {
    switch (m) {
        case 0: return FX_MOVE;
        case 32: return FX_HALF;
        case 64: return FX_ADD;
        case 128: return FX_SUB;
        case 1024: return FX_MULT_BLEND;
        case 8192: return FX_MULT;
        default: return -1;
    }
}

// The routines work in the source's layout throughout; a buffer of another
// layout would be walked with the wrong pixel size.
bool same_layout(int32_t a, int32_t b) {
    auto word = [](int32_t f) { return f == PIXFMT_ARGB ? PIXFMT_XRGB : f; };
    return word(a) == word(b);
}

}  // namespace
}  // namespace olvane::blit

using namespace olvane;

QUORB_API(void) Olvane_BlitFX(int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2, int32_t dx, int32_t dy, int32_t flag,
                              uint32_t mask, int32_t mode, uint32_t colour, int32_t use_blend, int32_t) {
    blit::BlitRect r{sx1, sy1, sx2, sy2, dx, dy};
    if (!blit::clip(r, draw_state.viewport)) return;
    int32_t m = mode & ~1;
    if (m == 0 && !(mode & 1)) {
        Olvane_Blit(sx1, sy1, sx2, sy2, dx, dy, mask, flag);  // clips for itself
        return;
    }
    int effect = blit::effect_of(m);
    const Buffer &dest = draw_state.dest, &src = draw_state.src, &blend = draw_state.src_blend;
    if (effect < 0 || !valid_format(src.format)) return;
    bool with_blend = use_blend == 1 && effect != blit::FX_MOVE;
    blit::FxFn fn = blit::fx_tables[draw_state.mmx & 1][effect][with_blend][src.format];
    if (!fn || !blit::same_layout(dest.format, src.format)) return;
    if (with_blend && !blit::same_layout(blend.format, src.format)) return;
    fn(dest, src, blend, r, colour);
}
