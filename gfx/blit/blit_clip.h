// The clipping front end shared by the plain and the effect blits.
#pragma once

#include <cstdint>

#include "core/draw_state.h"

namespace olvane::blit {

// A source rectangle (right and bottom exclusive) and where its top-left
// pixel lands in the destination.
struct BlitRect {
    int32_t sx1, sy1, sx2, sy2, dx, dy;
    int32_t width() const { return sx2 - sx1; }
    int32_t height() const { return sy2 - sy1; }
};

// Cuts r to the viewport. False when the rectangle lies wholly outside; the
// rejection is inclusive on every side, like the image visibility test, so a
// rectangle that only touches an edge is cut to nothing rather than refused.
inline bool clip(BlitRect &r, const Viewport &v) {
    int64_t w = int64_t(r.sx2) - r.sx1, h = int64_t(r.sy2) - r.sy1;
    if (r.dx > v.right || r.dy > v.bottom || r.dx + w < v.left || r.dy + h < v.top) return false;
    if (r.dx + w > v.right) r.sx2 = int32_t(r.sx2 - (r.dx + w - v.right));
    if (r.dx < v.left) {
        r.sx1 += v.left - r.dx;
        r.dx = v.left;
    }
    if (r.dy + h > v.bottom) r.sy2 = int32_t(r.sy2 - (r.dy + h - v.bottom));
    if (r.dy < v.top) {
        r.sy1 += v.top - r.dy;
        r.dy = v.top;
    }
    return true;
}

}  // namespace olvane::blit
