// Circles and axis-aligned ellipses, filled and outlined. Every half-width
// is a circle table entry scaled by a radius in 14-bit fixed point: nothing
// is square-rooted while drawing.
#include <algorithm>
#include <cstdint>

#include "core/draw_mode.h"
#include "core/draw_state.h"
#include "primitives/fill_span.h"

namespace olvane {
namespace {

// Half-width at row offset i (0 <= i <= ry) of an ellipse of radii rx, ry;
// with the radii swapped it is the half-height at a column offset.
int32_t half_width(int32_t i, int32_t rx, int32_t ry) {
    if (i >= ry) return 0;
    int32_t index = int32_t(int64_t(i) * 16384 / ry);
    return int32_t(int64_t(draw_state.circle_table[index]) * rx >> 14);
}

enum Visibility : int32_t { INVISIBLE = -1, CROSSING = 0, INSIDE = 1 };

Visibility classify(int32_t cx, int32_t cy, int32_t rx, int32_t ry) {
    const Viewport &v = draw_state.viewport;
    int64_t l = int64_t(cx) - rx, r = int64_t(cx) + rx, t = int64_t(cy) - ry, b = int64_t(cy) + ry;
    if (r < v.left || l > v.right || b < v.top || t > v.bottom) return INVISIBLE;
    if (l >= v.left && r < v.right && t >= v.top && b < v.bottom) return INSIDE;
    return CROSSING;
}

// The draw mode of a filled shape: the mode bits, plain store when none.
int32_t fill_mode(int32_t mode) { return mode & 0xFFF0 ? mode & 0xFFF0 : DRAWMODE_SOLID; }

// Offsets 0 <= i < n at which c - i or c + i lies in [lo, hi), each visited
// once, in increasing order: at most two ranges as long as [lo, hi). A
// crossing outline thus costs what the viewport can show, not its radius.
template <class Fn>
inline void visible_offsets(int64_t c, int32_t n, int32_t lo, int32_t hi, Fn fn) {
    const int64_t last = int64_t(n) - 1;
    int64_t a0 = std::max<int64_t>(lo - c, 0), a1 = std::min<int64_t>(hi - 1 - c, last);  // c + i
    int64_t b0 = std::max<int64_t>(c - hi + 1, 0), b1 = std::min<int64_t>(c - lo, last);  // c - i
    auto run = [&](int64_t from, int64_t to) {
        for (int64_t i = from; i <= to; ++i) fn(int32_t(i));
    };
    if (a0 > a1) return run(b0, b1);
    if (b0 > b1) return run(a0, a1);
    if (a0 > b0) {
        std::swap(a0, b0);
        std::swap(a1, b1);
    }
    if (b0 <= a1 + 1) return run(a0, std::max(a1, b1));
    run(a0, a1);
    run(b0, b1);
}

// The four mirror images (cx ± dx, cy ± dy) of one outline point, given to
// point(x, y); with Clip only those inside the viewport, the sums taken
// without overflow.
template <bool Clip, class Point>
inline void mirror4(int32_t cx, int32_t cy, int32_t dx, int32_t dy, Point point) {
    if constexpr (Clip) {
        const Viewport &v = draw_state.viewport;
        const int64_t xs[2] = {int64_t(cx) - dx, int64_t(cx) + dx}, ys[2] = {int64_t(cy) - dy, int64_t(cy) + dy};
        for (int64_t y : ys)
            for (int64_t x : xs)
                if (x >= v.left && x < v.right && y >= v.top && y < v.bottom) point(int32_t(x), int32_t(y));
    } else {
        point(cx - dx, cy - dy);
        point(cx + dx, cy - dy);
        point(cx - dx, cy + dy);
        point(cx + dx, cy + dy);
    }
}

// Every point of an ellipse outline, in two passes, rows then columns, so
// that steep and shallow parts both come out closed: (cx ± hw(i), cy ± i)
// for i < ry and (cx ± j, cy ± hh(j)) for j < rx. With Clip only the offsets
// whose points can be visible are visited.
template <bool Clip, class Point>
void outline_points(int32_t cx, int32_t cy, int32_t rx, int32_t ry, Point point) {
    auto by_row = [&](int32_t i) { mirror4<Clip>(cx, cy, half_width(i, rx, ry), i, point); };
    auto by_column = [&](int32_t j) { mirror4<Clip>(cx, cy, j, half_width(j, ry, rx), point); };
    if constexpr (Clip) {
        const Viewport &v = draw_state.viewport;
        visible_offsets(cy, ry, v.top, v.bottom, by_row);
        visible_offsets(cx, rx, v.left, v.right, by_column);
    } else {
        for (int32_t i = 0; i < ry; ++i) by_row(i);
        for (int32_t j = 0; j < rx; ++j) by_column(j);
    }
}

// ---- Solid outlines: plain stores of the pixel value ---------------------

// A circle is the ellipse of equal radii: both passes give its eight-way
// symmetric points.
template <class F, bool Clip>
void circle_points(int32_t cx, int32_t cy, int32_t r, uint32_t value) {
    const Buffer &b = draw_state.dest;
    outline_points<Clip>(cx, cy, r, r, [&](int32_t x, int32_t y) { F::store(b.at(x, y), value); });
}

template <class F, bool Clip>
void ellipse_points(int32_t cx, int32_t cy, int32_t rx, int32_t ry, uint32_t value) {
    const Buffer &b = draw_state.dest;
    outline_points<Clip>(cx, cy, rx, ry, [&](int32_t x, int32_t y) { F::store(b.at(x, y), value); });
}

using CircleFn = void (*)(int32_t cx, int32_t cy, int32_t r, uint32_t value);
using EllipseFn = void (*)(int32_t cx, int32_t cy, int32_t rx, int32_t ry, uint32_t value);

// Indexed by [clip][format]. Alpha-carrying buffers take the outline as
// 32-bit words, like every other solid store.
template <bool Clip>
constexpr CircleFn circle_outlines[FORMAT_SLOTS] = {
    nullptr,
    circle_points<FormatTraits<PIXFMT_565>, Clip>,
    circle_points<FormatTraits<PIXFMT_555>, Clip>,
    circle_points<FormatTraits<PIXFMT_RGB24>, Clip>,
    circle_points<FormatTraits<PIXFMT_XRGB>, Clip>,
    circle_points<FormatTraits<PIXFMT_ARGB>, Clip>,
};
template <bool Clip>
constexpr EllipseFn ellipse_outlines[FORMAT_SLOTS] = {
    nullptr,
    ellipse_points<FormatTraits<PIXFMT_565>, Clip>,
    ellipse_points<FormatTraits<PIXFMT_555>, Clip>,
    ellipse_points<FormatTraits<PIXFMT_RGB24>, Clip>,
    ellipse_points<FormatTraits<PIXFMT_XRGB>, Clip>,
    ellipse_points<FormatTraits<PIXFMT_ARGB>, Clip>,
};
constexpr const CircleFn *circle_outline_table[2] = {circle_outlines<false>, circle_outlines<true>};
constexpr const EllipseFn *ellipse_outline_table[2] = {ellipse_outlines<false>, ellipse_outlines<true>};

}  // namespace
}  // namespace olvane

