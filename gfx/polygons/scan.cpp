// The vertex-list steps of the polygon walk.
#include "polygons/scan.h"

namespace olvane::poly {

namespace {

// One correction is enough because scan and reach step by -1 or +1 from an index already within 0
// … n - 1.
int32_t wrap(int32_t i, int32_t n) { return i < 0 ? i + n : i >= n ? i - n : i; }

}  // namespace

BoundingBox bounding_box(const int32_t *x, const int32_t *y, int32_t n) {
    BoundingBox b{x[0], y[0], x[0], y[0], 0};
    for (int32_t i = 1; i < n; ++i) {
        b.min_x = std::min(b.min_x, x[i]);
        b.max_x = std::max(b.max_x, x[i]);
        b.max_y = std::max(b.max_y, y[i]);
        if (y[i] < b.min_y) b.min_y = y[i], b.top = i;
    }
    return b;
}

int32_t flat_run_end(const int32_t *y, int32_t n, int32_t i, int32_t dir, int32_t row) {
    for (int32_t steps = 0; steps < n; ++steps) {
        int32_t next = wrap(i + dir, n);
        if (y[next] != row) break;
        i = next;
    }
    return i;
}

int32_t next_off_row(const int32_t *y, int32_t n, int32_t i, int32_t dir, int32_t row) {
    // When the whole list lies on row, n steps lead back to i; reach then finds a height of 0 and
    // raises it to 1 before dividing.
    for (int32_t steps = 0; steps < n && y[i] == row; ++steps) i = wrap(i + dir, n);
    return i;
}

// Vertices (0,0), (10,0), (10,10) give 10 * 10 - 10 * 0 = 100, clockwise, so scan sends the left
// chain backwards through the list.
int64_t winding(const int32_t *x, const int32_t *y) {
    int64_t dx1 = int64_t(x[1]) - x[0], dy1 = int64_t(y[1]) - y[0];
    int64_t dx2 = int64_t(x[2]) - x[0], dy2 = int64_t(y[2]) - y[0];
    // Modulo 2^64, so coordinates beyond the data model cannot trap.
    return int64_t(uint64_t(dx1) * uint64_t(dy2) - uint64_t(dx2) * uint64_t(dy1));
}

}  // namespace olvane::poly
