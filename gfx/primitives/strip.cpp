// The strip writer and the three line writers.
#include <cstdlib>
#include <utility>

#include "core/draw_state.h"
#include "primitives/span_run.h"

namespace olvane {
namespace {

using RowFn = void (*)(uint8_t *p, int32_t n, uint32_t colour, ModeArgs args);

// The strip writer has no ADD or SUB for alpha-carrying pixels; on the MMX
// path those two treat the top byte as a fourth channel. MULT and RSUB
// follow the pixel writer's rule on both paths.
template <bool Vector>
struct StripMaker {
    using Entry = RowFn;
    template <class F, class Op>
    static constexpr Entry entry() {
        constexpr bool add_sub = Op::index == MODE_ADD || Op::index == MODE_SUB;
        if constexpr (F::format == PIXFMT_ARGB && add_sub)
            return nullptr;
        else
            return &span::flat_run<F, Op, Vector && add_sub ? Top::Channel : Top::Zero, Vector>;
    }
};

constexpr FormatModeTable<RowFn> strip_writers[2] = {make_format_mode_table<StripMaker<false>>(),
                                                     make_format_mode_table<StripMaker<true>>()};

// A plain store of one pixel value, as the solid line writers make it.
using StoreFn = void (*)(uint8_t *p, uint32_t value);
template <class F>
void store_value(uint8_t *p, uint32_t value) {
    F::store(p, value);
}
constexpr StoreFn value_stores[FORMAT_SLOTS] = {
    nullptr,
    store_value<FormatTraits<PIXFMT_565>>,
    store_value<FormatTraits<PIXFMT_555>>,
    store_value<FormatTraits<PIXFMT_RGB24>>,
    store_value<FormatTraits<PIXFMT_XRGB>>,
    store_value<FormatTraits<PIXFMT_ARGB>>,
};

// End points ordered by x (swapped when x1 >= x2).
struct Segment {
    int32_t xa, ya, xb, yb;
    Segment(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        if (x1 >= x2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        xa = x1, ya = y1, xb = x2, yb = y2;
    }
    int32_t dx() const { return xb - xa; }
    int32_t dy() const { return yb - ya; }
};

// Walks the pixels of a non-horizontal segment with `frac` fraction bits and
// a half-pixel offset, calling plot(x, y) once per pixel.
template <int Frac, class Plot>
void walk(const Segment &s, Plot plot) {
    const int32_t one = 1 << Frac, half = one >> 1;
    int32_t dx = s.dx(), dy = s.dy(), ady = std::abs(dy);
    if (ady >= dx) {
        int32_t step = dx * one / ady, acc = s.xa * one + half, dir = dy < 0 ? -1 : 1;
        for (int32_t k = 0; k <= ady; ++k, acc += step) plot(acc >> Frac, s.ya + k * dir);
    } else {
        int32_t step = dy * one / dx, acc = s.ya * one + half;
        for (int32_t x = s.xa; x <= s.xb; ++x, acc += step) plot(x, acc >> Frac);
    }
}

}  // namespace
}  // namespace olvane

using namespace olvane;

QUORB_API(void) Olvane_DrawStrip(int32_t y, int32_t x1, int32_t x2, uint32_t colour, int32_t mode) {
    const Buffer &dest = draw_state.dest;
    if (x2 <= x1 || !valid_format(dest.format)) return;
    int m = mode_index(mode);
    ModeArgs args{draw_state.ink_alpha};
    if (m == MODE_BLEND) {
        bool narrow = bytes_per_pixel(dest.format) == 2;
        if (args.alpha <= (narrow ? 14 : 0)) return;
        if (args.alpha >= 255) m = MODE_SOLID;
    }
    if (RowFn fn = strip_writers[draw_state.mmx & 1][dest.format][m]) fn(dest.at(x1, y), x2 - x1, colour, args);
}

QUORB_API(void) Olvane_WriteDrawModeLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour,
                                         int32_t mode) {
    Segment s(x1, y1, x2, y2);
    if ((s.dx() == 0 || s.dy() == 0) && mode == 1) mode = DRAWMODE_SOLID;
    if (s.dy() == 0) {
        Olvane_DrawStrip(s.ya, s.xa, s.xb + 1, colour, mode);
        return;
    }
    walk<14>(s, [&](int32_t x, int32_t y) { Olvane_DrawPixel(x, y, colour, mode); });
}

QUORB_API(void) Olvane_WriteLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, int32_t mode) {
    const Buffer &dest = draw_state.dest;
    uint32_t value = rgb_for_buffer(colour, dest.format);
    if (mode & 0xFFF0) {
        Olvane_WriteDrawModeLine(x1, y1, x2, y2, value, mode & 0xFFF0);
        return;
    }
    Segment s(x1, y1, x2, y2);
    if (s.dy() == 0) {
        // Only styles 1 and 2 draw a horizontal line.
        Olvane_DrawStrip(s.ya, s.xa, s.xb + 1, value, mode == 1 ? DRAWMODE_SOLID : mode);
        return;
    }
    if (!valid_format(dest.format)) return;
    StoreFn put = value_stores[dest.format];
    walk<16>(s, [&](int32_t x, int32_t y) { put(dest.at(x, y), value); });
}

// Only 32-bit destinations: the word stores would land outside the rows of
// a narrower buffer, so other formats draw nothing but the single point.
QUORB_API(void) Olvane_WriteLine_32Bit(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, int32_t) {
    if (x1 == x2 && y1 == y2) {
        Olvane_Dot(x1, y1, colour, 1);
        return;
    }
    const Buffer &dest = draw_state.dest;
    if (bytes_per_pixel(dest.format) != 4) return;
    auto put = [&](int32_t x, int32_t y) { FormatTraits<PIXFMT_XRGB>::store(dest.at(x, y), colour); };
    if (y1 == y2) {
        for (int32_t x = std::min(x1, x2); x <= std::max(x1, x2); ++x) put(x, y1);
        return;
    }
    if (x1 == x2) {
        const Viewport &v = draw_state.viewport;
        if (x1 < v.left || x1 >= v.right) return;
        for (int32_t y = std::min(y1, y2); y <= std::max(y1, y2); ++y) put(x1, y);
        return;
    }
    put(x1, y1);
    put(x2, y2);
    if (std::abs(x2 - x1) <= std::abs(y2 - y1)) {
        if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
        int32_t step = (x2 - x1) * 65536 / (y2 - y1), acc = x1 * 65536;
        for (int32_t y = y1 + 1; y < y2; ++y) put((acc += step) >> 16, y);
    } else {
        if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
        int32_t step = (y2 - y1) * 65536 / (x2 - x1), acc = y1 * 65536;
        for (int32_t x = x1 + 1; x < x2; ++x) put(x, (acc += step) >> 16);
    }
}
