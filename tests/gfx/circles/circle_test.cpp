// Filled and outlined circles and ellipses: exact coverage, clipped against
// every viewport edge, on buffers with guard bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "quorb_olvane.h"
#include "support/guarded_buffer.h"
#include "support/olvane_codes.h"

namespace {

using quorb::test::GuardedBuffer;
using quorb::test::Rect;
using Points = std::set<std::pair<int32_t, int32_t>>;

using namespace quorb::test::formats;

// Builds the integer square root, rounded down, bit by bit from 2^30: a bit stays when the square
// of the trial value does not exceed n. The trial value is below 2^31, so its square is below 2^62
// and fits int64_t.
int32_t isqrt(int64_t n) {
    int64_t r = 0;
    for (int64_t bit = int64_t(1) << 30; bit; bit >>= 1)
        if ((r + bit) * (r + bit) <= n) r += bit;
    return int32_t(r);
}

// The half-width rule: row offset i of an ellipse with radii rx, ry.
int32_t hw(int32_t i, int32_t rx, int32_t ry) {
    // Offsets at or past the radius have width 0. The first row of filled_nc (i = ry) comes out
    // empty through this, and a radius of 0 does not reach the division below.
    if (i >= ry) return 0;
    // The offset as a 14-bit fraction of the radius. For 0 <= i < ry it is at most 16383, so k + 1
    // is at most 16384 and the root below is not taken of a negative number.
    int64_t k = int64_t(i) * 16384 / ry;
    // Example with both radii 10 and i = 9: k = 14745, the root is 7140, and 7140 * 10 >> 14 = 4.
    // For i = 0 the root is 16383, so the result is 9: even the middle row falls one short of the
    // radius. The product is formed in 64 bits because rx may be as large as INT32_MAX.
    return int32_t(int64_t(isqrt(int64_t(16384) * 16384 - (k + 1) * (k + 1))) * rx >> 14);
}

// Walks the size of a alone, so b must be at least as large, and both should share a format since
// stored values are compared.
bool same_pixels(const GuardedBuffer &a, const GuardedBuffer &b) {
    for (int32_t y = 0; y < a.height(); ++y)
        for (int32_t x = 0; x < a.width(); ++x)
            if (a.get(x, y) != b.get(x, y)) return false;
    return true;
}

// Collects pixels by stored value, so background must be given as the buffer's format holds it. A
// pixel that was written with the background value, or restored to it by XOR, does not show up
// here.
Points changed_from(const GuardedBuffer &buf, uint32_t background) {
    Points p;
    for (int32_t y = 0; y < buf.height(); ++y)
        for (int32_t x = 0; x < buf.width(); ++x)
            if (buf.get(x, y) != background) p.insert({x, y});
    return p;
}

// Left and top are inclusive, right and bottom exclusive, as for the viewports passed to bind.
Points clip(const Points &in, const Rect &v) {
    Points p;
    for (auto [x, y] : in)
        if (x >= v.left && x < v.right && y >= v.top && y < v.bottom) p.insert({x, y});
    return p;
}

// The unclipped filled shape: row cy - i for i = ry … 1, row cy + i - 1 for
// i = 1 … ry - 1, each from cx - hw to cx + hw exclusive.
Points filled_nc(int32_t cx, int32_t cy, int32_t rx, int32_t ry) {
    Points p;
    auto row = [&](int32_t y, int32_t h) {
        // The right end is exclusive, so a half-width of h gives 2h pixels, and h = 0 gives none.
        for (int32_t x = cx - h; x < cx + h; ++x) p.insert({x, y});
    };
    for (int32_t i = ry; i >= 1; --i) row(cy - i, hw(i, rx, ry));
    // The lower half starts again at offset 1, on row cy itself, so hw(0) plays no part in a
    // filled shape. With cy = 100 and ry = 10 the upper half fills rows 91 to 99 and the lower
    // half rows 100 to 108.
    for (int32_t i = 1; i < ry; ++i) row(cy + i - 1, hw(i, rx, ry));
    return p;
}

// The clipped path draws the same rows one lower.
Points filled_clipped(int32_t cx, int32_t cy, int32_t rx, int32_t ry, const Rect &v) {
    Points p;
    // The shift has to come before the clip: a row just above the viewport moves into it, and the
    // last visible row moves out.
    for (auto [x, y] : filled_nc(cx, cy, rx, ry)) p.insert({x, y + 1});
    return clip(p, v);
}

// Builds the outline from two passes: one point pair per row offset, then one per column offset
// with the radii exchanged, which closes the gaps the first pass leaves where the curve runs flat.
// Both sides are inclusive, unlike the filled shape. The set merges repeated points, so tests that
// care how often a point is drawn must count for themselves.
Points outline(int32_t cx, int32_t cy, int32_t rx, int32_t ry) {
    Points p;
    for (int32_t i = 0; i < ry; ++i) {
        int32_t h = hw(i, rx, ry);
        for (int32_t sx : {-1, 1})
            for (int32_t sy : {-1, 1}) p.insert({cx + sx * h, cy + sy * i});
    }
    for (int32_t j = 0; j < rx; ++j) {
        int32_t h = hw(j, ry, rx);
        for (int32_t sx : {-1, 1})
            for (int32_t sy : {-1, 1}) p.insert({cx + sx * j, cy + sy * h});
    }
    return p;
}

// Shared fixture for the tests that take no parameters. The ink alpha is library state that
// outlives a test, so it goes back to 255 after each one; otherwise a blend test could change the
// results of those that follow.
class Circles : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Olvane_Init_Lib(); }
    void TearDown() override { Olvane_SetInkAlpha(255); }
};

