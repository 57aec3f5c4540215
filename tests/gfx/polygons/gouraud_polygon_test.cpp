// Gouraud polygons: colours exact at the pixels, on both paths, in every
// format.
#include <gtest/gtest.h>

#include "poly_test.h"

namespace {

using namespace polytest;

class Gouraud : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Olvane_Init_Lib(); }
};

// A 64 × 64 square whose corner colours make every step exact: pixel (x, y)
// of it is red 2x, green x + y, blue 2y.
void exact_square(int32_t ox, int32_t oy, int32_t mode = 2) {
    Olvane_QuadG(ox, oy, 0x000000, ox + 64, oy, 0x804000, ox + 64, oy + 64, 0x808080, ox, oy + 64, 0x004080, mode);
}
uint32_t exact_colour(int32_t x, int32_t y) { return rgb(2 * x, x + y, 2 * y); }

TEST_F(Gouraud, ExactColoursInEveryFormat) {
    for (int32_t mmx : mmx_states())
        for (int32_t format : all_formats) {
            Olvane_SetMMXState(mmx);
            GuardedBuffer buf(70, 70, format);
            buf.fill(0);
            buf.bind();
            auto before = buf.snapshot();
            exact_square(3, 2);
            for (int32_t y = 0; y < 64; ++y)
                for (int32_t x = 0; x < 64; ++x)
                    ASSERT_EQ(buf.get(x + 3, y + 2), to_format(exact_colour(x, y), format))
                        << "(" << x << ", " << y << ") format " << format << " mmx " << mmx;
            EXPECT_TRUE(buf.unchanged_outside(before, {3, 2, 67, 66}));
        }
}

// Cut by every side of the viewport the same pixels keep the same colours:
// the clipped ends carry the colours reached there.
TEST_F(Gouraud, ClippedOnEverySideKeepsTheColours) {
    const Rect vp{10, 7, 50, 41};
    for (int32_t format : all_formats) {
        GuardedBuffer buf(60, 50, format);
        buf.fill(0);
        buf.bind(vp);
        auto before = buf.snapshot();
        exact_square(-4, -9);
        for (int32_t y = vp.top; y < vp.bottom; ++y)
            for (int32_t x = vp.left; x < vp.right; ++x)
                ASSERT_EQ(buf.get(x, y), to_format(exact_colour(x + 4, y + 9), format))
                    << "(" << x << ", " << y << ") format " << format;
        EXPECT_TRUE(buf.unchanged_outside(before, vp));
    }
}

// One row, red 0 to 200 over 3 pixels: 0, 66, 133 (step 4369066). With the
// viewport from column 1 the left colour moves on by one step to red 66 and
// the filler then runs 66 to 200 over 2 pixels.
TEST_F(Gouraud, ClippedRowStartsWithTheColourReachedThere) {
    GuardedBuffer buf(8, 2, XRGB);
    struct {
        Rect vp;
        uint32_t at0, at1, at2;
    } cases[] = {
        {{0, 0, 8, 2}, 0x000000, 0x420000, 0x850000},
        {{1, 0, 8, 2}, 0xEEEEEE, 0x420000, 0x850000},
        // Right end: 200 - 4369066 / 65536 = 133.33, so red 133 at column 2,
        // and the filler runs 0 to 133 over 2 pixels: 0, 66.
        {{0, 0, 2, 2}, 0x000000, 0x420000, 0xEEEEEE},
    };
    for (const auto &c : cases) {
        buf.fill(0xEEEEEE);
        buf.bind(c.vp);
        Olvane_QuadG(0, 0, 0x000000, 3, 0, 0xC80000, 3, 1, 0xC80000, 0, 1, 0x000000, 2);
        EXPECT_EQ(buf.get(0, 0), c.at0);
        EXPECT_EQ(buf.get(1, 0), c.at1);
        EXPECT_EQ(buf.get(2, 0), c.at2);
        EXPECT_EQ(buf.get(0, 1), 0xEEEEEEu);
    }
}

// Channel accumulators are not reset at a vertex: the left chain runs red
// 0 → 100 over 3 rows in steps of 2184533 and so reaches (0, 3) with
// 6553599, red 99, then heads back to 0 from there.
TEST_F(Gouraud, ColoursContinueThroughAVertex) {
    GuardedBuffer buf(16, 8, XRGB);
    buf.fill(0xEEEEEE);
    buf.bind();
    Olvane_QuadG(2, 0, 0x000000, 12, 6, 0x000000, 2, 6, 0x000000, 0, 3, 0x640000, 2);
    EXPECT_EQ(buf.get(0, 3), 0x630000u);
    EXPECT_EQ(buf.get(0, 2), 0x420000u);  // 4369066 >> 16
}

