// Span buffer builders: polygons (on the shared polygon walk), lines,
// ellipses (from the circle table), rectangles, textured polygons and shape
// span buffers. None clips; each writes only the rows its header announces.
#include <algorithm>
#include <cstdlib>

#include "collision/span_buffer.h"
#include "core/draw_state.h"
#include "polygons/scan.h"

namespace olvane::span {
namespace {

// Values kept in 64 bits go into their 32-bit words modulo 2^32.
inline int32_t word(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

struct Filled {
    int32_t *buf;
    void header(int64_t count, int64_t top, int64_t bottom) const {
        buf[F_COUNT] = word(count), buf[F_TOP] = word(top), buf[F_BOTTOM] = word(bottom);
    }
    void row(int64_t i, int64_t y, int64_t left, int64_t right) const {
        int32_t *r = buf + FILLED_HEADER + FILLED_ROW * i;
        r[R_Y] = word(y), r[R_LEFT] = word(left), r[R_RIGHT] = word(right);
    }
};

// Columns of an edge position in 18.14 fixed point. The +8192 start puts
// the position at the pixel's centre; rounding down keeps that true on both
// sides of zero (truncation would move negative positions a pixel right).
inline int64_t col14(int64_t acc) { return acc >> 14; }

int64_t ceil_div_pos(int64_t num, int64_t den) {  // num / den > 0 rounded up
    if (den < 0) num = -num, den = -den;
    return num <= 0 ? 0 : (num + den - 1) / den;
}

void line(int32_t *buf, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const Filled f{buf};
    const bool first_starts = x1 < x2;
    const int64_t xs = first_starts ? x1 : x2, ys = first_starts ? y1 : y2;
    const int64_t xe = first_starts ? x2 : x1, ye = first_starts ? y2 : y1;
    const int64_t top = std::min(y1, y2), bottom = std::max(y1, y2);
    const int64_t dx = xe - xs, dy = ye - ys, ady = dy < 0 ? -dy : dy;
    f.header(0, top, bottom);
    if (dy == 0) {
        f.row(0, ys, xs, xe);
        buf[F_COUNT] = 2;
        return;
    }
    if (ady + 1 > MAX_ROWS) return;
    if (ady >= dx) {
        const int64_t slope = dx * 16384 / ady, dir = dy < 0 ? -1 : 1;
        int64_t x = xs * 16384 + 8192;
        for (int64_t k = 0; k <= ady; ++k, x += slope) f.row(k, ys + k * dir, col14(x), col14(x) + 2);
        buf[F_COUNT] = word(ady);
        return;
    }
    // Shallow: one row per change of the y accumulator's row, found by
    // division rather than by visiting every column.
    const int64_t slope = dy * 16384 / dx, a0 = ys * 16384 + 8192;
    int64_t cur = col14(a0), run = xs, count = 0, x = xs;
    while (slope != 0) {
        // The first column after x whose row differs from cur.
        const int64_t target = slope > 0 ? ((cur + 1) << 14) - a0 : (cur << 14) - 1 - a0;
        const int64_t next = xs + std::max<int64_t>(ceil_div_pos(target, slope), x - xs + 1);
        if (next > xe) break;
        x = next;
        f.row(count++, cur, run, x + 1);
        cur = col14(a0 + (x - xs) * slope);
        run = x;
    }
    if (run < xe) f.row(count++, col14(a0 + (dx + 1) * slope), run, xe + 3);
    buf[F_COUNT] = word(count);
}

void ellipse(int32_t *buf, int32_t cx, int32_t cy, int32_t rx, int32_t ry) {
    const Filled f{buf};
    const int64_t top = int64_t(cy) + 1 - ry, count = 2 * int64_t(ry);
    f.header(count, top, int64_t(cy) + ry);
    if (ry < 1) return;
    if (count - 1 > MAX_ROWS) {
        buf[F_COUNT] = 0;
        return;
    }
    const int32_t *table = draw_state.circle_table;
    int64_t n = 0;
    for (int64_t i = 1; i < ry; ++i) {
        const int64_t k = i * 16384 / ry;
        const int64_t h = int64_t(table[k]) * rx >> 14;
        f.row(n++, int64_t(cy) + i, cx - h, cx + h);
        f.row(n++, int64_t(cy) - i + 1, cx - h, cx + h);
    }
    // The apex row (half-width 0) fills the last row the count lets a
    // comparison look at, which would otherwise be caller memory never written.
    f.row(n, top, cx, cx);
}

void rect(int32_t *buf, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const Filled f{buf};
    const int32_t xmin = std::min(x1, x2), xmax = std::max(x1, x2);
    const int64_t ymin = std::min(y1, y2), ymax = std::max(y1, y2), rows = ymax - ymin;
    if (rows > MAX_ROWS) {
        f.header(0, ymin, ymax);
        return;
    }
    f.header(rows, ymin, ymax);
    for (int64_t i = 0; i < rows; ++i) f.row(i, ymin + i, xmin, xmax);
}

// Runs the polygon walk without a viewport and writes rows 0 … rows - 1
// (rows = largest y - smallest y, at most MAX_ROWS) of Width words from out
// on: emit(row, y, l, r) for each row the walk reaches, pad(row, y) for the
// rest (a polygon that is not monotone in y stops the walk early).
template <class Attr, int Width, class Emit, class Pad>
void walk_polygon(const poly::Polygon &p, const poly::BoundingBox &box, int32_t rows, int32_t *out, Emit &&emit,
                  Pad &&pad) {
    int32_t left = rows;
    poly::scan<Attr>(p, box.top, INT32_MIN, INT32_MAX,
                     [&](int32_t y, const poly::Edge<Attr> &l, const poly::Edge<Attr> &r) {
                         if (left == 0) return false;
                         emit(out, y, l, r);
                         out += Width;
                         return --left != 0;
                     });
    for (int32_t y = box.min_y + (rows - left); left > 0; --left, ++y, out += Width) pad(out, y);
}

void polygon(const int32_t *vertices, int32_t n, int32_t *buf) {
    const Filled f{buf};
    if (!vertices || n < 0 || n > poly::MAX_VERTICES) {
        f.header(0, 0, 0);
        return;
    }
    const int32_t *x = vertices, *y = vertices + 8;
    const poly::BoundingBox box = poly::bounding_box(x, y, n);
    const int64_t rows = int64_t(box.max_y) - box.min_y;
    f.header(rows > MAX_ROWS ? 0 : rows, box.min_y, box.max_y);
    if (rows > MAX_ROWS || rows == 0) return;
    const poly::Polygon p{x, y, nullptr, nullptr, nullptr, n};
    walk_polygon<poly::NoAttr, FILLED_ROW>(
        p, box, int32_t(rows), buf + FILLED_HEADER,
        [](int32_t *w, int32_t yy, const auto &l, const auto &r) {
            w[R_Y] = yy, w[R_LEFT] = poly::column_trunc(l.x), w[R_RIGHT] = poly::column_trunc(r.x);
        },
        [](int32_t *w, int32_t yy) { w[R_Y] = yy, w[R_LEFT] = 0, w[R_RIGHT] = 0; });
}

// The mask colour in the texture's own form.
uint32_t texture_mask(uint32_t c, int32_t format) {
    switch (format) {
        case PIXFMT_565: return rgb_to_565(c);
        case PIXFMT_555: return rgb_to_555(c);
        case PIXFMT_RGB24:
        case PIXFMT_XRGB: return c & 0xFFFFFF;
        default: return c;
    }
}

void textured_polygon(const int32_t *vertices, int32_t n, int32_t *buf, uint32_t mask) {
    const Buffer &src = draw_state.src;
    buf[T_PIXELS] = int32_t(reinterpret_cast<uintptr_t>(src.pixels));
    buf[T_FORMAT] = src.format;
    buf[T_PITCH] = src.pitch;
    buf[T_MASK] = int32_t(texture_mask(mask, src.format));
    auto row_at = [&](int64_t i) { return buf + TEXTURED_HEADER + TEXTURED_ROW * i; };
    auto finish = [&](int64_t top, int64_t rows) {
        buf[T_TOP] = word(top), buf[T_BOTTOM] = word(top + rows);
        std::fill_n(row_at(rows), TEXTURED_ROW, 0);
    };
    if (!vertices || n < 0 || n > poly::MAX_VERTICES) return finish(0, 0);
    const int32_t *x = vertices, *y = vertices + 8;
    const poly::BoundingBox box = poly::bounding_box(x, y, n);
    const int64_t rows = int64_t(box.max_y) - box.min_y;
    if (rows > MAX_ROWS) return finish(box.min_y, 0);
    buf[T_TOP] = box.min_y, buf[T_BOTTOM] = box.max_y;
    // Texel coordinates never reach before the texture, nor past the last
    // column its pitch holds: interpolation stays between the vertices'
    // values, so clamping them keeps every texel a comparison reads inside.
    const int64_t bpp = bytes_per_pixel(src.format), pitch = std::abs(int64_t(src.pitch));
    const int32_t umax = int32_t(bpp && pitch ? std::clamp<int64_t>(pitch / bpp - 1, 0, 32767) : 32767);
    int32_t u[poly::MAX_VERTICES], v[poly::MAX_VERTICES];
    for (int32_t k = 0; k < n; ++k) {
        u[k] = std::clamp(vertices[16 + k], 0, umax);
        v[k] = std::clamp(vertices[24 + k], 0, 32767);
    }
    const poly::Polygon p{x, y, u, v, nullptr, n};
    if (rows > 0)
        walk_polygon<poly::TexelAttr, TEXTURED_ROW>(
            p, box, int32_t(rows), row_at(0),
            [](int32_t *w, int32_t yy, const auto &l, const auto &r) {
                w[TR_Y] = yy;
                w[TR_LEFT] = poly::column_trunc(l.x), w[TR_UL] = l.attr.u, w[TR_VL] = l.attr.v;
                w[TR_RIGHT] = poly::column_trunc(r.x), w[TR_UR] = r.attr.u, w[TR_VR] = r.attr.v;
            },
            [](int32_t *w, int32_t yy) {
                std::fill_n(w, TEXTURED_ROW, 0);
                w[TR_Y] = yy;
            });
    std::fill_n(row_at(rows), TEXTURED_ROW, 0);
}

int32_t shape_rows(int32_t *buf, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t *table) {
    const Filled f{buf};
    f.header(0, top, bottom);
    if (top >= bottom || !table) return 0;
    int64_t count = 0;
    // Rows below 0 have no head in the table.
    for (int64_t r = std::max(top, 0); r < bottom; ++r)
        walk_pairs(table[r + 1], left, right, [&](int32_t a, int32_t b) { f.row(count++, r, a, b); });
    buf[F_COUNT] = word(count);
    return word(count);
}

}  // namespace
}  // namespace olvane::span

using namespace olvane::span;

QUORB_API(void) CreateSpanCollision_Polygon(const int32_t *vertices, int32_t count, int32_t *filled) {
    if (filled) polygon(vertices, count, filled);
}

QUORB_API(void) CreateSpanCollision_Line(int32_t *filled, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (filled) line(filled, x1, y1, x2, y2);
}

QUORB_API(void) CreateSpanCollision_Ellipse(int32_t *filled, int32_t cx, int32_t cy, int32_t rx, int32_t ry) {
    if (filled) ellipse(filled, cx, cy, rx, ry);
}

QUORB_API(void) CreateSpanCollision_Rect(int32_t *filled, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (filled) rect(filled, x1, y1, x2, y2);
}

QUORB_API(int32_t) CreateSpanCollision_ShapeSpanBuffer(int32_t *filled, int32_t left, int32_t top, int32_t right,
                                                      int32_t bottom, int32_t *row_table, int32_t) {
    return filled ? shape_rows(filled, left, top, right, bottom, row_table) : 0;
}

QUORB_API(void) Olvane_SpanBufferCollisionPolygon(const int32_t *vertices, int32_t count, int32_t *textured,
                                                  uint32_t mask_colour) {
    if (textured) textured_polygon(vertices, count, textured, mask_colour);
}

QUORB_API(int32_t) Olvane_GetVertexBufferModulo() { return VERTEX_MODULO; }
