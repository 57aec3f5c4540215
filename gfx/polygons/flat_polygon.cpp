// Flat polygons: one colour under a draw mode.
#include "polygons/polygon.h"

namespace olvane::poly {
namespace {

// Row policy that draw_flat hands to gather_spans, turning the left and right edge of row y into
// one span. It carries no colour, since flat_fill_spans gets a single one for the whole batch.
struct FlatRows {
    using Attr = NoAttr;
    static constexpr BandRule rule = BandRule::Shortest;
    Viewport vp;

    // Unclipped rows always get a span (a reversed one draws nothing);
    // clipped rows only a non-empty one inside the viewport.
    template <bool Clip>
    bool row(int32_t y, const Edge<Attr> &l, const Edge<Attr> &r, FillSpan &span) const {
        int32_t xl, xr;
        if constexpr (Clip) {
            xl = column_trunc(l.x), xr = column_trunc(r.x);
            if (xl >= vp.right || xr < vp.left) return false;
            // The right end is exclusive. With a viewport of 0 … 100, edges at 90 and 120 give 90
            // … 100. A row ending exactly at vp.left passes the test above, becomes empty here and
            // is dropped by the next line.
            xl = std::max(xl, vp.left), xr = std::min(xr, vp.right);
            if (xl >= xr) return false;
        } else {
            xl = column_floor(l.x), xr = column_floor(r.x);
        }
        span = FillSpan{y, xl, 0, 0, 0, xr, 0, 0, 0};
        return true;
    }
};

void draw_flat(int32_t n, uint32_t colour, int32_t mode) {
    const Polygon p = polygon_vertices.polygon(n);
    ScanSetup s;
    // s is read only after setup_scan succeeds: its viewport goes into FlatRows and its spans to
    // the filler.
    if (!valid_format(draw_state.dest.format) || !setup_scan(p, s)) return;
    int32_t count = gather_spans(p, s, FlatRows{s.vp});
    if (count > 0) flat_fill_spans(s.spans, count, rgb_for_buffer(colour, draw_state.dest.format), polygon_mode(mode));
}

}  // namespace
}  // namespace olvane::poly

using namespace olvane::poly;

QUORB_API(void) Olvane_Tri(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, uint32_t colour,
                           int32_t mode) {
    // The corners replace what slots 0 to 2 of the shared polygon_vertices held; draw_flat reads
    // them back from there by count.
    polygon_vertices.set(0, x1, y1);
    polygon_vertices.set(1, x2, y2);
    polygon_vertices.set(2, x3, y3);
    draw_flat(3, colour, mode);
}

// One 4-vertex polygon, never two triangles.
QUORB_API(void) Olvane_Quad(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                            int32_t y4, uint32_t colour, int32_t mode) {
    polygon_vertices.set(0, x1, y1);
    polygon_vertices.set(1, x2, y2);
    polygon_vertices.set(2, x3, y3);
    polygon_vertices.set(3, x4, y4);
    draw_flat(4, colour, mode);
}
