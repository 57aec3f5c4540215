// Span buffers as the builders write them and the comparisons read them
// (layouts in the public header), and the shape buffers' library-wide state.
#pragma once

#include <cstdint>
#include <cstring>

namespace olvane::span {

// Rows a builder may write at most: past this no caller can hold the buffer
// in a 32-bit address space, and the builder writes its header alone.
constexpr int64_t MAX_ROWS = int64_t(1) << 26;

constexpr int FILLED_HEADER = 3, FILLED_ROW = 3;
constexpr int TEXTURED_HEADER = 6, TEXTURED_ROW = 7;

enum FilledWord { F_COUNT = 0, F_TOP = 1, F_BOTTOM = 2 };
enum FilledRowWord { R_Y = 0, R_LEFT = 1, R_RIGHT = 2 };
enum TexturedWord { T_TOP = 0, T_BOTTOM = 1, T_PIXELS = 2, T_FORMAT = 3, T_PITCH = 4, T_MASK = 5 };
enum TexturedRowWord { TR_Y = 0, TR_LEFT = 1, TR_UL = 2, TR_VL = 3, TR_RIGHT = 4, TR_UR = 5, TR_VR = 6 };

// The collision vertex buffer: four arrays of 8 words.
constexpr int32_t VERTEX_MODULO = 32;

// The addresses Shape_Set_Buffers named last.
struct ShapeState {
    int32_t *row_table = nullptr;
    uint8_t *pool = nullptr;
};

extern ShapeState shape_state;

// A crossing node: next offset, a spare word, x.
constexpr int32_t NODE_BYTES = 12;

inline int32_t node_next(const uint8_t *pool, int32_t off) {
    int32_t v;
    std::memcpy(&v, pool + off, 4);
    return v;
}
inline float node_x(const uint8_t *pool, int32_t off) {
    float v;
    std::memcpy(&v, pool + off + 8, 4);
    return v;
}
inline void set_node_next(uint8_t *pool, int32_t off, int32_t next) { std::memcpy(pool + off, &next, 4); }
inline void set_node_spare(uint8_t *pool, int32_t off, int32_t v) { std::memcpy(pool + off + 4, &v, 4); }
inline void set_node_x(uint8_t *pool, int32_t off, float x) { std::memcpy(pool + off + 8, &x, 4); }

// A float crossing truncated toward zero, saturated (NaN goes far left).
inline int32_t trunc_x(float x) {
    if (!(x > -2147483648.0f)) return INT32_MIN;
    if (x >= 2147483648.0f) return INT32_MAX;
    return int32_t(x);
}

// Walks one row's crossings in pairs and calls keep(a, b) for each pair cut
// to [left, right) that keeps a column, then empties the row. Nodes are
// taken only from inside the part of the pool handed out so far (below the
// row table's free offset), and at most as many as were handed out, so a
// stale or damaged list can neither leave the pool nor loop.
template <class Keep>
void walk_pairs(int32_t &head, int32_t left, int32_t right, Keep &&keep) {
    const ShapeState &s = shape_state;
    if (!s.pool || !s.row_table) {
        head = 0;
        return;
    }
    const int32_t used = s.row_table[0];
    auto valid = [&](int32_t off) { return off > 0 && int64_t(off) <= int64_t(used) - NODE_BYTES; };
    int64_t budget = used > 0 ? used / NODE_BYTES : 0;
    int32_t off = head;
    while (valid(off) && budget-- > 0) {
        const int32_t partner = node_next(s.pool, off);
        if (!valid(partner) || budget-- <= 0) break;
        int32_t a = trunc_x(node_x(s.pool, off));
        if (a < right) {
            int32_t b = trunc_x(node_x(s.pool, partner));
            if (b >= left) {
                if (a < left) a = left;
                if (b > right) b = right;
                if (a < b) keep(a, b);
            }
        }
        off = node_next(s.pool, partner);
    }
    head = 0;
}

}  // namespace olvane::span
