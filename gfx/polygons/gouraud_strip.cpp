// Gouraud strips: one row or one column whose colour runs from one end's
// colour toward the other's, stored plainly (no draw mode, no ink alpha).
#include <algorithm>
#include <climits>

#include "core/draw_state.h"
#include "polygons/scan.h"
#include "primitives/span_run.h"

namespace olvane {
namespace {

// p is the first pixel, step the byte distance to the next one.
using StripFn = void (*)(uint8_t *p, int32_t step, int32_t n, span::Ramp &ramp);

template <class F, bool Vector>
void row_strip(uint8_t *p, int32_t, int32_t n, span::Ramp &ramp) {
    span::gouraud_run<F, OpSolid, Top::Zero, Vector>(p, n, ramp, {});
}

template <class F>
void column_strip(uint8_t *p, int32_t step, int32_t n, span::Ramp &ramp) {
    for (; n > 0; --n, p += step) span::gouraud_scalar<F, OpSolid, Top::Zero>(p, 1, ramp, {});
}

// Format 5 is drawn like format 4 (top byte 0), as the Gouraud span filler
// draws a solid Gouraud row there.
template <template <class> class Fn>
constexpr StripFn strip_table[FORMAT_SLOTS] = {
    nullptr,
    Fn<FormatTraits<PIXFMT_565>>::fn,
    Fn<FormatTraits<PIXFMT_555>>::fn,
    Fn<FormatTraits<PIXFMT_RGB24>>::fn,
    Fn<FormatTraits<PIXFMT_XRGB>>::fn,
    Fn<FormatTraits<PIXFMT_ARGB>>::fn,
};
template <class F>
struct RowPlain {
    static constexpr StripFn fn = row_strip<F, false>;
};
template <class F>
struct RowVector {
    static constexpr StripFn fn = row_strip<F, true>;
};
template <class F>
struct Column {
    static constexpr StripFn fn = column_strip<F>;
};

// One strip along an axis: a and b are the two ends' positions on it, lo and
// hi the viewport's limits there (hi exclusive), first the address of
// position 0 on the strip's line, step the bytes between two positions.
void strip(int32_t a, uint32_t ca, int32_t b, uint32_t cb, int32_t lo, int32_t hi, uint8_t *first, int32_t step,
           StripFn fn) {
    // Colours follow their coordinates: the smaller end starts.
    int32_t start = a, end = b;
    uint32_t cs = ca, ce = cb;
    if (a >= b) start = b, end = a, cs = cb, ce = ca;
    int64_t length = int64_t(end) - start;
    if (length < 1 || start > hi || end < lo) return;
    span::Ramp ramp(cs, ce, int32_t(std::min<int64_t>(length, INT32_MAX)));
    if (start < lo) {
        for (int k = 0; k < 3; ++k) ramp.acc[k] = poly::wrap_add(ramp.acc[k], ramp.step[k], int64_t(lo) - start);
        start = lo;
    }
    int32_t count = std::min(end, hi) - start;
    if (count <= 0) return;
    fn(first + int64_t(start) * step, step, count, ramp);
}

}  // namespace
}  // namespace olvane

using namespace olvane;

QUORB_API(void) Olvane_HoriGouraudStrip(int32_t x1, uint32_t c1, int32_t x2, uint32_t c2, int32_t y) {
    const Viewport &vp = draw_state.viewport;
    const Buffer &dest = draw_state.dest;
    if (y < vp.top || y >= vp.bottom || !valid_format(dest.format)) return;
    StripFn fn = (draw_state.mmx & 1 ? strip_table<RowVector> : strip_table<RowPlain>)[dest.format];
    strip(x1, c1, x2, c2, vp.left, vp.right, dest.row(y), bytes_per_pixel(dest.format), fn);
}

QUORB_API(void) Olvane_VertGouraudStrip(int32_t y1, uint32_t c1, int32_t y2, uint32_t c2, int32_t x) {
    const Viewport &vp = draw_state.viewport;
    const Buffer &dest = draw_state.dest;
    if (x < vp.left || x >= vp.right || !valid_format(dest.format)) return;
    strip(y1, c1, y2, c2, vp.top, vp.bottom, dest.at(x, 0), dest.pitch, strip_table<Column>[dest.format]);
}
