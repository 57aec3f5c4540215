// Random polygons: nothing is ever written outside the viewport, and the
// clipping path covers what the unclipped one does, cut to the viewport.
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "poly_test.h"

namespace {

using namespace polytest;

// Coordinates from a few scales: near the viewport, across the whole 16.16
// range, and anywhere in 32 bits.
int32_t coordinate(std::mt19937 &rng, int scale) {
    switch (scale) {
        case 0: return int32_t(rng() % 80) - 20;
        case 1: return int32_t(rng() % 65536) - 32768;
        default: return int32_t(rng());
    }
}

void draw_quad(bool gouraud, const int32_t (&q)[8]) {
    if (gouraud)
        Olvane_QuadG(q[0], q[1], 0xFF0000, q[2], q[3], 0x00FF00, q[4], q[5], 0x0000FF, q[6], q[7], 0xFFFFFF, 2);
    else Olvane_Quad(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], 0x00FFFFFF, 2);
}

TEST(RandomPolygons, NothingOutsideTheViewport) {
    Olvane_Init_Lib();
    std::mt19937 rng(20261222);
    const Rect vp{5, 3, 37, 29};
    for (int32_t format : {F565, RGB24, XRGB}) {
        GuardedBuffer buf(40, 32, format);
        buf.fill(0);
        buf.bind(vp);
        auto before = buf.snapshot();
        for (int i = 0; i < 3000; ++i) {
            int32_t q[8];
            int xs = int(rng() % 3), ys = int(rng() % 3);
            for (int k = 0; k < 8; k += 2) q[k] = coordinate(rng, xs), q[k + 1] = coordinate(rng, ys);
            draw_quad(i & 1, q);
            if (i % 3 == 0) Olvane_Tri(q[0], q[1], q[2], q[3], q[4], q[5], 0x00FFFFFF, 2);
        }
        EXPECT_TRUE(buf.unchanged_outside(before, vp)) << "format " << format;
        EXPECT_FALSE(changed(buf, 0).empty());
    }
}

// Quads of every shape (concave, crossing, with repeated vertices) inside
// a region around a small viewport.
TEST(RandomPolygons, ClippedCoverageEqualsUnclippedCutToTheViewport) {
    Olvane_Init_Lib();
    std::mt19937 rng(7);
    constexpr int32_t off = 40;
    const Rect vp{4, 6, 28, 26};
    for (bool gouraud : {false, true})
        for (int i = 0; i < 400; ++i) {
            int32_t q[8], moved[8];
            for (int k = 0; k < 8; ++k) q[k] = int32_t(rng() % 48) - 8, moved[k] = q[k] + off;
            GuardedBuffer big(120, 120, XRGB), small(32, 32, XRGB);
            big.fill(0x80000000);
            big.bind();
            draw_quad(gouraud, moved);
            Points reference = inside(shifted(changed(big, 0x80000000), -off, -off), vp);
            small.fill(0x80000000);
            small.bind(vp);
            draw_quad(gouraud, q);
            ASSERT_EQ(changed(small, 0x80000000), reference)
                << (gouraud ? "Gouraud " : "flat ") << q[0] << "," << q[1] << " " << q[2] << "," << q[3] << " "
                << q[4] << "," << q[5] << " " << q[6] << "," << q[7];
        }
}

}  // namespace
