// Boxes: outlines, filled boxes and four-colour shaded boxes.
#include <immintrin.h>

#include <algorithm>

#include "core/draw_state.h"
#include "primitives/fill_span.h"
#include "primitives/span_run.h"

namespace olvane {
namespace {

// Plain filled boxes write whole rows without the span list.
using RectFn = void (*)(const Buffer &dest, int32_t xl, int32_t yt, int32_t xr, int32_t yb, uint32_t colour);

template <class F, bool Vector>
void solid_rect(const Buffer &dest, int32_t xl, int32_t yt, int32_t xr, int32_t yb, uint32_t colour) {
    // Rows that follow each other without a gap are one run.
    if (dest.pitch == (xr - xl) * F::bytes) {
        span::solid_run<F, Vector>(dest.row(yt) + xl * F::bytes, (xr - xl) * (yb - yt), colour);
        return;
    }
    for (int32_t y = yt; y < yb; ++y) span::solid_run<F, Vector>(dest.row(y) + xl * F::bytes, xr - xl, colour);
}

template <bool Vector>
constexpr RectFn solid_rects[FORMAT_SLOTS] = {
    nullptr,
    solid_rect<FormatTraits<PIXFMT_565>, Vector>,
    solid_rect<FormatTraits<PIXFMT_555>, Vector>,
    solid_rect<FormatTraits<PIXFMT_RGB24>, Vector>,
    solid_rect<FormatTraits<PIXFMT_XRGB>, Vector>,
    solid_rect<FormatTraits<PIXFMT_ARGB>, Vector>,
};
constexpr const RectFn *solid_rect_table[2] = {solid_rects<false>, solid_rects<true>};

void outline(int32_t xl, int32_t yt, int32_t xr, int32_t yb, uint32_t colour, int32_t mode) {
    const Viewport &v = draw_state.viewport;
    int32_t m = mode & 0xFFF0 ? mode & 0xFFF0 : 1;
    int32_t cl = std::max(xl, v.left), cr = std::min(xr, v.right - 1);
    int32_t ct = std::max(yt, v.top), cb = std::min(yb, v.bottom - 1);
    // The corners are drawn twice, once by each edge through them.
    if (cl < cr) {
        if (yt >= v.top) Olvane_WriteLine(cl, yt, cr, yt, colour, m);
        if (yb >= v.top && yb < v.bottom) Olvane_WriteLine(cl, yb, cr, yb, colour, m);
    }
    if (ct < cb) {
        if (xl >= v.left && xl < v.right) Olvane_WriteLine(xl, ct, xl, cb, colour, m);
        if (xr >= v.left && xr < v.right) Olvane_WriteLine(xr, ct, xr, cb, colour, m);
    }
}

void filled(int32_t xl, int32_t yt, int32_t xr, int32_t yb, uint32_t colour, int32_t mode) {
    const Viewport &v = draw_state.viewport;
    const Buffer &dest = draw_state.dest;
    xr = std::min(xr, v.right);
    xl = std::max(xl, v.left);
    yb = std::min(yb, v.bottom);
    yt = std::max(yt, v.top);
    if (xr <= xl || yb <= yt || !valid_format(dest.format)) return;
    uint32_t value = rgb_for_buffer(colour, dest.format);
    int32_t m = mode & 0xFFF0;
    if (m == 0) {
        solid_rect_table[draw_state.mmx & 1][dest.format](dest, xl, yt, xr, yb, value);
        return;
    }
    // Rows that follow each other without a gap are one span, as for the
    // plain fill.
    const bool one_run = dest.pitch == (xr - xl) * bytes_per_pixel(dest.format);
    const int32_t count = one_run ? 1 : yb - yt;
    FillSpan *spans = ensure_fill_spans(count);
    if (!spans) return;
    if (one_run) spans[0] = FillSpan{yt, xl, 0, 0, 0, xl + (xr - xl) * (yb - yt), 0, 0, 0};
    else
        for (int32_t y = yt; y < yb; ++y) spans[y - yt] = FillSpan{y, xl, 0, 0, 0, xr, 0, 0, 0};
    flat_fill_spans(spans, count, value, m);
}

// One edge of a shaded box: a colour running down the rows in 16.16 steps.
struct EdgeRamp {
    int32_t acc[3], step[3];
    // rows and n reach 2^32 for boxes far outside the viewport; the
    // accumulators wrap as 32-bit words.
    EdgeRamp(uint32_t top, uint32_t bottom, int64_t rows) {
        for (int k = 0; k < 3; ++k) {
            int shift = 16 - 8 * k;
            int32_t t = int32_t(top >> shift & 0xFF), b = int32_t(bottom >> shift & 0xFF);
            acc[k] = t * 65536;
            step[k] = int32_t(int64_t(b - t) * 65536 / rows);
        }
    }
    void advance(int64_t n) {
        for (int k = 0; k < 3; ++k) acc[k] = int32_t(uint32_t(acc[k]) + uint32_t(uint64_t(n * step[k])));
    }
    int32_t colour() const { return (acc[0] >> 16) << 16 | (acc[1] >> 16) << 8 | acc[2] >> 16; }
};

}  // namespace
}  // namespace olvane

using namespace olvane;

QUORB_API(void) Olvane_Box(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, int32_t mode) {
    const Viewport &v = draw_state.viewport;
    int32_t xl = std::min(x1, x2), xr = std::max(x1, x2), yt = std::min(y1, y2), yb = std::max(y1, y2);
    if (xl >= v.right || xr < v.left || yt >= v.bottom || yb < v.top) return;
    if (mode & 1) outline(xl, yt, xr, yb, colour, mode);
    else if (mode & 2) filled(xl, yt, xr, yb, colour, mode);
}

// Corner colours clockwise from the top left. Each row is interpolated
// across its visible columns only; rows cut off at the top still advance the
// edge colours.
QUORB_API(void) Olvane_ShadeBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t c1, uint32_t c2, uint32_t c3,
                                uint32_t c4, int32_t mode) {
    const Viewport &v = draw_state.viewport;
    int32_t xl = std::min(x1, x2), xr = std::max(x1, x2), yt = std::min(y1, y2), yb = std::max(y1, y2);
    const int64_t h = int64_t(yb) - yt;
    if (v.right < xl || xr < v.left || v.bottom < yt || yb < v.top || h < 1 || int64_t(xr) - xl < 1) return;
    EdgeRamp left(c1, c4, h), right(c2, c3, h);
    int32_t last = std::min(yb, v.bottom) - 1, first = yt;
    if (yt < v.top) {
        left.advance(int64_t(v.top) - yt);
        right.advance(int64_t(v.top) - yt);
        first = v.top;
    }
    int32_t count = last - first + 1;
    if (count < 1) return;
    int32_t cl = std::max(xl, v.left), cr = std::min(xr, v.right);
    FillSpan *spans = ensure_fill_spans(count);
    if (!spans) return;
    for (int32_t i = 0; i < count; ++i, left.advance(1), right.advance(1))
        spans[i] = FillSpan{first + i, cl, left.colour(), 0, 0, cr, right.colour(), 0, 0};
    gouraud_fill_spans(spans, count, 0, mode & 0xFFF0 ? mode & 0xFFF0 : DRAWMODE_SOLID);
}
