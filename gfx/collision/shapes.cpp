// Shapes: outlines of straight edges stored as sorted x crossings per row
// (even-odd filling), drawn strip by strip; and the debug display of
// textured span buffers.
#include <algorithm>
#include <cmath>

#include "collision/span_buffer.h"
#include "core/draw_state.h"

namespace olvane::span {

ShapeState shape_state;

namespace {

// A row number from a float that is already whole, saturated.
int32_t whole(float f) { return trunc_x(f); }

void add_crossing(float x, int32_t row) {
    ShapeState &s = shape_state;
    // Rows below 0 would land on the free offset or before the table.
    if (!s.row_table || !s.pool || row < 0) return;
    const int32_t node = s.row_table[0];
    if (node < 0 || node > INT32_MAX - NODE_BYTES) return;
    s.row_table[0] = node + NODE_BYTES;
    set_node_x(s.pool, node, x);
    set_node_spare(s.pool, node, 0);
    int32_t &head = s.row_table[int64_t(row) + 1];
    auto valid = [&](int32_t off) { return off > 0 && off < node; };
    if (!valid(head) || x < node_x(s.pool, head)) {
        set_node_next(s.pool, node, valid(head) ? head : 0);
        if (valid(head)) set_node_spare(s.pool, head, node);
        head = node;
        return;
    }
    // After every crossing not greater than x; the walk takes only nodes
    // handed out before this one, at most that many.
    int32_t prev = head;
    for (int32_t budget = node / NODE_BYTES; budget > 0; --budget) {
        const int32_t next = node_next(s.pool, prev);
        if (!valid(next) || node_x(s.pool, next) > x) break;
        prev = next;
    }
    const int32_t next = node_next(s.pool, prev);
    set_node_next(s.pool, node, valid(next) ? next : 0);
    set_node_next(s.pool, prev, node);
}

// Rows skipped above the top row advance x one addition per row, exactly as
// walking them would; a very long stretch is crossed with one product.
constexpr int64_t STEPPED_SKIP = 65536;

void add_edge(float x1, float y1, float x2, float y2, int32_t top, int32_t bottom) {
    // Crossings of an edge that is not made of numbers mean nothing.
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
    const bool first_on_top = y1 < y2;
    const float xt = first_on_top ? x1 : x2, yt = first_on_top ? y1 : y2;
    const float xb = first_on_top ? x2 : x1, yb = first_on_top ? y2 : y1;
    const float dy = yb - yt;
    if (dy == 0) return;
    const float slope = std::floor(dy) == 0 ? 0.0f : (xb - xt) / dy;
    int64_t first = whole(std::ceil(yt)), end = whole(std::ceil(yb));
    float x = xt;
    if (first < top) {
        x += float(int64_t(top) - first) * slope;
        first = top;
    }
    if (end > bottom) end = bottom;
    // Rows below 0 are never stored; x still moves over them.
    if (first < 0 && end > first) {
        const int64_t skip = std::min<int64_t>(0, end) - first;
        if (skip <= STEPPED_SKIP)
            for (int64_t k = 0; k < skip; ++k) x += slope;
        else
            x += float(skip) * slope;
        first += skip;
    }
    for (int64_t row = first; row < end; ++row) {
        add_crossing(x, int32_t(row));
        x += slope;
    }
}

void draw_shape(int32_t *heads, uint32_t colour, int32_t mode) {
    const uint32_t c = rgb_for_buffer(colour, draw_state.dest.format);
    const Viewport &vp = draw_state.viewport;
    // Row r's head is element r: rows above 0 have none.
    for (int64_t r = std::max(vp.top, 0); r < vp.bottom; ++r)
        walk_pairs(heads[r], vp.left, vp.right,
                   [&](int32_t a, int32_t b) { Olvane_DrawStrip(int32_t(r), a, b, c, mode); });
}

}  // namespace
}  // namespace olvane::span

using namespace olvane::span;

QUORB_API(int32_t *) Shape_Set_Buffers(int32_t *row_table, void *node_pool) {
    shape_state.row_table = row_table;
    shape_state.pool = static_cast<uint8_t *>(node_pool);
    return row_table;
}

QUORB_API(void) Shape_AddVert(float x, int32_t row) { add_crossing(x, row); }

QUORB_API(void) Shape_BufferEdge(float x1, float y1, float x2, float y2, int32_t top, int32_t bottom) {
    add_edge(x1, y1, x2, y2, top, bottom);
}

QUORB_API(void) Olvane_Draw_Shape_Span_Buffer(int32_t *row_heads, int32_t, uint32_t colour, int32_t mode) {
    if (row_heads) draw_shape(row_heads, colour, mode);
}

QUORB_API(void) Olvane_DrawSpansEdges(const int32_t *textured) {
    if (!textured) return;
    const int64_t rows = int64_t(textured[T_BOTTOM]) - textured[T_TOP];
    const int32_t *row = textured + TEXTURED_HEADER;
    for (int64_t i = 0; i < rows - 1; ++i, row += TEXTURED_ROW) {
        Olvane_Dot(row[TR_LEFT], row[TR_Y], 0xFF0000, 1);
        Olvane_Dot(row[TR_RIGHT], row[TR_Y], 0xFF0000, 1);
    }
}