using namespace olvane;

// Clipped filled ellipse: rows cy - ry + 2 … cy + ry - 1, rows cy and cy + 1
// both of half-width hw(1).
QUORB_API(void) Olvane_FilledEllipse(int32_t cx, int32_t cy, int32_t rx, int32_t ry, uint32_t colour, int32_t mode) {
    if (rx < 1 || ry < 2) return;
    const Viewport &v = draw_state.viewport;
    // Each visible row gets at most one span, and no more than 2 (ry - 1)
    // rows are emitted at all.
    int64_t rows = std::min<int64_t>(int64_t(v.bottom) - v.top, 2 * (int64_t(ry) - 1));
    if (rows < 1) return;
    FillSpan *spans = ensure_fill_spans(int32_t(rows));
    if (!spans) return;
    int32_t count = 0;
    // Row offsets whose rows can be visible: cy + i below the centre,
    // cy - i + 1 above it. A huge ellipse thus costs only the viewport's rows.
    auto rows_of = [&](int64_t first, int64_t last, int32_t below) {
        first = std::max<int64_t>(first, 1);
        last = std::min<int64_t>(last, int64_t(ry) - 1);
        for (int64_t i = first; i <= last; ++i) {
            const int64_t hw = half_width(int32_t(i), rx, ry);
            const int64_t left = cx - hw, right = cx + hw;  // past the integer range near its ends
            if (left >= v.right || right <= v.left) continue;
            int32_t y = below ? int32_t(cy + i) : int32_t(cy - i + 1);
            spans[count++] = FillSpan{y, int32_t(std::max<int64_t>(left, v.left)), 0, 0, 0,
                                      int32_t(std::min<int64_t>(right, v.right)), 0, 0, 0};
        }
    };
    rows_of(int64_t(v.top) - cy, int64_t(v.bottom) - 1 - cy, 1);
    rows_of(int64_t(cy) + 1 - (int64_t(v.bottom) - 1), int64_t(cy) + 1 - v.top, 0);
    if (count) flat_fill_spans(spans, count, colour, fill_mode(mode));
}