TEST_F(Gouraud, EqualColoursCoverWhatTheFlatPolygonCovers) {
    const int32_t v[][8] = {
        {0, 0, 10, 0, 10, 10, 0, 10},
        {3, 1, 27, 6, 21, 29, 1, 19},
        {-6, -5, 30, 2, 10, 40, 10, 40},
        {0, 0, 10, 5, 0, 10, 3, 5},
        {0, 0, 10, 0, 0, 10, 10, 10},
    };
    for (int32_t format : all_formats)
        for (const auto &q : v) {
            GuardedBuffer flat(32, 32, format), shaded(32, 32, format);
            flat.fill(0);
            flat.bind({2, 1, 30, 31});
            Olvane_Quad(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], 0x00336699, 2);
            shaded.fill(0);
            shaded.bind({2, 1, 30, 31});
            Olvane_QuadG(q[0], q[1], 0x336699, q[2], q[3], 0xFF336699, q[4], q[5], 0x336699, q[6], q[7], 0x336699, 2);
            EXPECT_EQ(changed(shaded, 0), changed(flat, 0)) << "format " << format;
            for (const Point &p : changed(flat, 0))
                ASSERT_EQ(shaded.get(p.first, p.second), to_format(0x336699, format));
        }
    // The same for triangles through TriG and Tri.
    GuardedBuffer flat(32, 32, XRGB), shaded(32, 32, XRGB);
    flat.fill(0);
    flat.bind();
    Olvane_Tri(0, 0, 10, 0, 0, 10, 0x123456, 2);
    shaded.fill(0);
    shaded.bind();
    Olvane_TriG(0, 0, 0x123456, 10, 0, 0x123456, 0, 10, 0x123456, 2);
    EXPECT_EQ(changed(shaded, 0), changed(flat, 0));
    EXPECT_EQ(changed(shaded, 0).size(), 55u);
}

// Modes go to the Gouraud span filler: bits 4 to 15, solid when clear; it
// has no blend or logical modes.
TEST_F(Gouraud, Modes) {
    struct {
        int32_t mode;
        uint32_t want;
    } cases[] = {
        {0, 0x204060}, {1, 0x204060}, {2, 0x204060}, {64, 0x306090}, {64 | 1, 0x306090},
        {128, 0x000000}, {16, 0x102030}, {1024, 0x102030},
    };
    for (const auto &c : cases) {
        GuardedBuffer buf(16, 16, XRGB);
        buf.fill(0x102030);
        buf.bind();
        Olvane_TriG(0, 0, 0x204060, 10, 0, 0x204060, 0, 10, 0x204060, c.mode);
        EXPECT_EQ(buf.get(1, 1), c.want) << "mode " << c.mode;
    }
}

// The vertex buffer keeps what the entry points left in it.
TEST_F(Gouraud, DrawGouraudPolyDrawsTheBufferedVertices) {
    GuardedBuffer a(70, 70, F565), b(70, 70, F565);
    a.fill(0);
    a.bind();
    exact_square(3, 2);
    b.fill(0);
    b.bind();
    Olvane_DrawGouraudPoly(4, 2);
    EXPECT_TRUE(b.unchanged(a.snapshot())) << "redrawn from the buffer";

    // The first three slots alone: the triangle (3,2), (67,2), (67,66).
    b.fill(0xFFFF);
    Olvane_DrawGouraudPoly(3, 2);
    Points tri;
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = y; x < 64; ++x) tri.insert({x + 3, y + 2});
    EXPECT_EQ(changed(b, 0xFFFF), tri);

    // New colours only.
    Olvane_QuadSetGouraud(0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000);
    b.fill(0);
    Olvane_DrawGouraudPoly(4, 2);
    EXPECT_EQ(changed(b, 0), rect(3, 2, 67, 66));
    EXPECT_EQ(b.get(40, 40), to_format(0xFF0000, F565));

    auto before = b.snapshot();
    for (int32_t count : {-1, 0, 1, 9, 1000}) {
        Olvane_DrawGouraudPoly(count, 2);
        EXPECT_TRUE(b.unchanged(before)) << "count " << count;
    }
}

// Alpha bytes of vertex colours are ignored.
TEST_F(Gouraud, AlphaIgnored) {
    GuardedBuffer buf(16, 16, ARGB);
    buf.fill(0);
    buf.bind();
    Olvane_TriG(0, 0, 0xFF102030, 10, 0, 0x80102030, 0, 10, 0x01102030, 2);
    EXPECT_EQ(buf.get(1, 1), 0x00102030u);
}

}  // namespace
