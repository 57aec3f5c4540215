// Single pixels: dots under a draw mode, reading pixels back, descriptor
// peeks and pokes, run lengths and row reads.
#include "core/draw_mode.h"
#include "core/draw_state.h"

namespace olvane {
namespace {

// Per-format work picked once per call.
struct PixelOps {
    uint32_t (*read)(const uint8_t *p);         // read-back colour
    void (*poke)(uint8_t *p, uint32_t colour);  // 0x00RRGGBB as a plain store
    // The target must already be masked, because only the pixel read back has the mask applied
    // before the comparison.
    int32_t (*run)(const Buffer &b, const Viewport &v, int32_t x, int32_t y, int32_t dx, int32_t dy, uint32_t target,
                   uint32_t mask);
    // The row pointer addresses column 0, not x1, and out receives x2 - x1 words.
    void (*strip)(const uint8_t *row, int32_t x1, int32_t x2, uint32_t *out);
};

template <class F>
struct Pixels {
    static uint32_t read(const uint8_t *p) { return read_back<F::format>(p); }
    static void poke(uint8_t *p, uint32_t colour) { F::store(p, rgb_for_buffer(colour, F::format)); }
    static int32_t run(const Buffer &b, const Viewport &v, int32_t x, int32_t y, int32_t dx, int32_t dy,
                       uint32_t target, uint32_t mask) {
        int32_t count = 0;
        // The viewport test comes before the read, so no pixel outside it is fetched and a start
        // outside gives 0. With a left edge of 0, x = 5 and dx = -2, matching pixels at 5, 3 and 1
        // count 3 before x = -1 ends the run.
        for (; v.contains(x, y) && (read(b.at(x, y)) & mask) == target; x += dx, y += dy) ++count;
        return count;
    }
    static void strip(const uint8_t *row, int32_t x1, int32_t x2, uint32_t *out) {
        for (const uint8_t *p = row + x1 * F::bytes; x1 < x2; ++x1, p += F::bytes) *out++ = read(p);
    }
    static constexpr PixelOps ops{read, poke, run, strip};
};

// Indexed by the pixel format number, so the entries must stay in that order; slot 0 has no
// operations.
constexpr const PixelOps *pixel_ops[FORMAT_SLOTS] = {
    nullptr,
    &Pixels<FormatTraits<PIXFMT_565>>::ops,
    &Pixels<FormatTraits<PIXFMT_555>>::ops,
    &Pixels<FormatTraits<PIXFMT_RGB24>>::ops,
    &Pixels<FormatTraits<PIXFMT_XRGB>>::ops,
    &Pixels<FormatTraits<PIXFMT_ARGB>>::ops,
};

// The format is checked before it indexes the table, and callers must test the result for null.
const PixelOps *ops_for(int32_t format) { return valid_format(format) ? pixel_ops[format] : nullptr; }

bool in_desc_viewport(const OlvaneSurfaceDesc *d, int32_t x, int32_t y) {
    return x >= d->vp_left && x < d->vp_right && y >= d->vp_top && y < d->vp_bottom;
}

// Applies no bounds check; the pitch counts bytes, while x is scaled by the pixel size.
uint8_t *desc_at(const OlvaneSurfaceDesc *d, int32_t x, int32_t y) {
    return d->pixels + y * d->pitch + x * bytes_per_pixel(d->format);
}

}  // namespace
}  // namespace olvane

using namespace olvane;

// Converts the colour to the buffer's pixel value first and leaves the viewport test to
// Olvane_Dot.
QUORB_API(void) Olvane_FastDot(int32_t x, int32_t y, uint32_t colour, int32_t mode) {
    Olvane_DrawPixel(x, y, rgb_for_buffer(colour, draw_state.dest.format), mode);
}

QUORB_API(void) Olvane_Dot(int32_t x, int32_t y, uint32_t colour, int32_t mode) {
    if (draw_state.viewport.contains(x, y)) Olvane_FastDot(x, y, colour, mode);
}

QUORB_API(uint32_t) Olvane_FastPoint(int32_t x, int32_t y) {
    const PixelOps *ops = ops_for(draw_state.dest.format);
    return ops ? ops->read(draw_state.dest.at(x, y)) : 0;
}

// A result of 0 can mean a position outside the viewport or an invalid format.
QUORB_API(uint32_t) Olvane_Point(int32_t x, int32_t y) {
    return draw_state.viewport.contains(x, y) ? Olvane_FastPoint(x, y) : 0;
}

QUORB_API(uint32_t) Olvane_FastPoint_JT(int32_t x, int32_t y) {
    const Buffer &b = draw_state.dest;
    // This path indexes the reader table held in the draw state, so it has its own range check; an
    // empty slot also reads as 0.
    if (b.format < 0 || b.format >= PIXEL_READER_SLOTS) return 0;
    PixelReader read = draw_state.pixel_reader[b.format];
    return read ? read(b.row(y), x) : 0;
}

QUORB_API(uint32_t) Olvane_PeekSurface(OlvaneSurfaceDesc *desc, int32_t x, int32_t y) {
    if (!desc || !in_desc_viewport(desc, x, y)) return 0;
    const PixelOps *ops = ops_for(desc->format);
    return ops ? ops->read(desc_at(desc, x, y)) : 0;
}

QUORB_API(void) Olvane_PokeSurfaceNC(OlvaneSurfaceDesc *desc, int32_t x, int32_t y, uint32_t colour) {
    // The descriptor is tested for null before its format is read. Coordinates are not tested, so
    // they must already lie within the surface.
    const PixelOps *ops = desc ? ops_for(desc->format) : nullptr;
    if (ops) ops->poke(desc_at(desc, x, y), colour);
}

QUORB_API(void) Olvane_PokeSurface(OlvaneSurfaceDesc *desc, int32_t x, int32_t y, uint32_t colour) {
    if (desc && in_desc_viewport(desc, x, y)) Olvane_PokeSurfaceNC(desc, x, y, colour);
}

// Compares at the format's precision; 32-bit words without alpha compare
// their low 24 bits.
QUORB_API(int32_t) Olvane_PixelRunLength(int32_t x, int32_t y, int32_t dx, int32_t dy, uint32_t colour) {
    const Buffer &b = draw_state.dest;
    const PixelOps *ops = ops_for(b.format);
    // A zero step would stay on one matching pixel forever.
    if ((dx == 0 && dy == 0) || !ops) return 0;
    uint32_t mask = b.format == PIXFMT_ARGB ? 0xFFFFFFFF : 0xFFFFFF;
    // The colour is reduced first because a 565 pixel cannot hold all 24 bits. Masking then drops
    // the top byte outside ARGB: 0xFF102030 becomes 0x102030.
    return ops->run(b, draw_state.viewport, x, y, dx, dy, reduce_to_format(colour, b.format) & mask, mask);
}

// The descriptor's viewport is not consulted; an invalid format reads as 0.
QUORB_API(void) Olvane_PeekPixelStrip(OlvaneSurfaceDesc *desc, int32_t x1, int32_t x2, int32_t y, uint32_t *out) {
    // An empty or reversed range leaves out untouched. Otherwise x1 = 3 and x2 = 7 fill out[0] to
    // out[3].
    if (!desc || !out || x2 <= x1) return;
    if (const PixelOps *ops = ops_for(desc->format))
        ops->strip(desc->pixels + y * desc->pitch, x1, x2, out);
    else
        for (int32_t i = 0; i < x2 - x1; ++i) out[i] = 0;
}