// Unclipped filled ellipse: rows cy - ry + 1 … cy + ry - 2, one row higher
// than the clipped shape of the same arguments.
QUORB_API(void) Olvane_FilledEllipseNC(int32_t cx, int32_t cy, int32_t rx, int32_t ry, uint32_t colour,
                                       int32_t mode) {
    if (rx < 1 || ry < 1 || ry > INT32_MAX / 2) return;
    int32_t count = 2 * ry - 1;
    FillSpan *spans = ensure_fill_spans(count);
    if (!spans) return;
    FillSpan *s = spans;
    for (int32_t i = ry; i >= 1; --i) {
        int32_t hw = half_width(i, rx, ry);
        *s++ = FillSpan{cy - i, cx - hw, 0, 0, 0, cx + hw, 0, 0, 0};
    }
    for (int32_t i = 1; i < ry; ++i) {
        int32_t hw = half_width(i, rx, ry);
        *s++ = FillSpan{cy + i - 1, cx - hw, 0, 0, 0, cx + hw, 0, 0, 0};
    }
    flat_fill_spans(spans, count, colour, fill_mode(mode));
}

// Outline under a draw mode, one pixel-writer call per point. Points that
// coincide are drawn once per occurrence.
QUORB_API(void) Olvane_OpenEllipseFX(int32_t cx, int32_t cy, int32_t rx, int32_t ry, uint32_t colour, int32_t mode,
                                     int32_t inside) {
    int32_t m = mode & 0xFFF0;
    if (m == 0 || rx < 1 || ry < 1) return;  // radii below 1 draw nothing
    uint32_t value = rgb_for_buffer(colour, draw_state.dest.format);
    // Points outside the viewport are left out before the clipping writer
    // would drop them.
    if (inside) outline_points<false>(cx, cy, rx, ry, [&](int32_t x, int32_t y) { Olvane_DrawPixel(x, y, value, m); });
    else outline_points<true>(cx, cy, rx, ry, [&](int32_t x, int32_t y) { Olvane_Dot(x, y, colour, m); });
}

QUORB_API(void) Olvane_OpenCircle(int32_t cx, int32_t cy, int32_t r, uint32_t colour, int32_t mode) {
    // A negative radius would classify as inside and draw unclipped far off.
    if (r < 1) return;
    Visibility vis = classify(cx, cy, r, r);
    if (vis == INVISIBLE) return;
    if (mode & 0xFFF0) {
        Olvane_OpenEllipseFX(cx, cy, r, r, colour, mode, vis);
        return;
    }
    int32_t format = draw_state.dest.format;
    if (!valid_format(format)) return;
    circle_outline_table[vis == CROSSING][format](cx, cy, r, rgb_for_buffer(colour, format));
}

QUORB_API(void) Olvane_OpenEllipse(int32_t cx, int32_t cy, int32_t rx, int32_t ry, uint32_t colour, int32_t mode) {
    if (rx < 1 || ry < 1) return;
    Visibility vis = classify(cx, cy, rx, ry);
    if (vis == INVISIBLE) return;
    if (mode & 0xFFF0) {
        Olvane_OpenEllipseFX(cx, cy, rx, ry, colour, mode, vis);
        return;
    }
    int32_t format = draw_state.dest.format;
    if (!valid_format(format)) return;
    ellipse_outline_table[vis == CROSSING][format](cx, cy, rx, ry, rgb_for_buffer(colour, format));
}

QUORB_API(void) Olvane_Ellipse(int32_t cx, int32_t cy, int32_t rx, int32_t ry, uint32_t colour, int32_t mode) {
    if (mode & 1) {
        Olvane_OpenEllipse(cx, cy, rx, ry, colour, mode);
        return;
    }
    Visibility vis = classify(cx, cy, rx, ry);
    if (vis == INVISIBLE) return;
    uint32_t value = rgb_for_buffer(colour, draw_state.dest.format);
    if (mode == 0) mode = DRAWMODE_SOLID;
    if (vis == INSIDE) Olvane_FilledEllipseNC(cx, cy, rx, ry, value, mode);
    else Olvane_FilledEllipse(cx, cy, rx, ry, value, mode);
}

QUORB_API(void) Olvane_Circle(int32_t cx, int32_t cy, int32_t r, uint32_t colour, int32_t mode) {
    if (mode & 1) Olvane_OpenCircle(cx, cy, r, colour, mode);
    else Olvane_Ellipse(cx, cy, r, r, colour, mode);
}
