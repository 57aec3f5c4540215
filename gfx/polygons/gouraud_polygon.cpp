// Gouraud polygons: vertex colours interpolated along the edges and across
// every row by the Gouraud span filler.
#include "polygons/polygon.h"

namespace olvane::poly {
namespace {

// Row policy for gather_spans like FlatRows, but each span also carries a packed colour for either
// end, from which the filler shades the row. Empty and reversed rows are refused in both variants,
// clipped or not.
struct GouraudRows {
    using Attr = ColourAttr;
    static constexpr BandRule rule = BandRule::Shortest;
    Viewport vp;

    template <bool Clip>
    bool row(int32_t y, const Edge<Attr> &l, const Edge<Attr> &r, FillSpan &span) const {
        if constexpr (Clip) {
            int32_t xl = column_trunc(l.x), xr = column_trunc(r.x);
            if (xl >= vp.right || xr < vp.left || xr <= xl) return false;
            // The width passed is the one before clipping, so the colours can be worked out over
            // the full row. The ends are tested again afterwards because clipping may leave
            // nothing: a row with xr equal to vp.left gets past the first test.
            ClippedColours c = clip_colours(l.attr, r.attr, xl, xr, xr - xl, vp);
            if (xr <= xl) return false;
            span = FillSpan{y, xl, int32_t(c.left), 0, 0, xr, int32_t(c.right), 0, 0};
        } else {
            int32_t xl = column_floor(l.x), xr = column_floor(r.x);
            if (xr <= xl) return false;
            span = FillSpan{y, xl, int32_t(l.attr.packed()), 0, 0, xr, int32_t(r.attr.packed()), 0, 0};
        }
        return true;
    }
};

void draw_gouraud(int32_t n, int32_t mode) {
    const Polygon p = polygon_vertices.polygon(n);
    ScanSetup s;
    if (!valid_format(draw_state.dest.format) || !setup_scan(p, s)) return;
    int32_t count = gather_spans(p, s, GouraudRows{s.vp});
    // No colour is converted here as in draw_flat: the spans bring their own.
    if (count > 0) gouraud_fill_spans(s.spans, count, 0, polygon_mode(mode));
}

// Fills one slot of the shared vertex buffer, position and colour together, so that draw_gouraud
// needs only the count.
void set(int32_t slot, int32_t x, int32_t y, uint32_t c) {
    polygon_vertices.set(slot, x, y);
    polygon_vertices.colour[slot] = c;
}

}  // namespace
}  // namespace olvane::poly

using namespace olvane::poly;

QUORB_API(void) Olvane_TriG(int32_t x1, int32_t y1, uint32_t c1, int32_t x2, int32_t y2, uint32_t c2, int32_t x3,
                            int32_t y3, uint32_t c3, int32_t mode) {
    set(0, x1, y1, c1);
    set(1, x2, y2, c2);
    set(2, x3, y3, c3);
    draw_gouraud(3, mode);
}

QUORB_API(void) Olvane_QuadG(int32_t x1, int32_t y1, uint32_t c1, int32_t x2, int32_t y2, uint32_t c2, int32_t x3,
                             int32_t y3, uint32_t c3, int32_t x4, int32_t y4, uint32_t c4, int32_t mode) {
    set(0, x1, y1, c1);
    set(1, x2, y2, c2);
    set(2, x3, y3, c3);
    set(3, x4, y4, c4);
    draw_gouraud(4, mode);
}

// Colours only: textured polygons read them when gouraud-lit.
QUORB_API(void) Olvane_QuadSetGouraud(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4) {
    // Draws nothing and leaves the positions alone. The colours stay until something writes the
    // same slots again: a later Olvane_TriG replaces the first three, an Olvane_QuadG all four.
    uint32_t *c = polygon_vertices.colour;
    c[0] = c1, c[1] = c2, c[2] = c3, c[3] = c4;
}

// Counts outside 0 … 8 draw nothing: the buffer has 8 slots.
QUORB_API(void) Olvane_DrawGouraudPoly(int32_t count, int32_t mode) { draw_gouraud(count, mode); }