TEST_F(Circles, WorkedExampleInside) {
    GuardedBuffer buf(200, 200, XRGB);
    buf.fill(0);
    buf.bind();
    Olvane_Circle(100, 100, 10, 0xFFFFFF, 2);
    // Half-widths of rows 91 … 108; row 90 is the empty first span.
    const int32_t widths[] = {4, 5, 7, 7, 8, 9, 9, 9, 9, 9, 9, 9, 9, 8, 7, 7, 5, 4};
    // The expected shape comes from the hand-written table, not from hw, so the library is checked
    // against literal numbers first.
    Points want;
    for (int32_t k = 0; k < 18; ++k)
        for (int32_t x = 100 - widths[k]; x < 100 + widths[k]; ++x) want.insert({x, 91 + k});
    EXPECT_EQ(changed_from(buf, 0), want);
    // The middle row has half-width 9, so it runs from 100 - 9 = 91 up to but not including 100 +
    // 9 = 109.
    EXPECT_EQ(buf.get(91, 100), 0xFFFFFFu);
    EXPECT_EQ(buf.get(108, 100), 0xFFFFFFu);
    EXPECT_EQ(buf.get(109, 100), 0u);
    // Ties the helper to the same table, which lets the other tests rely on filled_nc for shapes
    // that are not listed by hand.
    EXPECT_EQ(want, filled_nc(100, 100, 10, 10));
}

TEST_F(Circles, WorkedExampleCrossingTheLeftEdge) {
    GuardedBuffer buf(200, 200, XRGB);
    buf.fill(0);
    // The circle's box starts at column 90, left of the viewport's 95, which is enough to select
    // the clipped path.
    buf.bind({95, 0, 200, 200});
    auto before = buf.snapshot();
    Olvane_Circle(100, 100, 10, 0xFFFFFF, 2);
    Points got = changed_from(buf, 0);
    ASSERT_FALSE(got.empty());
    // Both start values lie beyond the 200 rows of the buffer, so the first point replaces them.
    int32_t top = 1000, bottom = -1;
    for (auto [x, y] : got) top = std::min(top, y), bottom = std::max(bottom, y);
    EXPECT_EQ(top, 92);      // the top row is one lower than inside
    EXPECT_EQ(bottom, 109);  // and so is the bottom row
    EXPECT_EQ(got, filled_clipped(100, 100, 10, 10, {95, 0, 200, 200}));
    EXPECT_TRUE(buf.unchanged_outside(before, {95, 0, 200, 200}));
}

// One ellipse and the label printed when it fails. Each case must reach or cross an edge of kView,
// since the test expects the lowered rows of filled_clipped.
struct FillCase {
    const char *what;
    int32_t cx, cy, rx, ry;
};

class FilledCrossing : public ::testing::TestWithParam<FillCase> {
protected:
    static void SetUpTestSuite() { Olvane_Init_Lib(); }
};

// Viewport 8, 6 … 56, 42 of a 64 × 48 buffer.
constexpr Rect kView{8, 6, 56, 42};

TEST_P(FilledCrossing, CoversTheClippedShapeExactly) {
    const FillCase &c = GetParam();
    for (int32_t format : all_formats)
        for (int32_t mmx : {0, 1}) {
            // The shape must not depend on this switch, so each format is drawn under both states.
            Olvane_SetMMXState(mmx);
            GuardedBuffer buf(64, 48, format);
            buf.fill(0);
            buf.bind(kView);
            auto before = buf.snapshot();
            // The colour has to be non-zero in every format after conversion, or changed_from
            // could not tell it from the black background.
            Olvane_Ellipse(c.cx, c.cy, c.rx, c.ry, 0x00C08040, 2);
            EXPECT_EQ(changed_from(buf, 0), filled_clipped(c.cx, c.cy, c.rx, c.ry, kView))
                << c.what << ", format " << format;
            EXPECT_TRUE(buf.unchanged_outside(before, kView)) << c.what << ", format " << format;
        }
}

// The two touching cases mark the boundary: 45 + 11 = 56 equals kView.right and 36 + 6 = 42 equals
// kView.bottom. There the radius box counts as crossing although no pixel is lost, so the rows are
// still drawn one lower. A box ending at 55 or 41 is the inside case tested further down.
INSTANTIATE_TEST_SUITE_P(
    EveryEdge, FilledCrossing,
    ::testing::Values(FillCase{"left", 10, 24, 9, 7}, FillCase{"right", 52, 24, 9, 7}, FillCase{"top", 30, 8, 12, 6},
                      FillCase{"bottom", 30, 40, 12, 6}, FillCase{"top left corner", 9, 7, 6, 6},
                      FillCase{"bottom right corner", 55, 41, 6, 6}, FillCase{"all four edges", 32, 24, 40, 30},
                      FillCase{"touching the right edge", 45, 24, 11, 5},
                      FillCase{"touching the bottom edge", 30, 36, 5, 6},
                      FillCase{"mostly outside on the left", -2, 24, 12, 8},
                      FillCase{"wide and flat", 30, 24, 60, 2}, FillCase{"tall and thin", 30, 24, 2, 40}));

