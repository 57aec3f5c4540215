// Unscaled textures: one span per visible row through the textured span
// pipeline.
#include <algorithm>

#include "core/draw_state.h"
#include "polygons/textured.h"

using olvane::draw_state;

// Spans carry white as their gouraud colours: an unlit texture.
QUORB_API(void) Olvane_DrawTexture(OlvaneSurfaceDesc *src, int32_t x, int32_t y, OlvaneSpriteDrawMode *rec) {
    if (!src || !rec) return;
    const olvane::Viewport &vp = draw_state.viewport;
    // The far edges are summed in 64 bits so that a large x or y cannot overflow; they narrow back
    // only after the clamp to the viewport.
    const int64_t right = int64_t(x) + src->width, bottom = int64_t(y) + src->height;
    if (src->width <= 0 || src->height <= 0) return;
    // Past this test at least one row and one column are visible, so rows is above 0.
    if (x >= vp.right || y >= vp.bottom || right <= vp.left || bottom <= vp.top) return;
    const int32_t x_left = std::max(x, vp.left), x_right = int32_t(std::min<int64_t>(right, vp.right));
    const int32_t top = std::max(y, vp.top), end = int32_t(std::min<int64_t>(bottom, vp.bottom));
    const int32_t rows = end - top;
    olvane::FillSpan *spans = olvane::ensure_fill_spans(rows);
    if (!spans) return;
    for (int32_t k = 0; k < rows; ++k) {
        const int32_t r = top + k;
        // Texel positions are 16.16: with x = -10 and a viewport starting at 0, x_left is 0 and u
        // is 10 << 16. The 65536 below advances one texel per pixel.
        const int32_t u = int32_t(uint32_t(x_left - x) << 16), v = int32_t(uint32_t(r - y) << 16);
        spans[k] = {r, x_left, 0xFFFFFF, u, v, x_right, 0xFFFFFF, 65536, 0};
    }
    olvane::draw_textured_spans(&draw_state.dest_desc, src, spans, rows, rec);
}
