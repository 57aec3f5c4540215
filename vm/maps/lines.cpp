// Whether two segments cross, and where.
//
// The differences, products and divisor are doubles: products of float
// differences then neither overflow nor lose the sign of the divisor for
// any float coordinates, and the position tests compare numerators with the
// divisor, so no division rounds a position across an end of a segment.
#include <cstdint>

#include "quorb_vm.h"

namespace {

// The positions along a and b are t = tn / d and u = un / d, 0 .. 1 when hit.
struct Crossing {
    bool hit;
    double tn, un, d;
};

// a and b are x1, y1, x2, y2.
Crossing cross(const float *a, const float *b) {
    const double ax = double(a[2]) - a[0], ay = double(a[3]) - a[1];
    const double bx = double(b[2]) - b[0], by = double(b[3]) - b[1];
    const double dx = double(a[0]) - b[0], dy = double(a[1]) - b[1];
    double d = ax * by - bx * ay;
    double tn = dy * bx - dx * by;
    double un = dy * ax - dx * ay;
    // d = 0: parallel, collinear or of zero length. NaN fails every test.
    if (!(d != 0)) return {false, 0, 0, 0};
    if (d < 0) {
        d = -d;
        tn = -tn;
        un = -un;
    }
    if (!(tn >= 0 && tn <= d && un >= 0 && un <= d)) return {false, 0, 0, 0};
    return {true, tn, un, d};
}

}  // namespace

QUORB_API(int32_t) Math_LinesHit(const float *a, const float *b) {
    if (!a || !b) return 0;
    return cross(a, b).hit ? 1 : 0;
}

QUORB_API(int32_t) Math_LinesIntersect(const float *a, const float *b, float *point) {
    if (!a || !b || !point) return 0;
    const Crossing c = cross(a, b);
    if (!c.hit) return 0;
    // x from a's equation, y from b's. Multiplying before dividing keeps
    // the point exact whenever the product is.
    point[0] = static_cast<float>(a[0] + (double(a[2]) - a[0]) * c.tn / c.d);
    point[1] = static_cast<float>(b[1] + (double(b[3]) - b[1]) * c.un / c.d);
    return 1;
}