TEST_F(Circles, HugeEllipseCoveringTheViewportFillsItExactly) {
    GuardedBuffer buf(64, 48, F565);
    buf.fill(0);
    buf.bind(kView);
    auto before = buf.snapshot();
    Olvane_Ellipse(32, 24, 1 << 30, 1 << 30, 0xFFFFFF, 2);
    // The wanted set is built from the viewport because filled_clipped would have to list every
    // point of a shape with a radius of 2^30.
    Points want;
    for (int32_t y = kView.top; y < kView.bottom; ++y)
        for (int32_t x = kView.left; x < kView.right; ++x) want.insert({x, y});
    EXPECT_EQ(changed_from(buf, 0), want);
    EXPECT_TRUE(buf.unchanged_outside(before, kView));
}

TEST_F(Circles, FilledInsideTakesTheUnclippedShapeInEveryFormat) {
    // Boxes inside kView, the last two touching its inner limits
    // (left and top inclusive, right − 1 and bottom − 1).
    const struct {
        // The second box ends at 42 + 13 = 55 and 32 + 9 = 41; the third starts at 21 - 13 = 8 and
        // 15 - 9 = 6. One step further on any of these sides would select the clipped path and
        // lower the rows by one.
        int32_t cx, cy, rx, ry;
    } cases[] = {{30, 24, 13, 9}, {42, 32, 13, 9}, {21, 15, 13, 9}};
    for (auto c : cases)
        for (int32_t format : all_formats) {
            GuardedBuffer buf(64, 48, format);
            buf.fill(0);
            buf.bind(kView);
            auto before = buf.snapshot();
            Olvane_Ellipse(c.cx, c.cy, c.rx, c.ry, 0xFFFFFF, 2);
            EXPECT_EQ(changed_from(buf, 0), filled_nc(c.cx, c.cy, c.rx, c.ry)) << c.cx << ", " << c.cy;
            EXPECT_TRUE(buf.unchanged_outside(before, kView));
        }
}

TEST_F(Circles, FilledStoresTheConvertedColour) {
    const struct {
        int32_t format;
        // The value as stored: magenta sets the red and blue fields in full and leaves green
        // empty, so F565 gives 0xF81F and F555 0x7C1F. On ARGB the top byte is stored as zero.
        uint32_t value;
    } cases[] = {{F565, 0xF81F}, {F555, 0x7C1F}, {RGB24, 0xFF00FF}, {XRGB, 0xFF00FF}, {ARGB, 0xFF00FF}};
    for (auto c : cases) {
        GuardedBuffer buf(40, 40, c.format);
        buf.fill(0);
        buf.bind();
        Olvane_Circle(20, 20, 8, 0xFF00FF, 0);  // mode 0 is a plain fill
        EXPECT_EQ(buf.get(20, 20), c.value) << c.format;
        // Column 13 is the first of the middle row, as hw(1, 8, 8) = 7 and 20 - 7 = 13.
        EXPECT_EQ(buf.get(13, 20), c.value) << c.format;
    }
}

TEST_F(Circles, FilledUnderADrawModeTouchesEachPixelOnce) {
    // Covers both paths: the second viewport ends at row 22, which cuts the circle and selects the
    // clipped one.
    for (bool inside : {true, false}) {
        GuardedBuffer buf(40, 40, F565);
        buf.fill(0x1234);
        buf.bind(inside ? Rect{0, 0, 40, 40} : Rect{0, 0, 40, 22});
        Olvane_Circle(20, 20, 9, 0xFFFFFF, 1024 | 2);  // XOR
        Points shape = inside ? filled_nc(20, 20, 9, 9) : filled_clipped(20, 20, 9, 9, {0, 0, 40, 22});
        // XOR exposes overdraw, since a pixel touched twice returns to 0x1234. Walking the whole
        // buffer also catches pixels written outside the shape.
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 40; ++x)
                EXPECT_EQ(buf.get(x, y), shape.count({x, y}) ? 0x1234u ^ 0xFFFF : 0x1234u) << x << ", " << y;
    }
}

TEST_F(Circles, FilledBlendUsesTheInkAlpha) {
    GuardedBuffer buf(40, 40, XRGB);
    buf.fill(0xFFFFFF);
    buf.bind();
    // The blend takes its alpha from library state, not from an argument, so it must be set before
    // the draw.
    Olvane_SetInkAlpha(128);
    Olvane_Circle(20, 20, 8, 0x000000, 16);
    // Black at alpha 128 over white leaves 127 of 255 in each channel, which is 0x7F.
    EXPECT_EQ(buf.get(20, 20), 0x7F7F7Fu);
    EXPECT_EQ(buf.get(2, 2), 0xFFFFFFu);
}

