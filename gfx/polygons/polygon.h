// Polygons drawn into the destination buffer: the polygon vertex buffer and
// the steps every such polygon shares before and around the walk of scan.h
// (rejection by the viewport, the path choice, room in the fill span list,
// one span per row).
//
// A kind plugs in as a Rows record:
//   using Attr = ...;                              what its chains carry
//   static constexpr BandRule rule = ...;          its band height
//   template <bool Clip>
//   bool row(int32_t y, const Edge<Attr> &l, const Edge<Attr> &r,
//            FillSpan &span) const;                true when span was made
// and calls gather_spans(polygon, setup, rows), which runs the walk with the
// clipping or the unclipped row (chosen once per polygon) and returns how
// many spans it left in the fill span list.
#pragma once

#include <cstdint>

#include "core/draw_state.h"
#include "polygons/scan.h"
#include "primitives/fill_span.h"

namespace olvane::poly {

// The library's one polygon input: 8 vertex slots and their colours.
struct PolygonVertexBuffer {
    int32_t x[MAX_VERTICES];
    int32_t y[MAX_VERTICES];
    int32_t u[MAX_VERTICES];
    int32_t v[MAX_VERTICES];
    uint32_t colour[MAX_VERTICES];  // 0xAARRGGBB

    void set(int32_t slot, int32_t vx, int32_t vy) { x[slot] = vx, y[slot] = vy; }
    Polygon polygon(int32_t n) const { return Polygon{x, y, u, v, colour, n}; }
};

extern PolygonVertexBuffer polygon_vertices;

// The draw mode of a polygon export: bits 4 to 15, solid when none is set.
inline int32_t polygon_mode(int32_t mode) { return mode & 0xFFF0 ? mode & 0xFFF0 : 2; }

// What the walk needs from the viewport, fixed once per polygon.
struct ScanSetup {
    Viewport vp;
    BoundingBox box;
    bool clip;  // the polygon reaches past the viewport's left or right
    FillSpan *spans;
    int32_t capacity;
};

// Rejects polygons wholly outside the viewport, chooses the path and takes
// room in the fill span list. False: draw nothing (also when n is outside
// 0 … 8 or the list cannot be had).
bool setup_scan(const Polygon &p, ScanSetup &s);

template <class Rows>
int32_t gather_spans(const Polygon &p, const ScanSetup &s, const Rows &rows) {
    using Attr = typename Rows::Attr;
    int32_t count = 0;
    auto run = [&]<bool Clip>() {
        scan<Attr, Rows::rule>(p, s.box.top, s.vp.top, s.vp.bottom,
                               [&](int32_t y, const Edge<Attr> &l, const Edge<Attr> &r) {
                                   if (count == s.capacity) return false;
                                   if (rows.template row<Clip>(y, l, r, s.spans[count])) ++count;
                                   return true;
                               });
    };
    if (s.clip) run.template operator()<true>();
    else run.template operator()<false>();
    return count;
}

// The two ends of a Gouraud row cut to the viewport: the left colour moves
// on to the viewport's left column, the right one back from the viewport's
// right, by the row's per-pixel step over its unclipped width w (> 0).
// xl and xr come back clamped.
struct ClippedColours {
    uint32_t left, right;
};
ClippedColours clip_colours(const ColourAttr &l, const ColourAttr &r, int32_t &xl, int32_t &xr, int32_t w,
                            const Viewport &vp);

}  // namespace olvane::poly
