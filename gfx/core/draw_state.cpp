// Destination, source and blend buffers, the viewport, ink alpha and the
// debug slots: plain setters over the one drawing state.
#include "core/draw_state.h"

#include <algorithm>

namespace olvane {

DrawState draw_state;

namespace {

void set_buffer(Buffer &b, void *pixels, int32_t pitch, int32_t format) {
    b.pixels = static_cast<uint8_t *>(pixels);
    b.pitch = pitch;
    b.format = format;
}

}  // namespace
}  // namespace olvane

using olvane::draw_state;

QUORB_API(void *) Olvane_SetBuffer(void *pixels, int32_t pitch, int32_t format) {
    olvane::set_buffer(draw_state.dest, pixels, pitch, format);
    draw_state.dest_desc.format = format;
    draw_state.dest_desc.pixels = static_cast<uint8_t *>(pixels);
    draw_state.dest_desc.pitch = pitch;
    return pixels;
}

QUORB_API(void *) Olvane_SetSrcBuffer(void *pixels, int32_t pitch, int32_t format) {
    olvane::set_buffer(draw_state.src, pixels, pitch, format);
    return pixels;
}

QUORB_API(void *) Olvane_SetSrcBlendBuffer(void *pixels, int32_t pitch, int32_t format) {
    olvane::set_buffer(draw_state.src_blend, pixels, pitch, format);
    return pixels;
}

QUORB_API(int32_t) Olvane_SetBufferViewPort(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    olvane::Viewport &v = draw_state.viewport;
    v = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    draw_state.dest_desc.vp_left = v.left;
    draw_state.dest_desc.vp_top = v.top;
    draw_state.dest_desc.vp_right = v.right;
    draw_state.dest_desc.vp_bottom = v.bottom;
    return v.left;
}

// Inclusive on every side: touching the exclusive right or bottom edge counts
// as possibly visible.
QUORB_API(int32_t) Olvane_ImageInViewPort(int32_t x, int32_t y, int32_t width, int32_t height) {
    const olvane::Viewport &v = draw_state.viewport;
    if (x > v.right || y > v.bottom) return 0;
    if (int64_t(x) + width < v.left || int64_t(y) + height < v.top) return 0;
    return 1;
}

QUORB_API(int32_t) Olvane_BankPTR(int32_t value) { return value; }

QUORB_API(int32_t) Olvane_SetInkAlpha(int32_t level) {
    return draw_state.ink_alpha = std::clamp(level, 0, 255);
}

QUORB_API(int32_t) Olvane_GetInkAlpha(void) { return draw_state.ink_alpha; }

// Slots outside 0 … 495 are not stored; reading one gives 0.
QUORB_API(int32_t) Olvane_SetDebug(int32_t slot, int32_t value) {
    if (slot >= 0 && slot < olvane::DEBUG_SLOTS) draw_state.debug[slot] = value;
    return value;
}

QUORB_API(int32_t) Olvane_GetDebug(int32_t slot) {
    return slot >= 0 && slot < olvane::DEBUG_SLOTS ? draw_state.debug[slot] : 0;
}
