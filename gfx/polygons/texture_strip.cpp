// Textured strips: raw pixels of the source buffer along one row or column
// of the destination, no conversion, mask or draw mode.
#include "core/draw_state.h"
#include "polygons/textured.h"

namespace olvane {
namespace {

// count pixels from p, `stride` bytes apart, from source positions u, v.
using StripFn = void (*)(uint8_t *p, int32_t stride, int32_t count, const Buffer &src, uint32_t u, uint32_t v,
                         uint32_t du, uint32_t dv);

template <class F>
void copy_strip(uint8_t *p, int32_t stride, int32_t count, const Buffer &src, uint32_t u, uint32_t v, uint32_t du,
                uint32_t dv) {
    for (int32_t i = 0; i < count; ++i, p += stride, u += du, v += dv)
        F::store(p, F::load(src.row(int32_t(v) >> 16) + (int32_t(u) >> 16) * F::bytes));
}

// The source buffer is read as if it had the destination's format; 32-bit
// words are copied whole, so format 5 is drawn like format 4.
constexpr StripFn strip_copiers[6] = {
    nullptr,
    copy_strip<FormatTraits<PIXFMT_565>>,
    copy_strip<FormatTraits<PIXFMT_555>>,
    copy_strip<FormatTraits<PIXFMT_RGB24>>,
    copy_strip<FormatTraits<PIXFMT_XRGB>>,
    copy_strip<FormatTraits<PIXFMT_XRGB>>,
};

// One strip along an axis: a is the position along it, [lo, hi) the
// viewport's extent on it; `line` is the address of position 0 on the
// destination, `stride` the bytes between two positions.
void texture_strip(int32_t a1, int32_t u1, int32_t v1, int32_t a2, int32_t u2, int32_t v2, int32_t lo, int32_t hi,
                   uint8_t *line, int32_t stride) {
    const StripFn copy = valid_format(draw_state.dest.format) ? strip_copiers[draw_state.dest.format] : nullptr;
    if (!copy) return;
    int32_t start = a1, end = a2, u = u1, v = v1, ue = u2, ve = v2;
    if (a1 >= a2) start = a2, end = a1, u = u2, v = v2, ue = u1, ve = v1;
    const int64_t length = int64_t(end) - start;
    if (length < 1 || start >= hi || end < lo) return;
    const uint32_t du = uint32_t(int32_t((int64_t(ue) - u) / length));
    const uint32_t dv = uint32_t(int32_t((int64_t(ve) - v) / length));
    uint32_t uu = uint32_t(u), vv = uint32_t(v);
    if (start < lo) {
        const uint32_t skip = uint32_t(int64_t(lo) - start);
        uu += skip * du, vv += skip * dv;
        start = lo;
    }
    const int32_t count = (end < hi ? end : hi) - start;
    if (count <= 0) return;
    copy(line + start * stride, stride, count, draw_state.src, uu, vv, du, dv);
}

}  // namespace
}  // namespace olvane

using olvane::draw_state;

QUORB_API(void) Olvane_HoriTextureStrip(int32_t x1, int32_t u1, int32_t v1, int32_t x2, int32_t u2, int32_t v2,
                                        int32_t y) {
    const olvane::Viewport &vp = draw_state.viewport;
    if (y < vp.top || y >= vp.bottom) return;
    const olvane::Buffer &d = draw_state.dest;
    olvane::texture_strip(x1, u1, v1, x2, u2, v2, vp.left, vp.right, d.row(y), olvane::bytes_per_pixel(d.format));
}

QUORB_API(void) Olvane_VertTextureStrip(int32_t y1, int32_t u1, int32_t v1, int32_t y2, int32_t u2, int32_t v2,
                                        int32_t x) {
    const olvane::Viewport &vp = draw_state.viewport;
    if (x < vp.left || x >= vp.right) return;
    const olvane::Buffer &d = draw_state.dest;
    olvane::texture_strip(y1, u1, v1, y2, u2, v2, vp.top, vp.bottom, d.at(x, 0), d.pitch);
}
