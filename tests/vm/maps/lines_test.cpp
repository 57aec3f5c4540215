// Segment crossing tests and the crossing point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "quorb_vm.h"

namespace {

// The tests check that Math_LinesHit and Math_LinesIntersect give the same yes or no for a pair of
// segments, first on a table of cases, then on random ones. Each call gets the address of x1 as
// the whole segment, so the four floats must stay adjacent and in this order.
struct Seg {
    float x1, y1, x2, y2;
};

struct Case {
    const char *what;
    Seg a, b;
    bool hit;
    // Not read when hit is false: the caller's point must then keep its old contents.
    float x, y;  // the crossing point when hit
};

constexpr float kBig = 2147483648.0f;  // 2^31
// Floats just below 2^31 are 128 apart, hence 2147483648 - 128.
constexpr float kNearBig = 2147483520.0f;  // the float below 2^31
constexpr float kHuge = 3.0e38f;  // differences overflow a float

// Touching at an end point counts as a hit, but collinear segments miss even where they overlap,
// and so does a segment of zero length.
const Case kCases[] = {
    {"diagonals", {0, 0, 10, 10}, {0, 10, 10, 0}, true, 5, 5},
    {"meeting at end points", {0, 0, 5, 0}, {5, 0, 5, 5}, true, 5, 0},
    {"end on the other's middle", {0, 0, 10, 0}, {5, 0, 5, 5}, true, 5, 0},
    {"start points equal", {2, 3, 8, 3}, {2, 3, 2, 9}, true, 2, 3},
    {"parallel", {0, 0, 10, 0}, {0, 1, 10, 1}, false, 0, 0},
    {"collinear overlapping", {0, 0, 10, 0}, {5, 0, 15, 0}, false, 0, 0},
    {"collinear touching", {0, 0, 5, 0}, {5, 0, 9, 0}, false, 0, 0},
    {"zero length", {3, 3, 3, 3}, {0, 0, 10, 10}, false, 0, 0},
    {"beyond the end of a", {0, 0, 1, 0}, {2, -1, 2, 1}, false, 0, 0},
    {"beyond the end of b", {0, 0, 10, 0}, {5, 1, 5, 3}, false, 0, 0},
    {"before the start of a", {0, 0, 10, 0}, {-0.5f, -1, -0.5f, 1}, false, 0, 0},
    {"axes of 2^31", {-kBig, 0, kNearBig, 0}, {0, -kBig, 0, kNearBig}, true, 0, 0},
    {"corner near 2^31", {kNearBig, -kBig, kNearBig, kNearBig}, {-kBig, kNearBig, kNearBig, kNearBig}, true,
     kNearBig, kNearBig},
    {"diagonals of 2^31", {-kBig, -kBig, kBig, kBig}, {-kBig, kBig, kBig, -kBig}, true, 0, 0},
    {"parallel near 2^31", {-kBig, -kBig, kBig, kBig}, {-kBig, -kNearBig, kNearBig, kBig}, false, 0, 0},
    {"diagonals of 3e38", {-kHuge, -kHuge, kHuge, kHuge}, {-kHuge, kHuge, kHuge, -kHuge}, true, 0, 0},
    // Nearly parallel: the two products differ by 2 in 2^40, which a float
    // divisor would lose (and call the segments parallel).
    {"nearly parallel", {0, 0, 1048577, 1048575}, {0.5f, 0.5f, 1048576.5f, 1048574.5f}, true, 524288.5f,
     524287.5f},
};

TEST(Lines, CasesHitAndIntersect) {
    for (const Case &c : kCases) {
        for (bool swapped : {false, true}) {
            // Exchanging the segments must change neither the answer nor the point.
            const Seg &a = swapped ? c.b : c.a, &b = swapped ? c.a : c.b;
            SCOPED_TRACE(std::string(c.what) + (swapped ? " (swapped)" : ""));
            EXPECT_EQ(Math_LinesHit(&a.x1, &b.x1), c.hit ? 1 : 0);
            // The marker values show a write on a miss, and the third element a write past the two
            // coordinates.
            float point[3] = {-7.0f, -7.0f, -7.0f};
            EXPECT_EQ(Math_LinesIntersect(&a.x1, &b.x1, point), c.hit ? 1 : 0);
            if (c.hit) {
                // Compared without tolerance, so a new case needs a crossing point that a float
                // holds exactly.
                EXPECT_EQ(point[0], c.x);
                EXPECT_EQ(point[1], c.y);
            } else {
                EXPECT_EQ(point[0], -7.0f);
                EXPECT_EQ(point[1], -7.0f);
            }
            EXPECT_EQ(point[2], -7.0f);
        }
    }
}

TEST(Lines, DirectionDoesNotMatter) {
    for (const Case &c : kCases) {
        // Reversing one segment flips the sign of the cross product of the directions, while
        // reversing both restores it, so the two checks below cover both signs.
        const Seg ra{c.a.x2, c.a.y2, c.a.x1, c.a.y1}, rb{c.b.x2, c.b.y2, c.b.x1, c.b.y1};
        EXPECT_EQ(Math_LinesHit(&ra.x1, &rb.x1), c.hit ? 1 : 0) << c.what;
        EXPECT_EQ(Math_LinesHit(&c.a.x1, &rb.x1), c.hit ? 1 : 0) << c.what;
    }
}

TEST(Lines, NotANumberNeverCrosses) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const Seg good{0, 0, 10, 10};
    // Infinite ends must miss as well: their differences are infinite and lead to NaN in further
    // arithmetic.
    for (const Seg s : {Seg{nan, 10, 10, 0}, Seg{0, 10, 10, nan}, Seg{-inf, 10, inf, 0}}) {
        float point[2] = {1, 2};
        EXPECT_EQ(Math_LinesHit(&good.x1, &s.x1), 0);
        EXPECT_EQ(Math_LinesIntersect(&s.x1, &good.x1, point), 0);
        EXPECT_EQ(point[0], 1);
        EXPECT_EQ(point[1], 2);
    }
}

