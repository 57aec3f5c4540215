// Polygon scan conversion: one edge walk for every polygon kind.
//
// A polygon of up to eight integer vertices is walked from its top vertex
// down a left and a right chain, band by band (a band ends where either
// chain reaches a vertex), with 16.16 x accumulators. What a kind adds is
// plugged in, not copied:
//
//   - Attr: the quantities the kind interpolates along each chain besides x
//     (nothing, the three colour channels, texel coordinates ...). It has
//       void start(const Polygon &, int32_t vertex);      chain starts here
//       void aim(const Polygon &, int32_t next, int64_t dy); heads for next
//       void advance(int64_t rows);                       steps down
//     Attributes are never reset at a vertex: they head for the next
//     vertex's value from wherever they have got to.
//   - BandRule: how tall a band is (the shorter chain, or one row more when
//     both chains end together and the band does not start at one point).
//   - emit(y, left, right): called once per row inside the row window, top
//     down, with both edges as they are on that row; it makes whatever the
//     kind needs (a fill span, a collision row) and returns false to stop.
//
// The walk itself knows no viewport: the caller passes the rows it may emit
// ([top, bottom)); rows above are stepped over with one multiplication per
// accumulator, and the walk stops at bottom.
#pragma once

#include <algorithm>
#include <cstdint>

namespace olvane::poly {

constexpr int32_t MAX_VERTICES = 8;

// A polygon as parallel arrays (x, y pixel positions; u, v texel
// coordinates; 0xAARRGGBB colours); arrays a kind does not use may be null.
struct Polygon {
    const int32_t *x;
    const int32_t *y;
    const int32_t *u;
    const int32_t *v;
    const uint32_t *colour;
    int32_t n;
};

struct BoundingBox {
    int32_t min_x, min_y, max_x, max_y;
    int32_t top;  // first vertex (in list order) with the smallest y
};

// With fewer than 2 vertices the box is vertex 0 alone.
BoundingBox bounding_box(const int32_t *x, const int32_t *y, int32_t n);

// From vertex i, steps by dir while the neighbour lies on row; the last
// vertex reached (i when the neighbour is off the row). At most n steps.
int32_t flat_run_end(const int32_t *y, int32_t n, int32_t i, int32_t dir, int32_t row);

// From vertex i itself, the first vertex stepping by dir that is off row;
// the vertex after n steps when there is none.
int32_t next_off_row(const int32_t *y, int32_t n, int32_t i, int32_t dir, int32_t row);

// Winding of vertices 0, 1 and 2, whatever the count: > 0 is clockwise on
// the screen (y down). Exact in 64 bits for every x the data model allows.
int64_t winding(const int32_t *x, const int32_t *y);

// ---- 16.16 arithmetic ------------------------------------------------------
// Accumulators hold values that always fit 32 bits, but a difference of two
// of them, or a step times a row count, may not; sums are taken modulo 2^32
// (what the machine's adds do) and quotients in 64 bits where needed.

inline int32_t fixed(int32_t v) { return int32_t(uint32_t(v) << 16); }

inline int32_t wrap_add(int32_t acc, int32_t step, int64_t times) {
    return int32_t(uint32_t(acc) + uint32_t(step) * uint32_t(uint64_t(times)));
}

// Truncated toward zero, in 32 bits when both fit (den > 0). A quotient
// that does not fit 32 bits (one-row edges more than 32767 columns long)
// keeps its low 32 bits: it is only ever added to reach the next vertex,
// and that sum is exact modulo 2^32.
inline int32_t slope(int64_t num, int64_t den) {
    if (num == int32_t(num) && den == int32_t(den)) return int32_t(num) / int32_t(den);
    return int32_t(uint32_t(uint64_t(num / den)));
}

// Column of a 16.16 edge position: arithmetic shift (unclipped path) or
// truncation toward zero (clipping path and viewport-free scans).
inline int32_t column_floor(int32_t acc) { return acc >> 16; }
inline int32_t column_trunc(int32_t acc) { return acc / 65536; }

// ---- Chains ---------------------------------------------------------------

// Nothing interpolated but x.
struct NoAttr {
    void start(const Polygon &, int32_t) {}
    void aim(const Polygon &, int32_t, int64_t) {}
    void advance(int64_t) {}
};

// The three colour channels of the vertex colours (alpha ignored), each a
// 16.16 value whose integer part is 0 … 255.
struct ColourAttr {
    int32_t acc[3];
    int32_t step[3];

    static int32_t channel(uint32_t c, int k) { return int32_t(c >> (16 - 8 * k) & 0xFF); }

