// Textured polygons: the shared scan carrying texel coordinates (from texel
// centres) and the vertex colours, a band one row taller where both chains
// end together, and rows whose texel steps put the right edge's texel on the
// last pixel. The rows go to the textured span pipeline in one call.
#include <algorithm>

#include "polygons/polygon.h"
#include "polygons/textured.h"

namespace olvane::poly {
namespace {

// u and v (16.16, starting at the vertex texel's centre) and the colours.
struct TexelAttr {
    int32_t u, v, du, dv;
    ColourAttr colour;

    static int32_t centre(int32_t t) { return int32_t(uint32_t(fixed(t)) + 32768u); }

    void start(const Polygon &p, int32_t vertex) {
        u = centre(p.u[vertex]), v = centre(p.v[vertex]);
        du = dv = 0;
        colour.start(p, vertex);
    }
    void aim(const Polygon &p, int32_t next, int64_t dy) {
        du = slope(int64_t(centre(p.u[next])) - u, dy);
        dv = slope(int64_t(centre(p.v[next])) - v, dy);
        colour.aim(p, next, dy);
    }
    void advance(int64_t rows) {
        u = wrap_add(u, du, rows), v = wrap_add(v, dv, rows);
        colour.advance(rows);
    }
};

struct TexturedRows {
    using Attr = TexelAttr;
    static constexpr BandRule rule = BandRule::TallerWhenOpen;
    Viewport vp;
    bool gouraud;

    template <bool Clip>
    bool row(int32_t y, const Edge<Attr> &l, const Edge<Attr> &r, FillSpan &span) const {
        int32_t xl = Clip ? column_trunc(l.x) : column_floor(l.x);
        int32_t xr = Clip ? column_trunc(r.x) : column_floor(r.x);
        if (Clip && (xl >= vp.right || xr < vp.left)) return false;
        // The right edge's texel falls on the last pixel: w steps over w + 1 pixels.
        const int64_t w = int64_t(xr) - xl - 1;
        if (w <= 0) return false;
        const int32_t du = slope(int64_t(r.attr.u) - l.attr.u, w), dv = slope(int64_t(r.attr.v) - l.attr.v, w);
        int32_t u = l.attr.u, v = l.attr.v;
        uint32_t lc = 0, rc = 0;
        if constexpr (Clip) {
            if (xl < vp.left) u = wrap_add(u, du, int64_t(vp.left) - xl), v = wrap_add(v, dv, int64_t(vp.left) - xl);
            if (gouraud) {
                ClippedColours c = clip_colours(l.attr.colour, r.attr.colour, xl, xr, xr - xl, vp);
                lc = c.left, rc = c.right;
            }
            xl = std::max(xl, vp.left);
            xr = std::min(xr, vp.right);
            if (xr <= xl) return false;
        } else if (gouraud) {
            lc = l.attr.colour.packed(), rc = r.attr.colour.packed();
        }
        span = FillSpan{y, xl, int32_t(lc), u, v, xr, int32_t(rc), du, dv};
        return true;
    }
};

void draw_textured(const OlvaneSurfaceDesc *src, int32_t n, const OlvaneSpriteDrawMode *rec) {
    if (!rec || !src || src->width <= 0 || src->height <= 0) return;
    const Polygon p = polygon_state.vertices.polygon(n);
    ScanSetup s;
    if (!setup_scan(p, s)) return;
    // Texel coordinates outside the source are cut to its edges, in the
    // vertex buffer itself.
    for (int32_t k = 0; k < n; ++k) {
        polygon_state.vertices.u[k] = std::clamp(polygon_state.vertices.u[k], 0, src->width - 1);
        polygon_state.vertices.v[k] = std::clamp(polygon_state.vertices.v[k], 0, src->height - 1);
    }
    const int32_t count = gather_spans(p, s, TexturedRows{s.vp, rec->gouraud != 0});
    if (count > 0) draw_textured_spans(&draw_state.dest_desc, src, s.spans, count, rec);
}

void set(int32_t slot, int32_t x, int32_t y, int32_t u, int32_t v) {
    polygon_state.vertices.set(slot, x, y);
    polygon_state.vertices.u[slot] = u, polygon_state.vertices.v[slot] = v;
}

}  // namespace
}  // namespace olvane::poly

using namespace olvane::poly;

QUORB_API(void) Olvane_TriT(OlvaneSurfaceDesc *src, int32_t x1, int32_t y1, int32_t u1, int32_t v1, int32_t x2,
                            int32_t y2, int32_t u2, int32_t v2, int32_t x3, int32_t y3, int32_t u3, int32_t v3,
                            OlvaneSpriteDrawMode *rec) {
    set(0, x1, y1, u1, v1);
    set(1, x2, y2, u2, v2);
    set(2, x3, y3, u3, v3);
    draw_textured(src, 3, rec);
}

QUORB_API(void) Olvane_QuadT(OlvaneSurfaceDesc *src, int32_t x1, int32_t y1, int32_t u1, int32_t v1, int32_t x2,
                             int32_t y2, int32_t u2, int32_t v2, int32_t x3, int32_t y3, int32_t u3, int32_t v3,
                             int32_t x4, int32_t y4, int32_t u4, int32_t v4, OlvaneSpriteDrawMode *rec) {
    set(0, x1, y1, u1, v1);
    set(1, x2, y2, u2, v2);
    set(2, x3, y3, u3, v3);
    set(3, x4, y4, u4, v4);
    draw_textured(src, 4, rec);
}

// Counts outside 0 … 8 draw nothing: the buffer has 8 slots.
QUORB_API(void) Olvane_DrawTexturedPoly(OlvaneSurfaceDesc *src, int32_t count, OlvaneSpriteDrawMode *rec) {
    draw_textured(src, count, rec);
}