// Three kinds of input give an empty result: radii below 1, shapes wholly outside the viewport,
// and filled shapes with a radius of 1. For the last, hw(1, rx, 1) is 0 and the lower half has no
// rows.
TEST_F(Circles, DegenerateShapesDrawNothing) {
    const struct {
        int32_t cx, cy, rx, ry, mode;
    } cases[] = {
        {100, 100, 1, 1, 2},   {100, 100, 5, 1, 2},   {100, 100, 0, 5, 2},  {100, 100, 5, 0, 2},
        {100, 100, -3, 5, 2},  {-20, 100, 10, 10, 2}, {100, -20, 8, 8, 2},  {230, 100, 10, 10, 2},
        {100, 230, 10, 10, 2}, {-20, 100, 10, 10, 1}, {230, 100, 10, 10, 1}, {100, 100, 0, 0, 1},
        {-20, 100, 10, 10, 64 | 1},
    };
    for (auto c : cases) {
        GuardedBuffer buf(200, 200, F565);
        buf.fill(0);
        buf.bind({0, 0, 200, 200});
        auto before = buf.snapshot();
        Olvane_Ellipse(c.cx, c.cy, c.rx, c.ry, 0xFFFFFF, c.mode);
        EXPECT_TRUE(buf.unchanged(before)) << c.cx << ", " << c.cy << ", " << c.rx << ", " << c.ry;
    }
    // A clipped flat ellipse of y radius 1 draws nothing either.
    GuardedBuffer buf(20, 20, F565);
    buf.fill(0);
    buf.bind();
    auto before = buf.snapshot();
    // The box reaches column 2 - 5 = -3, so this takes the crossing path rather than the inside
    // one.
    Olvane_Ellipse(2, 10, 5, 1, 0xFFFFFF, 2);
    EXPECT_TRUE(buf.unchanged(before));
}

TEST_F(Circles, InvalidFormatDrawsNothing) {
    GuardedBuffer buf(40, 40, XRGB);
    buf.fill(0);
    auto before = buf.snapshot();
    // Sets the buffer through the library calls directly, so that format code 7 goes in beside a
    // valid pointer and pitch.
    Olvane_SetBuffer(buf.pixels(), buf.pitch(), 7);
    Olvane_SetBufferViewPort(0, 0, 40, 40);
    // A fill, a solid outline and an XOR outline, so that each kind of draw has to reject the
    // format.
    for (int32_t mode : {2, 1, 1024 | 1}) Olvane_Circle(20, 20, 8, 0xFFFFFF, mode);
    EXPECT_TRUE(buf.unchanged(before));
}

// ---- Outlines -------------------------------------------------------------

TEST_F(Circles, OutlineWorkedExample) {
    GuardedBuffer buf(200, 200, XRGB);
    buf.fill(0);
    buf.bind();
    Olvane_Circle(100, 100, 10, 0xFFFFFF, 1);
    // The extremes lie at distance hw(0, 10, 10) = 9 on both sides. Column 109 is set here,
    // whereas the filled circle stops at 108.
    for (auto [x, y] : {std::pair{91, 100}, std::pair{109, 100}, std::pair{100, 91}, std::pair{100, 109}})
        EXPECT_EQ(buf.get(x, y), 0xFFFFFFu) << x << ", " << y;
    // Eight-way symmetric points of the half-width rule, nothing else.
    Points want;
    for (int32_t i = 0; i < 10; ++i) {
        int32_t h = hw(i, 10, 10);
        for (int32_t a : {-1, 1})
            for (int32_t b : {-1, 1}) want.insert({100 + a * h, 100 + b * i}), want.insert({100 + a * i, 100 + b * h});
    }
    EXPECT_EQ(changed_from(buf, 0), want);
}

TEST_F(Circles, XorOutlineCancelsOnThePointsDrawnTwice) {
    GuardedBuffer buf(200, 200, F565);
    buf.fill(0);
    buf.bind();
    // At offset 0 the points above and below the centre line coincide, so each of the four
    // extremes is written twice and XOR restores the black.
    Olvane_Circle(100, 100, 10, 0xFFFFFF, 1024 | 1);
    EXPECT_EQ(buf.get(91, 100), 0u);
    EXPECT_EQ(buf.get(109, 100), 0u);
    EXPECT_EQ(buf.get(100, 91), 0u);
    EXPECT_EQ(buf.get(100, 109), 0u);
    // hw(1, 10, 10) is also 9, which puts this point directly below the cancelled one at (91,
    // 100).
    EXPECT_EQ(buf.get(91, 101), 0xFFFFu);  // i = 1 is drawn once
}

// An outline and its label, in the coordinates of kView. Equal radii make the test draw through
// Olvane_Circle, others through Olvane_Ellipse.
struct OutlineCase {
    const char *what;
    int32_t cx, cy, rx, ry;
};

class OutlineCrossing : public ::testing::TestWithParam<OutlineCase> {
protected:
    static void SetUpTestSuite() { Olvane_Init_Lib(); }
};