    void start(const Polygon &p, int32_t vertex) {
        for (int k = 0; k < 3; ++k) acc[k] = fixed(channel(p.colour[vertex], k)), step[k] = 0;
    }
    void aim(const Polygon &p, int32_t next, int64_t dy) {
        for (int k = 0; k < 3; ++k) step[k] = slope(int64_t(fixed(channel(p.colour[next], k))) - acc[k], dy);
    }
    void advance(int64_t rows) {
        for (int k = 0; k < 3; ++k) acc[k] = wrap_add(acc[k], step[k], rows);
    }
    // 0x00RRGGBB of the integer parts, each cut to 8 bits.
    static uint32_t pack(const int32_t (&c)[3]) {
        return uint32_t(c[0] >> 16 & 0xFF) << 16 | uint32_t(c[1] >> 16 & 0xFF) << 8 | uint32_t(c[2] >> 16 & 0xFF);
    }
    uint32_t packed() const { return pack(acc); }
};

// One chain: the vertex it heads for, its direction through the list, its
// x position and slope and the rows left to that vertex.
template <class Attr>
struct Edge {
    int32_t vertex;
    int32_t dir;
    int32_t x;
    int32_t x_step;
    int64_t height;
    Attr attr;

    void advance(int64_t rows) {
        x = wrap_add(x, x_step, rows);
        attr.advance(rows);
    }
};

enum class BandRule {
    Shortest,  // the shorter of the two chain heights
    // One row more when both heights are equal and the chains do not start
    // the band at the same x (so a final band includes its bottom row).
    TallerWhenOpen,
};

namespace detail {

// A chain whose vertex lies on the current row turns to the next edge: x
// restarts at the vertex, the attributes aim for the next vertex. False
// when the next edge climbs (the polygon is not monotone).
template <class Attr>
bool reach(const Polygon &p, Edge<Attr> &e, int64_t row) {
    if (p.y[e.vertex] != row) {
        e.height = p.y[e.vertex] - row;
        return true;
    }
    e.x = fixed(p.x[e.vertex]);
    int32_t next = next_off_row(p.y, p.n, e.vertex, e.dir, int32_t(row));
    int64_t dy = p.y[next] - row;
    if (dy < 0) return false;
    if (dy == 0) dy = 1;
    e.x_step = slope(int64_t(fixed(p.x[next])) - e.x, dy);
    e.attr.aim(p, next, dy);
    e.vertex = next;
    e.height = dy;
    return true;
}

}  // namespace detail

// Walks polygon p (n vertices, top vertex as bounding_box found it) and
// calls emit(y, left, right) for every row y of the polygon with
// top <= y < bottom, in order. The polygon's bottom row is not emitted.
template <class Attr, BandRule Rule = BandRule::Shortest, class Emit>
void scan(const Polygon &p, int32_t top_vertex, int32_t top, int32_t bottom, Emit &&emit) {
    const int32_t n = p.n;
    if (n < 2) return;
    const int32_t row0 = p.y[top_vertex];
    const int32_t b = flat_run_end(p.y, n, top_vertex, -1, row0);
    const int32_t f = flat_run_end(p.y, n, top_vertex, +1, row0);
    Edge<Attr> l{}, r{};
    l.vertex = p.x[b] <= p.x[f] ? b : f;
    r.vertex = l.vertex == b ? f : b;
    l.dir = winding(p.x, p.y) > 0 ? -1 : 1;
    r.dir = -l.dir;
    l.attr.start(p, l.vertex);
    r.attr.start(p, r.vertex);

    int64_t row = row0;
    for (int32_t band = 0; band < n - 1; ++band) {
        if (!detail::reach(p, l, row) || !detail::reach(p, r, row)) return;
        int64_t h = std::min(l.height, r.height);
        if constexpr (Rule == BandRule::TallerWhenOpen)
            if (l.height == r.height && l.x != r.x) ++h;
        if (row + h < top) {
            l.advance(h);
            r.advance(h);
            row += h;
        } else {
            if (row + h > bottom) h = bottom - row;
            if (row < top) {
                int64_t s = top - row;
                l.advance(s);
                r.advance(s);
                row = top;
                h -= s;
            }
            for (; h > 0; --h, ++row) {
                if (!emit(int32_t(row), static_cast<const Edge<Attr> &>(l), static_cast<const Edge<Attr> &>(r)))
                    return;
                l.advance(1);
                r.advance(1);
            }
        }
        if (row >= bottom || l.vertex == r.vertex) return;
    }
}

}  // namespace olvane::poly