// Integer segments against exact integer arithmetic: the same crossing
// decisions, and the point within a float's rounding of the exact one.
TEST(Lines, RandomIntegerSegmentsMatchExactArithmetic) {
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> coord(-60, 60);
    int hits = 0, misses = 0;
    for (int i = 0; i < 20000; ++i) {
        const int64_t a[4] = {coord(rng), coord(rng), coord(rng), coord(rng)};
        const int64_t b[4] = {coord(rng), coord(rng), coord(rng), coord(rng)};
        const int64_t ax = a[2] - a[0], ay = a[3] - a[1], bx = b[2] - b[0], by = b[3] - b[1];
        const int64_t dx = a[0] - b[0], dy = a[1] - b[1];
        // The crossing lies at tn/d along a and un/d along b. For (0,0)-(10,10) and (0,10)-(10,0),
        // d is -200 and tn and un are -100, so both fractions are 1/2 and the point is (5,5).
        int64_t d = ax * by - bx * ay, tn = dy * bx - dx * by, un = dy * ax - dx * ay;
        // Making d positive keeps both fractions and lets the range test below compare integers
        // without dividing.
        if (d < 0) d = -d, tn = -tn, un = -un;
        const bool hit = d != 0 && tn >= 0 && tn <= d && un >= 0 && un <= d;
        const float fa[4] = {float(a[0]), float(a[1]), float(a[2]), float(a[3])};
        const float fb[4] = {float(b[0]), float(b[1]), float(b[2]), float(b[3])};
        float point[2] = {0, 0};
        // Stops at the first disagreement; the printed index identifies the round.
        ASSERT_EQ(Math_LinesIntersect(fa, fb, point), hit ? 1 : 0) << i;
        ASSERT_EQ(Math_LinesHit(fa, fb), hit ? 1 : 0) << i;
        if (!hit) {
            ++misses;
            continue;
        }
        ++hits;
        // x is taken along a and y along b, so both fractions are used. The casts to double
        // prevent a truncating integer division.
        const double x = a[0] + double(ax) * tn / d, y = b[1] + double(by) * un / d;
        // The added 1 keeps the tolerance above zero when the coordinate is 0; at 60 it is about
        // 0.0006.
        EXPECT_NEAR(point[0], x, 1e-5 * (std::fabs(x) + 1)) << i;
        EXPECT_NEAR(point[1], y, 1e-5 * (std::fabs(y) + 1)) << i;
    }
    // Both outcomes must be well represented for the comparison to mean anything.
    EXPECT_GT(hits, 2000);
    EXPECT_GT(misses, 2000);
}

}  // namespace
