// The polygon vertex buffer and the viewport steps shared by every polygon
// drawn into the destination.
#include "polygons/polygon.h"

#include <algorithm>
#include <climits>

namespace olvane::poly {

PolygonVertexBuffer polygon_vertices;

bool setup_scan(const Polygon &p, ScanSetup &s) {
    if (p.n < 0 || p.n > MAX_VERTICES) return false;
    s.vp = draw_state.viewport;
    s.box = bounding_box(p.x, p.y, p.n);
    const Viewport &vp = s.vp;
    const BoundingBox &b = s.box;
    if (b.max_y < vp.top || b.min_y >= vp.bottom || b.min_x >= vp.right || b.max_x < vp.left) return false;
    s.clip = b.min_x < vp.left || b.max_x >= vp.right;
    // Twice the viewport's bottom, as every polygon asks; never less than
    // its rows, so that a viewport above row 0 cannot run the list over.
    int64_t want = std::max(2 * int64_t(vp.bottom), int64_t(vp.bottom) - vp.top);
    s.spans = ensure_fill_spans(int32_t(std::min<int64_t>(want, INT32_MAX)));
    s.capacity = fill_span_list.capacity;
    return s.spans != nullptr;
}

ClippedColours clip_colours(const ColourAttr &l, const ColourAttr &r, int32_t &xl, int32_t &xr, int32_t w,
                            const Viewport &vp) {
    int32_t left[3], right[3];
    for (int k = 0; k < 3; ++k) {
        int32_t step = slope(int64_t(r.acc[k]) - l.acc[k], w);
        left[k] = l.acc[k];
        right[k] = r.acc[k];
        if (xl < vp.left) left[k] = wrap_add(left[k], step, int64_t(vp.left) - xl);
        if (xr >= vp.right) right[k] = wrap_add(right[k], step, -(int64_t(xr) - vp.right));
    }
    xl = std::max(xl, vp.left);
    xr = std::min(xr, vp.right);
    return {ColourAttr::pack(left), ColourAttr::pack(right)};
}

}  // namespace olvane::poly
