// The flat and Gouraud span fillers.
#include "core/draw_state.h"
#include "primitives/fill_span.h"
#include "primitives/span_run.h"

namespace olvane {

namespace {

using SpanListFn = void (*)(const FillSpan *spans, int32_t count, const Buffer &dest, uint32_t colour,
                            ModeArgs args);

// With the MMX state on, the 32-bit arithmetic modes give the top byte the
// same rule as the colour channels.
constexpr Top filler_top(bool vector, int mode) {
    return vector && (mode == MODE_ADD || mode == MODE_SUB || mode == MODE_MULT || mode == MODE_RSUB) ? Top::Channel
                                                                                                      : Top::Zero;
}

// The spans as a list of runs for the run writers.
template <class F>
struct SpanRuns {
    const FillSpan *spans;
    int32_t count;
    // Held by reference, so a SpanRuns must not outlive the buffer it was made from.
    const Buffer &dest;
    int32_t size() const { return count; }
    // Gives run i as a start address and a pixel count. With x_left 10 and x_right 14 on 16-bit
    // pixels, p is 20 bytes into the row and n is 4. False for an empty or reversed span, which
    // makes flat_runs skip it. Nothing is clipped here, and n may exceed one row: the box fill
    // passes gapless rows as a single long span.
    [[gnu::always_inline]] bool at(int32_t i, uint8_t *&p, int32_t &n) const {
        const FillSpan &s = spans[i];
        p = dest.row(s.y) + s.x_left * F::bytes;
        n = s.x_right - s.x_left;
        return n > 0;
    }
};

template <class F, class Op, Top T, bool Vector>
void flat_spans(const FillSpan *spans, int32_t count, const Buffer &dest, uint32_t colour, ModeArgs args) {
    span::flat_runs<F, Op, T, Vector>(SpanRuns<F>{spans, count, dest}, colour, args);
}

// The colour parameter is unnamed because it only keeps the signature of SpanListFn; colours come
// from the spans.
template <class F, class Op, Top T, bool Vector>
void gouraud_spans(const FillSpan *spans, int32_t count, const Buffer &dest, uint32_t, ModeArgs args) {
    for (const FillSpan *s = spans; s != spans + count; ++s) {
        int32_t w = s->x_right - s->x_left;
        // Must precede the ramp, which divides by w.
        if (w <= 0) continue;
        // The right colour is approached but not reached: a channel going from 0 to 255 over 4
        // pixels steps by 63.75 and gives 0, 63, 127, 191.
        span::Ramp ramp(uint32_t(s->left_colour), uint32_t(s->right_colour), w);
        span::gouraud_run<F, Op, T, Vector>(dest.row(s->y) + s->x_left * F::bytes, w, ramp, args);
    }
}

template <bool Vector>
struct FlatMaker {
    using Entry = SpanListFn;
    template <class F, class Op>
    static constexpr Entry entry() {
        return &flat_spans<F, Op, filler_top(Vector, Op::index), Vector>;
    }
};

// Blend and the logical modes have no Gouraud form.
template <bool Vector>
struct GouraudMaker {
    using Entry = SpanListFn;
    template <class F, class Op>
    static constexpr Entry entry() {
        // A null entry makes gouraud_fill_spans draw nothing in these modes.
        if constexpr (Op::index == MODE_BLEND || Op::index == MODE_AND || Op::index == MODE_OR ||
                      Op::index == MODE_XOR)
            return nullptr;
        else
            return &gouraud_spans<F, Op, filler_top(Vector, Op::index), Vector>;
    }
};

// Indexed by the MMX state first.
constexpr FormatModeTable<SpanListFn> flat_fillers[2] = {make_format_mode_table<FlatMaker<false>>(),
                                                         make_format_mode_table<FlatMaker<true>>()};
constexpr FormatModeTable<SpanListFn> gouraud_fillers[2] = {make_format_mode_table<GouraudMaker<false>>(),
                                                            make_format_mode_table<GouraudMaker<true>>()};

}  // namespace

// Spans must already be clipped, since rows and columns are turned into addresses unchecked.
void flat_fill_spans(const FillSpan *spans, int32_t count, uint32_t colour, int32_t mode) {
    const Buffer &dest = draw_state.dest;
    if (count <= 0 || !valid_format(dest.format)) return;
    int m = mode_index(mode);
    ModeArgs args{draw_state.ink_alpha};
    if (m == MODE_BLEND) {
        // 16-bit blends too faint to show draw nothing, nearly opaque ones store.
        bool narrow = bytes_per_pixel(dest.format) == 2;
        // An alpha of 16 draws nothing on 16-bit pixels but still blends on wider ones.
        if (args.alpha <= (narrow ? 16 : 0)) return;
        // Switching the index to solid avoids reading the destination; 240 is enough on 16-bit
        // pixels, while 254 still blends on wider ones.
        if (args.alpha >= (narrow ? 240 : 255)) m = MODE_SOLID;
    }
    // Adding or subtracting zero would leave the pixels as they are.
    if ((m == MODE_ADD || m == MODE_SUB) && colour == 0) return;
    if (SpanListFn fn = flat_fillers[draw_state.mmx & 1][dest.format][m]) fn(spans, count, dest, colour, args);
}

void gouraud_fill_spans(const FillSpan *spans, int32_t count, int32_t, int32_t mode) {
    const Buffer &dest = draw_state.dest;
    // The format indexes the table below, so it is checked first.
    if (count <= 0 || !valid_format(dest.format)) return;
    ModeArgs args{draw_state.ink_alpha};
    if (SpanListFn fn = gouraud_fillers[draw_state.mmx & 1][dest.format][mode_index(mode)])
        fn(spans, count, dest, 0, args);
}

}  // namespace olvane
