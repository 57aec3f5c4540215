// Flat triangles and quads: exactly which pixels the fill rule covers.
#include <gtest/gtest.h>

#include <string>

#include "poly_test.h"

namespace {

using namespace polytest;

struct V {
    int32_t x, y;
};

// Draws a 3- or 4-vertex flat polygon.
void draw(const std::vector<V> &v, uint32_t colour, int32_t mode) {
    if (v.size() == 3) Olvane_Tri(v[0].x, v[0].y, v[1].x, v[1].y, v[2].x, v[2].y, colour, mode);
    else Olvane_Quad(v[0].x, v[0].y, v[1].x, v[1].y, v[2].x, v[2].y, v[3].x, v[3].y, colour, mode);
}

struct CoverCase {
    const char *what;
    std::vector<V> v;
    Rect viewport;
    Points expected;
};

std::ostream &operator<<(std::ostream &o, const CoverCase &c) { return o << c.what; }

class FlatCoverage : public ::testing::TestWithParam<CoverCase> {
protected:
    static void SetUpTestSuite() { Olvane_Init_Lib(); }
};

constexpr int32_t W = 48, H = 48;
constexpr Rect whole{0, 0, W, H};

TEST_P(FlatCoverage, CoversExactlyThesePixels) {
    const CoverCase &c = GetParam();
    for (int32_t format : all_formats) {
        GuardedBuffer buf(W, H, format);
        buf.fill(0);
        buf.bind(c.viewport);
        auto before = buf.snapshot();
        draw(c.v, 0x00FFFFFF, 2);
        EXPECT_EQ(changed(buf, 0), c.expected) << "format " << format;
        EXPECT_TRUE(buf.unchanged_outside(before, c.viewport));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlatCoverage,
    ::testing::Values(
        // Row r runs from column 0 to 9 - r; the bottom row 10 is not drawn.
        CoverCase{"triangle", {{0, 0}, {10, 0}, {0, 10}}, whole,
                  runs(0, {{0, 10}, {0, 9}, {0, 8}, {0, 7}, {0, 6}, {0, 5}, {0, 4}, {0, 3}, {0, 2}, {0, 1}})},
        CoverCase{"square, clockwise", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, whole, rect(0, 0, 10, 10)},
        CoverCase{"square, counter-clockwise", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, whole, rect(0, 0, 10, 10)},
        CoverCase{"square, first vertex at the bottom", {{10, 10}, {0, 10}, {0, 0}, {10, 0}}, whole,
                  rect(0, 0, 10, 10)},
        CoverCase{"all vertices on one row", {{0, 5}, {10, 5}, {20, 5}}, whole, {}},
        CoverCase{"one point", {{5, 5}, {5, 5}, {5, 5}, {5, 5}}, whole, {}},
        // Clockwise, but 0, 1, 2 collinear: scanned counter-clockwise, the
        // chains cross and every span is reversed.
        CoverCase{"clockwise quad with collinear first three", {{0, 0}, {5, 5}, {10, 10}, {0, 10}}, whole, {}},
        // Hand-traced: left edge steps 39321 (3/5 px) per row, right 2 px.
        CoverCase{"concave quad (chevron), one polygon",
                  {{0, 0}, {10, 5}, {0, 10}, {3, 5}},
                  whole,
                  runs(0, {{0, 0}, {0, 2}, {1, 4}, {1, 6}, {2, 8}, {3, 10}, {2, 8}, {1, 6}, {1, 4}, {0, 2}})},
        // Chains cross halfway: the lower half's spans are reversed.
        CoverCase{"bow tie, chains crossing", {{0, 0}, {10, 0}, {0, 10}, {10, 10}}, whole,
                  runs(0, {{0, 10}, {1, 9}, {2, 8}, {3, 7}, {4, 6}})},
        CoverCase{"bow tie, chains crossed from the top", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, whole, {}},
        // A notch in the top: the left chain reaches the notch (10, 10) and
        // would climb to the second peak (0, 0), so scanning ends on row 10;
        // the right edge steps -21845 per row.
        CoverCase{"not monotone: ends where a chain climbs",
                  {{20, 0}, {10, 30}, {0, 0}, {10, 10}},
                  whole,
                  runs(0, {{20, 20}, {19, 19}, {18, 19}, {17, 19}, {16, 18}, {15, 18}, {14, 18}, {13, 17}, {12, 17},
                           {11, 17}})},
        CoverCase{"largest y one above the viewport top", {{0, 0}, {20, 0}, {0, 9}}, {0, 10, W, H}, {}},
        CoverCase{"smallest y on the viewport bottom", {{0, 30}, {20, 30}, {0, 40}}, {0, 0, W, 30}, {}},
        CoverCase{"left of the viewport", {{0, 0}, {9, 0}, {9, 9}, {0, 9}}, {10, 0, W, H}, {}},
        CoverCase{"on the viewport's right edge", {{30, 0}, {40, 0}, {40, 9}, {30, 9}}, {0, 0, 30, H}, {}},
        CoverCase{"wider than the viewport: clamped on both sides",
                  {{-5, 10}, {60, 10}, {60, 20}, {-5, 20}},
                  {4, 0, 40, H},
                  rect(4, 10, 40, 20)},
        // Rows 10 … 19 lie wholly left of the viewport and get no span.
        CoverCase{"rows wholly outside the viewport",
                  {{0, 0}, {20, 0}, {0, 20}},
                  {10, 0, W, H},
                  runs(0, {{10, 20}, {10, 19}, {10, 18}, {10, 17}, {10, 16}, {10, 15}, {10, 14}, {10, 13},
                           {10, 12}, {10, 11}})},
        CoverCase{"starting above the viewport",
                  {{0, -7}, {30, -7}, {0, 23}},
                  {0, 0, W, H},
                  [] {
                      Points p;
                      for (int32_t y = 0; y < 23; ++y)
                          for (int32_t x = 0; x < 23 - y; ++x) p.insert({x, y});
                      return p;
                  }()},
        CoverCase{"ending below the viewport", {{0, 40}, {20, 40}, {20, 60}, {0, 60}}, {0, 0, W, 45},
                  rect(0, 40, 20, 45)}));

// Only bits 4 to 15 of the mode count; none set means a plain store.
TEST(FlatPolygon, ModeBitsFourToFifteen) {
    Olvane_Init_Lib();
    struct {
        int32_t mode;
        uint32_t expect;
    } cases[] = {
        {0, 0x00F0F0F0},        {1, 0x00F0F0F0},        {2 | 4 | 8, 0x00F0F0F0},
        {64, 0x00FFFFFF},       {64 | 2, 0x00FFFFFF},   {1024 | 1, 0x00F0F0F0 ^ 0x00102030},
        {0x10000, 0x00F0F0F0},  // above bit 15: nothing left, so a store
    };
    for (const auto &c : cases) {
        GuardedBuffer buf(16, 16, XRGB);
        buf.fill(0x00102030);
        buf.bind();
        Olvane_Tri(0, 0, 10, 0, 0, 10, 0x00F0F0F0, c.mode);
        EXPECT_EQ(buf.get(0, 0), c.expect) << "mode " << c.mode;
        EXPECT_EQ(buf.get(10, 10), 0x00102030u);
    }
}

// The colour is converted to the destination once; alpha goes to 32-bit
// pixels whole.
TEST(FlatPolygon, ColourConvertedToTheFormat) {
    Olvane_Init_Lib();
    for (int32_t format : all_formats) {
        GuardedBuffer buf(16, 16, format);
        buf.fill(0);
        buf.bind();
        Olvane_Quad(2, 2, 8, 2, 8, 8, 2, 8, 0x80C08040, 2);
        uint32_t want = format >= XRGB ? 0x80C08040 : to_format(0xC08040, format);
        EXPECT_EQ(buf.get(5, 5), want) << "format " << format;
    }
}

TEST(FlatPolygon, InvalidFormatDrawsNothing) {
    Olvane_Init_Lib();
    GuardedBuffer buf(16, 16, XRGB);
    buf.fill(0);
    auto before = buf.snapshot();
    Olvane_SetBuffer(buf.pixels(), buf.pitch(), 6);
    Olvane_SetBufferViewPort(0, 0, 16, 16);
    Olvane_Tri(0, 0, 10, 0, 0, 10, 0xFFFFFF, 2);
    EXPECT_TRUE(buf.unchanged(before));
}

// ---- Clipping against every viewport edge ---------------------------------
// Moving a polygon by whole pixels moves its coverage by as much, so the
// same polygon drawn well inside a large buffer (the unclipped path) is the
// reference: drawn across the edges of a small viewport, it must cover
// exactly that reference cut to the viewport.

const std::vector<std::vector<V>> clip_shapes = {
    {{-6, -5}, {30, 2}, {10, 40}},                    // every edge, uneven slopes
    {{-9, 12}, {17, -8}, {41, 15}, {13, 37}},         // diamond over all four edges
    {{-12, -12}, {44, -3}, {36, 45}, {-4, 30}},       // covers the whole viewport
    {{-3, 5}, {38, 5}, {30, 33}, {3, 33}},            // flat top and bottom, both sides
    {{-20, 0}, {40, 14}, {-20, 28}, {2, 14}},         // concave, through left and right
    {{5, -30}, {6, -30}, {45, 50}},                   // a sliver from far above
    {{-7, 0}, {-7, 0}, {31, 30}, {40, 9}},            // a repeated vertex
    {{0, -4}, {10, 40}, {20, -4}, {35, 40}},          // self-crossing
};

class FlatClipping : public ::testing::TestWithParam<int32_t> {
protected:
    static void SetUpTestSuite() { Olvane_Init_Lib(); }
};

TEST_P(FlatClipping, SameCoverageAsUnclippedCutToTheViewport) {
    const int32_t format = GetParam();
    constexpr int32_t off = 64;  // reference offset
    const Rect vp{3, 4, 29, 31};
    for (size_t k = 0; k < clip_shapes.size(); ++k) {
        std::vector<V> moved = clip_shapes[k];
        for (V &v : moved) v.x += off, v.y += off;
        GuardedBuffer big(192, 192, format);
        big.fill(0);
        big.bind();
        draw(moved, 0xFFFFFF, 2);
        Points reference = inside(shifted(changed(big, 0), -off, -off), vp);

        GuardedBuffer small(32, 36, format);
        small.fill(0);
        small.bind(vp);
        auto before = small.snapshot();
        draw(clip_shapes[k], 0xFFFFFF, 2);
        EXPECT_EQ(changed(small, 0), reference) << "shape " << k;
        EXPECT_TRUE(small.unchanged_outside(before, vp)) << "shape " << k;
        EXPECT_FALSE(reference.empty()) << "shape " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, FlatClipping, ::testing::ValuesIn(all_formats));

// A convex polygon covers the same pixels whichever vertex comes first and
// in either winding.
TEST(FlatPolygon, ConvexCoverageIndependentOfVertexOrder) {
    Olvane_Init_Lib();
    const std::vector<std::vector<V>> shapes = {
        {{3, 1}, {27, 6}, {21, 29}, {1, 19}},
        {{10, 2}, {25, 14}, {10, 30}, {2, 14}},
        {{4, 4}, {28, 4}, {28, 20}, {4, 20}},
        {{2, 3}, {30, 9}, {8, 27}},
    };
    for (const auto &shape : shapes) {
        Points first;
        for (int reversed = 0; reversed < 2; ++reversed)
            for (size_t rot = 0; rot < shape.size(); ++rot) {
                std::vector<V> v;
                for (size_t i = 0; i < shape.size(); ++i) {
                    size_t j = (rot + i) % shape.size();
                    v.push_back(shape[reversed ? shape.size() - 1 - j : j]);
                }
                GuardedBuffer buf(32, 32, XRGB);
                buf.fill(0);
                buf.bind();
                draw(v, 0xFFFFFF, 2);
                Points got = changed(buf, 0);
                if (first.empty()) first = got;
                EXPECT_EQ(got, first) << "rotation " << rot << (reversed ? " reversed" : "");
            }
        EXPECT_FALSE(first.empty());
    }
}

// ---- Vertices far apart --------------------------------------------------
// x may be anything in -32768 … 32767; an edge from one end of that range to
// the other has a 16.16 difference beyond 32 bits.

TEST(FlatPolygon, EdgeAcrossTheWholeCoordinateRangeClipped) {
    Olvane_Init_Lib();
    // Left edge (-32768, 0) to (32767, 100): 42949017 per row; the edge
    // reaches column -0.5 on row 50, 654.85 on row 51 and 1310.2 on row 52.
    GuardedBuffer buf(1024, 100, F565);
    buf.fill(0);
    buf.bind();
    Olvane_Tri(-32768, 0, 32767, 0, 32767, 100, 0xFFFFFF, 2);
    Points want = rect(0, 0, 1024, 51);
    for (const Point &p : rect(654, 51, 1024, 52)) want.insert(p);
    EXPECT_EQ(changed(buf, 0), want);
    EXPECT_TRUE(buf.guards_intact());
}

TEST(FlatPolygon, EdgeAcrossTheWholeCoordinateRangeUnclipped) {
    Olvane_Init_Lib();
    // A viewport holding every x: column -32768 is the buffer's first.
    // Left edge (-32768, 0) to (32767, 4): 16383.75 px per row, so rows 1, 2
    // and 3 start at floor(-16384.25) = -16385, floor(-0.5) = -1 and 16383.
    GuardedBuffer buf(65536, 4, F565);
    buf.fill(0);
    Olvane_SetBuffer(buf.at(32768, 0), buf.pitch(), F565);
    Olvane_SetBufferViewPort(-32768, 0, 32768, 4);
    Olvane_Tri(-32768, 0, 32767, 0, 32767, 4, 0xFFFFFF, 2);
    const int32_t starts[4] = {-32768, -16385, -1, 16383};
    for (int32_t y = 0; y < 4; ++y) {
        int32_t first = -1, last = -1, count = 0;
        for (int32_t x = 0; x < 65536; ++x)
            if (buf.get(x, y)) {
                if (first < 0) first = x;
                last = x, ++count;
            }
        EXPECT_EQ(first - 32768, starts[y]) << "row " << y;
        EXPECT_EQ(last - 32768, 32766) << "row " << y;
        EXPECT_EQ(count, 32767 - starts[y]) << "row " << y;
    }
    EXPECT_TRUE(buf.guards_intact());
}

// The winding of a tall, wide triangle: 32767 × 40001 + 32768 × 40000 is
// beyond 32 bits, and a wrong sign would swap the chains (nothing drawn).
TEST(FlatPolygon, WindingOfAVeryLargeTriangle) {
    Olvane_Init_Lib();
    GuardedBuffer buf(128, 64, XRGB);
    buf.fill(0);
    Olvane_SetBuffer(buf.at(64, 0), buf.pitch(), XRGB);
    Olvane_SetBufferViewPort(-64, 0, 64, 64);
    Olvane_Tri(0, 0, 32767, 40000, -32768, 40001, 0xFFFFFF, 2);
    // Slopes -32768 × 65536 / 40001 and 32767 × 65536 / 40000, truncated;
    // columns truncated toward zero (the clipping path).
    Points want;
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = -53686 * y / 65536; x < 53685 * y / 65536; ++x) want.insert({x + 64, y});
    EXPECT_EQ(changed(buf, 0), want);
    EXPECT_TRUE(buf.guards_intact());
}

}  // namespace