// The same outline drawn inside a wide viewport and crossing kView gives the
// same pixels inside kView, for solid outlines in every format (alpha
// buffers included) and for draw-mode outlines.
TEST_P(OutlineCrossing, ClippedOutlineIsTheInsideOneCut) {
    const OutlineCase &c = GetParam();
    for (int32_t format : all_formats)
        for (int32_t mode : {1, 64 | 1, 1024 | 1}) {
            if (format == ARGB && mode == (64 | 1)) continue;  // the pixel writer leaves alpha pixels under ADD
            // Large enough for the uncut outline: shifted by 48, 46, the widest case spans columns
            // 40 to 120 and the tallest rows 40 to 100. The 64 × 48 size used elsewhere would cut
            // these.
            GuardedBuffer whole(160, 140, format), cut(160, 140, format);
            whole.fill(0x00102030);
            cut.fill(0x00102030);
            whole.bind({0, 0, 160, 140});
            // Draws into whichever buffer was bound last, so each bind must come before its call.
            // One lambda keeps the two draws identical.
            auto draw = [&] {
                if (c.rx == c.ry) Olvane_Circle(c.cx + 48, c.cy + 46, c.rx, 0x00A05010, mode);
                else Olvane_Ellipse(c.cx + 48, c.cy + 46, c.rx, c.ry, 0x00A05010, mode);
            };
            draw();
            // kView moved by the same 48, 46 as the shapes, giving 56, 52 to 104, 88, so each case
            // crosses the edges it is named for.
            Rect view{kView.left + 48, kView.top + 46, kView.right + 48, kView.bottom + 46};
            cut.bind(view);
            auto before = cut.snapshot();
            draw();
            EXPECT_TRUE(cut.unchanged_outside(before, view)) << c.what;
            for (int32_t y = view.top; y < view.bottom; ++y)
                for (int32_t x = view.left; x < view.right; ++x)
                    ASSERT_EQ(cut.get(x, y), whole.get(x, y))
                        << c.what << " format " << format << " mode " << mode << " at " << x << ", " << y;
            // Only solid ellipses are compared with the point set: under XOR, points drawn twice
            // fall back to the background and would be missing from it.
            if (mode == 1 && c.rx != c.ry) {
                // A 16-bit buffer holds only the low half of the fill value, so the background to
                // compare with there is 0x2030.
                EXPECT_EQ(changed_from(whole, 0x00102030 & (format == F565 || format == F555 ? 0xFFFF : ~0u)),
                          outline(c.cx + 48, c.cy + 46, c.rx, c.ry))
                    << c.what << " format " << format;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(EveryEdge, OutlineCrossing,
                         ::testing::Values(OutlineCase{"circle, left", 10, 24, 9, 9},
                                           OutlineCase{"circle, right", 52, 24, 9, 9},
                                           OutlineCase{"circle, top", 30, 8, 7, 7},
                                           OutlineCase{"circle, bottom", 30, 40, 7, 7},
                                           OutlineCase{"circle, all edges", 32, 24, 30, 30},
                                           OutlineCase{"ellipse, left", 10, 24, 9, 5},
                                           OutlineCase{"ellipse, right", 52, 24, 9, 5},
                                           OutlineCase{"ellipse, top", 30, 8, 14, 6},
                                           OutlineCase{"ellipse, bottom", 30, 40, 14, 6},
                                           OutlineCase{"ellipse, all edges", 32, 24, 40, 22}));

TEST_F(Circles, EllipseOutlineInsideCoversBothPasses) {
    for (int32_t format : all_formats) {
        GuardedBuffer buf(64, 48, format);
        buf.fill(0);
        buf.bind(kView);
        auto before = buf.snapshot();
        // The box spans columns 13 to 47 and rows 16 to 32, well inside kView, so no point is
        // clipped.
        Olvane_Ellipse(30, 24, 17, 8, 0xFFFFFF, 1);
        EXPECT_EQ(changed_from(buf, 0), outline(30, 24, 17, 8)) << format;
        EXPECT_TRUE(buf.unchanged_outside(before, kView));
    }
}

TEST_F(Circles, DrawModeOutlineAppliesPerOccurrence) {
    // ADD over black: points drawn twice (i = 0, j = 0, and where the two
    // passes meet) come out with twice the colour.
    GuardedBuffer buf(64, 48, XRGB);
    buf.fill(0);
    buf.bind(kView);
    // The small blue value leaves room to add up: one write gives 0x10, two give 0x20, with no
    // saturation.
    Olvane_Ellipse(30, 24, 12, 8, 0x000010, 64 | 1);
    // A list and not a set, so that repeats survive and can be counted. It follows the same two
    // passes as outline.
    std::vector<std::pair<int32_t, int32_t>> order;
    for (int32_t i = 0; i < 8; ++i) {
        int32_t h = hw(i, 12, 8);
        order.insert(order.end(), {{30 - h, 24 - i}, {30 + h, 24 - i}, {30 - h, 24 + i}, {30 + h, 24 + i}});
    }
    for (int32_t j = 0; j < 12; ++j) {
        int32_t h = hw(j, 8, 12);
        order.insert(order.end(), {{30 - j, 24 - h}, {30 + j, 24 - h}, {30 - j, 24 + h}, {30 + j, 24 + h}});
    }
    std::map<std::pair<int32_t, int32_t>, uint32_t> times;
    for (auto p : order) ++times[p];
    for (auto [p, n] : times) EXPECT_EQ(buf.get(p.first, p.second), 0x10u * n) << p.first << ", " << p.second;
    EXPECT_EQ(times.at({30 - hw(0, 12, 8), 24}), 2u);  // i = 0 on the left, twice
    // The loop above showed that each expected point changed; equal counts then rule out extra
    // pixels elsewhere.
    EXPECT_EQ(changed_from(buf, 0).size(), times.size());
}

TEST_F(Circles, OpenEllipseFXInsideFlagChoosesTheUnclippedWriter) {
    GuardedBuffer a(64, 48, F565), b(64, 48, F565);
    a.fill(0xFFFF);
    b.fill(0xFFFF);
    // Everything is drawn into a before b is bound, because a draw goes to the buffer bound last.
    // The ellipse lies wholly inside kView, so it is valid to pass either value of the inside
    // flag.
    a.bind(kView);
    Olvane_OpenEllipseFX(30, 24, 10, 6, 0x808080, 2048, 1);  // MULT
    b.bind(kView);
    Olvane_OpenEllipseFX(30, 24, 10, 6, 0x808080, 2048, 0);
    EXPECT_TRUE(same_pixels(a, b));
    // i = 0 comes twice: white times 0x8410 is 0x7BEF, times 0x8410 again 0x39E7.
    EXPECT_EQ(a.get(30 - hw(0, 10, 6), 24), 0x39E7u);
    // Without draw-mode bits nothing is drawn.
    auto before = a.snapshot();
    Olvane_OpenEllipseFX(30, 24, 10, 6, 0x808080, 1, 1);
    EXPECT_TRUE(a.unchanged(before));
}

// A crossing outline under a draw mode gives, inside a small viewport, what
// the whole outline gives there (points repeated as often), and nothing
// outside it; one far larger than the viewport is drawn in its visible rows
// and columns alone. So are the solid outlines.
TEST_F(Circles, CrossingOutlinesAreTheWholeOutlineClipped) {
    const Rect small{20, 18, 34, 30};
    struct Shape {
        // The first two shapes fit the 64 × 48 buffer and the other three do not. The last one
        // circles the small viewport without entering it, so nothing may appear there.
        int32_t cx, cy, rx, ry;
    } shapes[] = {{30, 24, 10, 6}, {16, 24, 9, 20}, {27, 40, 25, 14}, {40, 10, 3, 30}, {27, 24, 30, 30}};
    for (const Shape &e : shapes) {
        GuardedBuffer whole(64, 48, F565), part(64, 48, F565);
        whole.fill(0x1234);
        part.fill(0x1234);
        whole.bind();
        // The whole outline: unclipped when it fits the buffer.
        const bool fits = e.cx - e.rx >= 0 && e.cx + e.rx < 64 && e.cy - e.ry >= 0 && e.cy + e.ry < 48;
        Olvane_OpenEllipseFX(e.cx, e.cy, e.rx, e.ry, 0xFF00FF, 1024, fits);  // XOR: repeats cancel
        part.bind(small);
        Olvane_OpenEllipseFX(e.cx, e.cy, e.rx, e.ry, 0xFF00FF, 1024, 0);
        // Because repeats cancel under XOR, equal sets also show that the clipped path repeats
        // points the way the whole outline does.
        EXPECT_EQ(changed_from(part, 0x1234), clip(changed_from(whole, 0x1234), small)) << e.cx << ", " << e.cy;
        for (auto [x, y] : changed_from(part, 0x1234)) EXPECT_EQ(part.get(x, y), whole.get(x, y));
        // The solid outlines, ellipse and circle, the same way.
        for (bool circle : {false, true}) {
            whole.fill(0x1234);
            part.fill(0x1234);
            whole.bind();
            if (circle) Olvane_OpenCircle(e.cx, e.cy, e.rx, 0xFF00FF, 1);
            else Olvane_OpenEllipse(e.cx, e.cy, e.rx, e.ry, 0xFF00FF, 1);
            part.bind(small);
            if (circle) Olvane_OpenCircle(e.cx, e.cy, e.rx, 0xFF00FF, 1);
            else Olvane_OpenEllipse(e.cx, e.cy, e.rx, e.ry, 0xFF00FF, 1);
            EXPECT_EQ(changed_from(part, 0x1234), clip(changed_from(whole, 0x1234), small)) << circle << e.cx;
        }
    }
    GuardedBuffer huge(64, 48, XRGB);
    huge.fill(0);
    huge.bind(small);
    // By the half-width rule the last 65536 rows of a radius of 2^30 have width 0, so the visible
    // part is a line in column 27. The lowest offset, 2^30 - 1, lands on row 20, inside the small
    // viewport.
    Olvane_OpenEllipseFX(27, -(1 << 30) + 21, 1 << 30, 1 << 30, 0x404040, 64, 0);  // ADD
    const Points drawn = changed_from(huge, 0);
    EXPECT_FALSE(drawn.empty());
    EXPECT_EQ(clip(drawn, small), drawn);
    huge.fill(0);
    Olvane_OpenCircle(27, -(1 << 30) + 21, 1 << 30, 0xFFFFFF, 1);
    // The same effect turned sideways: the last columns have height 0, so the tip shows as a line
    // in row 24 that ends at column 24.
    Olvane_OpenEllipse(-(1 << 30) + 25, 24, 1 << 30, 1 << 29, 0xFFFFFF, 1);
    const Points solid = changed_from(huge, 0);
    EXPECT_FALSE(solid.empty());
    EXPECT_EQ(clip(solid, small), solid);
}

// A centre and radius whose right edge lies past the integer range: the left
// edge, inside the viewport, is drawn (the right one used to wrap round).
TEST_F(Circles, RightEdgesPastTheIntegerRange) {
    const int32_t rx = INT32_MAX, ry = 20, cy = 24;
    // The half-width is 2144731135, so cx itself still fits int32_t while cx plus the radius or
    // plus the half-width does not.
    const int32_t cx = 30 + hw(1, rx, ry);  // row offset 1 starts at column 30
    GuardedBuffer filled(64, 48, XRGB), outline(64, 48, XRGB);
    filled.fill(0);
    filled.bind(kView);
    Olvane_FilledEllipse(cx, cy, rx, ry, 0x00FF00, 2);
    // Both rows have offset 1: the clipped path lowers the upper half's last row to cy and the
    // lower half's first row to cy + 1. They therefore share the left edge at column 30.
    for (int32_t y : {cy, cy + 1}) {
        EXPECT_EQ(filled.get(29, y), 0u) << y;
        EXPECT_EQ(filled.get(30, y), 0x00FF00u) << y;
        EXPECT_EQ(filled.get(kView.right - 1, y), 0x00FF00u) << y;
    }
    EXPECT_EQ(clip(changed_from(filled, 0), kView), changed_from(filled, 0));
    outline.fill(0);
    outline.bind(kView);
    Olvane_OpenEllipseFX(cx, cy, rx, ry, 0x404040, 64, 0);  // ADD
    // The outline is not lowered, so its points at offset 1 lie one row above and one below the
    // centre.
    EXPECT_NE(outline.get(30, cy - 1), 0u);
    EXPECT_NE(outline.get(30, cy + 1), 0u);
    EXPECT_EQ(clip(changed_from(outline, 0), kView), changed_from(outline, 0));
}

// Radii below 1 draw nothing, outlines included (a negative radius used to
// pass as inside and draw unclipped far from the centre).
TEST_F(Circles, OutlinesWithRadiiBelowOneDrawNothing) {
    GuardedBuffer buf(64, 48, XRGB);
    buf.fill(0);
    buf.bind(kView);
    const auto before = buf.snapshot();
    // INT32_MIN is included because it has no positive counterpart in int32_t.
    for (int32_t r : {0, -1, -20, INT32_MIN}) {
        Olvane_OpenCircle(30, 24, r, 0xFFFFFF, 1);
        Olvane_OpenEllipse(30, 24, r, 10, 0xFFFFFF, 1);
        Olvane_OpenEllipse(30, 24, 10, r, 0xFFFFFF, 1);
        Olvane_OpenEllipse(30, 24, r, r, 0xFFFFFF, 64);
        Olvane_OpenEllipseFX(30, 24, r, 10, 0xFFFFFF, 64, 0);
        // Passing the inside flag as 1 must not get round the radius check.
        Olvane_OpenEllipseFX(30, 24, 10, r, 0xFFFFFF, 64, 1);
        Olvane_Circle(30, 24, r, 0xFFFFFF, 1);
        Olvane_Ellipse(30, 24, r, 8, 0xFFFFFF, 1);
        EXPECT_TRUE(buf.unchanged(before)) << r;
    }
}

TEST_F(Circles, SolidOutlineOnAlphaBuffersStoresWords) {
    // Crossing or inside, a solid outline on an alpha buffer is drawn as on
    // XRGB: the colour's whole word.
    for (Rect view : {Rect{0, 0, 64, 48}, Rect{0, 0, 64, 26}}) {
        GuardedBuffer buf(64, 48, ARGB);
        // An opaque background makes the top byte visible in the result: the stored words have it
        // cleared, so the outline does not keep the old alpha.
        buf.fill(0xFF000000);
        buf.bind(view);
        auto before = buf.snapshot();
        Olvane_Circle(30, 24, 10, 0x00123456, 1);
        Olvane_Ellipse(30, 24, 14, 6, 0x00654321, 1);
        Points circle = clip(outline(30, 24, 10, 10), view), ellipse = clip(outline(30, 24, 14, 6), view);
        Points all = circle;
        all.insert(ellipse.begin(), ellipse.end());
        EXPECT_EQ(changed_from(buf, 0xFF000000), all);
        for (auto [x, y] : all)
            EXPECT_EQ(buf.get(x, y), ellipse.count({x, y}) ? 0x00654321u : 0x00123456u) << x << ", " << y;
        EXPECT_TRUE(buf.unchanged_outside(before, view));
    }
}

// How many times each point of an outline falls inside the viewport, from
// every offset of both passes, whatever the radius.
std::map<std::pair<int32_t, int32_t>, uint32_t> visible_occurrences(int64_t cx, int64_t cy, int32_t rx, int32_t ry,
                                                                    const Rect &v) {
    std::map<std::pair<int32_t, int32_t>, uint32_t> n;
    auto add = [&](int64_t x, int64_t y) {
        // Coordinates arrive as 64-bit values and are narrowed only once they are known to lie in
        // the viewport, so huge centres and radii cannot overflow.
        if (x >= v.left && x < v.right && y >= v.top && y < v.bottom) ++n[{int32_t(x), int32_t(y)}];
    };
    for (int32_t i = 0; i < ry; ++i) {
        // Rows far from the viewport cannot show; the half-width is only
        // worked out for the others.
        if (cy + i < v.top - 1 && cy - i < v.top - 1) continue;
        // A row pair is skipped only when both members lie on the same side of the viewport; one
        // above and one below still goes through, and add drops what does not fit.
        if (cy - i >= v.bottom + 1 && cy + i >= v.bottom + 1) continue;
        int32_t h = hw(i, rx, ry);
        // At offset 0 both signs name the same point, which is counted twice on purpose, matching
        // the draws.
        for (int32_t sx : {-1, 1})
            for (int32_t sy : {-1, 1}) add(cx + sx * h, cy + sy * i);
    }
    for (int32_t j = 0; j < rx; ++j) {
        if (cx + j < v.left - 1 && cx - j < v.left - 1) continue;
        if (cx - j >= v.right + 1 && cx + j >= v.right + 1) continue;
        int32_t h = hw(j, ry, rx);
        for (int32_t sx : {-1, 1})
            for (int32_t sy : {-1, 1}) add(cx + sx * j, cy + sy * h);
    }
    return n;
}

struct HugeOutline {
    const char *what;
    int32_t cx, cy, rx, ry;
    // False for an outline that passes round the viewport and leaves no point in it.
    bool shows = true;
};

class HugeOutlines : public ::testing::TestWithParam<HugeOutline> {
protected:
    static void SetUpTestSuite() { Olvane_Init_Lib(); }
};

// Outlines far larger than the viewport that cross it: exactly the points
// of every offset that land inside, solid and under a draw mode (ADD over
// black shows how often each point was drawn).
TEST_P(HugeOutlines, ShowExactlyTheirVisiblePoints) {
    const HugeOutline &c = GetParam();
    const Rect view{8, 6, 120, 90};
    const auto want = visible_occurrences(c.cx, c.cy, c.rx, c.ry, view);
    // Checks the case itself, so that a mistyped centre cannot turn a crossing outline into an
    // empty test that passes.
    EXPECT_EQ(!want.empty(), c.shows) << c.what;
    for (int32_t format : {F565, XRGB})
        for (int32_t mode : {1, 64 | 1}) {
            GuardedBuffer buf(128, 96, format);
            buf.fill(0);
            buf.bind(view);
            auto before = buf.snapshot();
            if (c.rx == c.ry) Olvane_Circle(c.cx, c.cy, c.rx, 0x000010, mode);
            else Olvane_Ellipse(c.cx, c.cy, c.rx, c.ry, 0x000010, mode);
            // The colour as stored: blue 0x10 loses its low three bits in F565 and becomes 2.
            const uint32_t one = format == F565 ? 0x0002 : 0x10;
            for (int32_t y = 0; y < 96; ++y)
                for (int32_t x = 0; x < 128; ++x) {
                    auto it = want.find({x, y});
                    uint32_t n = it == want.end() ? 0 : it->second;
                    // A solid outline stores the same value however often a point comes up, while
                    // ADD over black gives n times it.
                    ASSERT_EQ(buf.get(x, y), mode == 1 ? (n ? one : 0) : one * n)
                        << c.what << " format " << format << " mode " << mode << " at " << x << ", " << y;
                }
            EXPECT_TRUE(buf.unchanged_outside(before, view)) << c.what;
        }
}

// Each centre is chosen to bring the rim into the viewport: 200030 - 200000 puts the top near row
// 30, and -199940 + 200000 puts the right edge near column 60. For the corner case the diagonal
// distance 200000 / √2 is about 141421, which leaves a point near (10, 6), by the top left corner.
INSTANTIATE_TEST_SUITE_P(
    CrossingTheViewport, HugeOutlines,
    ::testing::Values(HugeOutline{"circle through the top rows", 60, 200030, 200000, 200000},
                      HugeOutline{"circle through the left columns", -199940, 50, 200000, 200000},
                      HugeOutline{"circle round the viewport", 60, 50, 200000, 200000, false},
                      HugeOutline{"circle through a corner", 141431, 141427, 200000, 200000},
                      HugeOutline{"wide ellipse through the bottom rows", 70, -2950, 300000, 3000},
                      HugeOutline{"tall ellipse through the right columns", 2115, 40, 2000, 250000},
                      HugeOutline{"ellipse with its centre far to the left", -1000000, 40, 1000100, 400}));

}  // namespace
