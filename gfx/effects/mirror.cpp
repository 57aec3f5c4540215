// Mirroring a rectangle of the destination buffer in place.
//
// Traversal: the rectangle is first cut to the viewport, so that nothing
// outside either is read or written. With the horizontal flag, each row
// exchanges column c with column width − 1 − c for c < width / 2; with the
// vertical flag, row r with row height − 1 − r for r < height / 2; with both,
// the pixels taken in row order exchange index k with index
// width × height − 1 − k for k < width × height / 2, which is each pixel's
// mirror in both directions. Every pair is exchanged exactly once and a
// middle column, row or pixel stays where it is. A pixel goes across as it
// reads back and is stored in the destination's form again, as a point read
// and a plain dot would move it.
#include "core/draw_state.h"
#include "effects/effects.h"

namespace olvane::effects {
namespace {

using MirrorFn = void (*)(const Buffer &b, const Area &a, bool horizontal, bool vertical);

template <class F>
inline void exchange(uint8_t *p, uint8_t *q) {
    const uint32_t a = rgb_for_buffer(read_back<F::format>(p), F::format);
    const uint32_t b = rgb_for_buffer(read_back<F::format>(q), F::format);
    F::store(p, b);
    F::store(q, a);
}

template <class F>
void mirror(const Buffer &b, const Area &a, bool horizontal, bool vertical) {
    const int32_t w = a.width(), h = a.height();
    auto at = [&](int32_t c, int32_t r) { return b.row(a.top + r) + int64_t(a.left + c) * F::bytes; };
    if (horizontal && vertical) {
        const int64_t n = int64_t(w) * h;
        for (int64_t k = 0; k < n / 2; ++k) {
            const int64_t m = n - 1 - k;
            exchange<F>(at(int32_t(k % w), int32_t(k / w)), at(int32_t(m % w), int32_t(m / w)));
        }
    } else if (horizontal) {
        for (int32_t r = 0; r < h; ++r)
            for (int32_t c = 0; c < w / 2; ++c) exchange<F>(at(c, r), at(w - 1 - c, r));
    } else {
        for (int32_t r = 0; r < h / 2; ++r)
            for (int32_t c = 0; c < w; ++c) exchange<F>(at(c, r), at(c, h - 1 - r));
    }
}

constexpr MirrorFn mirrors[6] = {nullptr,
                                 mirror<FormatTraits<PIXFMT_565>>,
                                 mirror<FormatTraits<PIXFMT_555>>,
                                 mirror<FormatTraits<PIXFMT_RGB24>>,
                                 mirror<FormatTraits<PIXFMT_XRGB>>,
                                 mirror<FormatTraits<PIXFMT_ARGB>>};

}  // namespace
}  // namespace olvane::effects

using namespace olvane;
using namespace olvane::effects;

QUORB_API(void) Olvane_MirrorRect(const int32_t *rect, int32_t horizontal, int32_t vertical) {
    const bool h = horizontal & 1, v = vertical & 1;
    const Buffer &b = draw_state.dest;
    if (!rect || (!h && !v) || !valid_format(b.format) || !b.pixels) return;
    const Viewport &vp = draw_state.viewport;
    auto max = [](int32_t p, int32_t q) { return p > q ? p : q; };
    auto min = [](int32_t p, int32_t q) { return p < q ? p : q; };
    const Area a{max(rect[0], vp.left), max(rect[1], vp.top), min(rect[2], vp.right), min(rect[3], vp.bottom)};
    if (a.empty()) return;
    mirrors[b.format](b, a, h, v);
}
