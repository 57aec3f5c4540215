// Outlined, filled and shaded boxes.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "reference.h"

namespace {

using namespace ref;
using Points = std::set<std::pair<int32_t, int32_t>>;

// A pixel drawn in exactly the background value does not show up here, so callers draw colours
// that differ from the fill. The background must be given as buf.get returns it for the buffer's
// format; 0 suits them all.
Points changed(const GuardedBuffer &buf, uint32_t background) {
    Points p;
    for (int32_t y = 0; y < buf.height(); ++y)
        for (int32_t x = 0; x < buf.width(); ++x)
            if (buf.get(x, y) != background) p.insert({x, y});
    return p;
}

// Right and bottom are exclusive, as for filled boxes: rect(10, 10, 20, 15) holds 10 × 5 = 50
// points. With r <= l or b <= t the set is empty.
Points rect(int32_t l, int32_t t, int32_t r, int32_t b) {
    Points p;
    for (int32_t y = t; y < b; ++y)
        for (int32_t x = l; x < r; ++x) p.insert({x, y});
    return p;
}

// Each corner is inserted twice, by a row and by a column, and the set keeps one copy. For 10, 10,
// 20, 15 that is two rows of 11 points and two columns with 4 more each: 30 points.
Points outline(int32_t l, int32_t t, int32_t r, int32_t b) {  // inclusive corners
    Points p;
    for (int32_t x = l; x <= r; ++x) p.insert({x, t}), p.insert({x, b});
    for (int32_t y = t; y <= b; ++y) p.insert({l, y}), p.insert({r, y});
    return p;
}

// The coordinates go to Olvane_Box in this order, corners possibly swapped. The expected points
// are already cut to the viewport the test binds and hold for every format and both MMX states.
struct BoxCase {
    const char *what;
    int32_t x1, y1, x2, y2, mode;
    Points expected;
};

class Box : public ::testing::TestWithParam<BoxCase> {
protected:
    static void SetUpTestSuite() { Olvane_Init_Lib(); }
};

// Viewport 2, 3 … 30, 28 inside a 32 × 32 buffer.
TEST_P(Box, CoversExactlyThesePixels) {
    const BoxCase &c = GetParam();
    for (int32_t mmx : mmx_states())
        for (int32_t format : all_formats) {
            Olvane_SetMMXState(mmx);
            GuardedBuffer buf(32, 32, format);
            buf.fill(0);
            buf.bind({2, 3, 30, 28});
            auto before = buf.snapshot();
            // The buffer starts at 0 and the colour is non-zero in every format, so each written
            // pixel counts as changed. That holds for the OR cases too, since 0 | colour is the
            // colour itself.
            Olvane_Box(c.x1, c.y1, c.x2, c.y2, 0x00F0E0D0, c.mode);
            EXPECT_EQ(changed(buf, 0), c.expected) << c.what << " format " << format << " mmx " << mmx;
            EXPECT_TRUE(buf.unchanged_outside(before, {2, 3, 30, 28})) << c.what;
        }
}

// Filled boxes leave out the x2 column and y2 row, outlines include them. Style bit 1 wins over
// bit 2, so mode 3 gives an outline, and a mode with neither bit draws nothing. An outline whose
// corners coincide is empty, while one of two pixels draws both.
INSTANTIATE_TEST_SUITE_P(
    Cases, Box,
    ::testing::Values(BoxCase{"filled", 10, 10, 20, 15, 2, rect(10, 10, 20, 15)},
                      BoxCase{"filled, corners swapped", 20, 15, 10, 10, 2, rect(10, 10, 20, 15)},
                      BoxCase{"filled with style bits", 10, 10, 20, 15, 2 | 4 | 8, rect(10, 10, 20, 15)},
                      BoxCase{"filled through the span filler", 10, 10, 20, 15, OR | 2, rect(10, 10, 20, 15)},
                      BoxCase{"filled, clipped", -5, 0, 40, 5, 2, rect(2, 3, 30, 5)},
                      BoxCase{"filled, clipped, span filler", -5, 20, 40, 40, OR | 2, rect(2, 20, 30, 28)},
                      BoxCase{"filled, empty", 5, 5, 5, 5, 2, {}},
                      BoxCase{"filled, one wide", 5, 5, 6, 9, 2, rect(5, 5, 6, 9)},
                      BoxCase{"outline", 10, 10, 20, 15, 1, outline(10, 10, 20, 15)},
                      BoxCase{"outline, two pixels", 5, 5, 6, 5, 1, {{5, 5}, {6, 5}}},
                      BoxCase{"outline, one pixel", 5, 5, 5, 5, 1, {}},
                      BoxCase{"outline with style bits", 10, 10, 20, 15, 3, outline(10, 10, 20, 15)},
                      BoxCase{"outline through the right edge", 20, 10, 35, 15, 1,
                              [] {
                                  Points p;
                                  // The viewport's last column is 29, so the top and bottom rows
                                  // stop there and the right side at column 35 is missing
                                  // altogether.
                                  for (int32_t x = 20; x <= 29; ++x) p.insert({x, 10}), p.insert({x, 15});
                                  for (int32_t y = 10; y <= 15; ++y) p.insert({20, y});
                                  return p;
                              }()},
                      BoxCase{"outline through the top edge", 10, 0, 20, 6, 1,
                              [] {
                                  Points p;
                                  for (int32_t x = 10; x <= 20; ++x) p.insert({x, 6});
                                  // The top side at row 0 lies above the viewport. The two
                                  // vertical sides start at its first row, 3, and only the bottom
                                  // side is drawn in full.
                                  for (int32_t y = 3; y <= 6; ++y) p.insert({10, y}), p.insert({20, y});
                                  return p;
                              }()},
                      BoxCase{"outside on the left", -10, 5, 1, 9, 2, {}},
                      BoxCase{"at the right edge", 30, 5, 40, 9, 2, {}},
                      BoxCase{"neither style bit", 10, 10, 20, 15, 4, {}},
                      BoxCase{"draw mode only", 10, 10, 20, 15, OR, {}}));

TEST(BoxOutline, XorLeavesTheCornersAlone) {
    GuardedBuffer buf(32, 32, F565);
    buf.fill(0);
    buf.bind();
    Olvane_Box(10, 10, 20, 15, 0xFFFFFF, XOR | 1);
    Points expected = outline(10, 10, 20, 15);
    // A corner belongs to a horizontal and a vertical side, so it is drawn twice, and 0 ^ 0xFFFF ^
    // 0xFFFF is 0 again. The other 26 of the 30 outline pixels are hit once and stay set.
    for (auto corner : {std::pair{10, 10}, std::pair{20, 10}, std::pair{10, 15}, std::pair{20, 15}})
        expected.erase(corner);
    EXPECT_EQ(changed(buf, 0), expected);
}

TEST(BoxFill, BlendGoesThroughTheFlatFillerThresholds) {
    GuardedBuffer buf(8, 8, F565);
    buf.fill(0);
    buf.bind();
    Olvane_SetInkAlpha(16);
    Olvane_Box(0, 0, 8, 8, 0xFFFFFF, BLEND | 2);
    EXPECT_TRUE(changed(buf, 0).empty());
    // White mixed over black at 240 would fall short of full white, so the 0xFFFF expected below
    // shows that the colour is stored whole at this alpha, just as 16 leaves the buffer untouched.
    Olvane_SetInkAlpha(240);
    Olvane_Box(0, 0, 8, 8, 0xFFFFFF, BLEND | 2);
    // Ink alpha is library state that outlives the test, so it goes back to 255 before the check.
    Olvane_SetInkAlpha(255);
    EXPECT_EQ(buf.get(3, 3), 0xFFFFu);
}

// Solid boxes with rows long enough for the widest stores: every format,
// every start column up to a 32-byte step, tails of every length, rows with
// padding between them and rows that run on into each other.
TEST(BoxFill, LongSolidRowsInEveryFormat) {
    for (int32_t format : all_formats)
        for (int32_t mmx : mmx_states())
            for (int32_t left = 0; left < 10; ++left)
                for (int32_t width : {511, 512, 517, 600}) {
                    Olvane_SetMMXState(mmx);
                    // The rightmost box ends at column 9 + 600 = 609, inside the 620 columns. The
                    // 8 extra bytes keep one row from running on into the next.
                    const int32_t w = 620, pitch = w * bytes_of(format) + 8;
                    GuardedBuffer buf(w, 4, format, pitch);
                    buf.fill(0x00010203 & value_mask(format));
                    buf.bind();
                    auto before = buf.snapshot();
                    Olvane_Box(left, 1, left + width, 3, 0x00F0E0D0, 2);
                    const uint32_t want = to_format(0x00F0E0D0, format);
                    for (int32_t y = 1; y < 3; ++y)
                        for (int32_t x = left; x < left + width; ++x)
                            ASSERT_EQ(buf.get(x, y), want) << "format " << format << " left " << left << " width "
                                                           << width << " at " << x << ", " << y << " mmx " << mmx;
                    // Rows 0 and 3 and the columns beside the box must keep the fill, which
                    // catches a wide store that runs past either end of a row.
                    ASSERT_TRUE(buf.unchanged_outside(before, {left, 1, left + width, 3}));
                }
}

TEST(BoxFill, SolidRowsWithoutGapsAndAtAnOddAddress) {
    for (int32_t mmx : mmx_states()) {
        Olvane_SetMMXState(mmx);
        // Rows that follow each other without a gap are filled as one run.
        GuardedBuffer whole(300, 9, XRGB);
        whole.fill(0);
        whole.bind();
        auto before = whole.snapshot();
        // The box is as wide as the buffer, so its six rows form one stretch of 1800 pixels. Rows
        // 0, 1 and 8 show whether that run starts or ends in the wrong place.
        Olvane_Box(0, 2, 300, 8, 0x00ABCDEF, 2);
        for (int32_t y = 2; y < 8; ++y)
            for (int32_t x = 0; x < 300; ++x) ASSERT_EQ(whole.get(x, y), 0x00ABCDEFu) << x << ", " << y;
        EXPECT_TRUE(whole.unchanged_outside(before, {0, 2, 300, 8}));
        // 16-bit pixels starting at an odd address: every store unaligned.
        std::vector<uint8_t> raw(2 * 700 + 3, 0x5A);
        // Of the 1403 bytes, byte 0 and bytes 1401 and 1402 are guards around 700 two-byte pixels.
        Olvane_SetBuffer(raw.data() + 1, 2 * 700, F565);
        Olvane_SetBufferViewPort(0, 0, 700, 1);
        Olvane_Box(0, 0, 700, 1, 0x00FF00FF, 2);
        EXPECT_EQ(raw[0], 0x5A);
        // Pixels are put together from bytes, low byte first, because the address is odd. Full red
        // and blue without green is 0xF81F in 5-6-5, stored as 0x1F, 0xF8.
        for (int32_t x = 0; x < 700; ++x)
            ASSERT_EQ(raw[1 + 2 * x] | raw[2 + 2 * x] << 8, 0xF81F) << x;
        EXPECT_EQ(raw[1401], 0x5A);
        EXPECT_EQ(raw[1402], 0x5A);
    }
}

// A box as wide as its rows, with no gap between them, is drawn as one run:
// the same pixels as the same box in rows with padding after them, in every
// format and draw mode, on both paths.
TEST(BoxFill, ModesOnRowsWithoutGapsGiveTheRowByRowPixels) {
    for (int32_t format : all_formats)
        for (int32_t mmx : mmx_states())
            for (int32_t mode : {BLEND, HALF, ADD, SUB, AND, OR, XOR, MULT, RSUB}) {
                Olvane_SetMMXState(mmx);
                Olvane_SetInkAlpha(77);
                const int32_t w = 83, h = 7;
                GuardedBuffer tight(w, h, format), padded(w, h, format, w * bytes_of(format) + 12);
                // The seed depends on format and mode, so each combination has its own contents
                // and a failure can be repeated.
                tight.fill_random(uint32_t(format * 100 + mode));
                // These modes may read what is already there, so both buffers must start with the
                // same pixels. The copy goes pixel by pixel because the pitches differ.
                for (int32_t y = 0; y < h; ++y)
                    for (int32_t x = 0; x < w; ++x) padded.set(x, y, tight.get(x, y));
                tight.bind();
                auto before = tight.snapshot();
                Olvane_Box(0, 1, w, h - 1, 0x00C08040, mode | 2);
                padded.bind();
                Olvane_Box(0, 1, w, h - 1, 0x00C08040, mode | 2);
                for (int32_t y = 0; y < h; ++y)
                    for (int32_t x = 0; x < w; ++x)
                        ASSERT_EQ(tight.get(x, y), padded.get(x, y))
                            << "format " << format << " mode " << mode << " mmx " << mmx << " at " << x << ", " << y;
                ASSERT_TRUE(tight.unchanged_outside(before, {0, 1, w, h - 1}));
            }
    Olvane_SetInkAlpha(255);
    Olvane_SetMMXState(1);
}

TEST(ShadeBox, RowsRunDownTheEdges) {
    GuardedBuffer buf(4, 4, XRGB);
    buf.fill(0xFFFFFFFF);
    buf.bind();
    Olvane_ShadeBox(0, 0, 4, 4, 0x000000, 0x000000, 0xFF0000, 0xFF0000, 2);
    // Red climbs 255 / 4 = 63.75 a row and is cut to whole values: 0, 63, 127, 191. The full 255
    // belongs to row 4, just past the box.
    const uint32_t red[] = {0x000000, 0x3F0000, 0x7F0000, 0xBF0000};
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(buf.get(x, y), red[y]) << x << ", " << y;
}

TEST(ShadeBox, CutAtTheTopKeepsTheRowsCutAtTheLeftSqueezesThem) {
    GuardedBuffer whole(32, 16, XRGB), top(32, 16, XRGB), left(32, 16, XRGB);
    for (GuardedBuffer *b : {&whole, &top, &left}) b->fill(0);
    whole.bind();
    Olvane_ShadeBox(4, 2, 20, 12, 0x102030, 0xF0E0D0, 0x0000FF, 0xFF0000, 2);
    top.bind({0, 6, 32, 16});
    Olvane_ShadeBox(4, 2, 20, 12, 0x102030, 0xF0E0D0, 0x0000FF, 0xFF0000, 2);
    // Rows 2 to 5 are skipped, yet row 6 must have the colours it has in the uncut box, so the
    // vertical steps still count from row 2.
    for (int32_t y = 6; y < 12; ++y) EXPECT_TRUE(same_row(top, whole, y, 0, 32)) << y;
    EXPECT_EQ(changed(top, 0), rect(4, 6, 20, 12));

    left.bind({10, 0, 32, 16});
    Olvane_ShadeBox(4, 2, 20, 12, 0x102030, 0xF0E0D0, 0x0000FF, 0xFF0000, 2);
    EXPECT_EQ(changed(left, 0), rect(10, 2, 20, 12));
    EXPECT_EQ(left.get(10, 2), 0x102030u);  // the left colour, at the first visible column
    // Row 5 starts at column 10 with the colour the uncut box has at column 4. The same colour
    // range is thus spread over 10 columns instead of 16.
    EXPECT_EQ(left.get(10, 5), whole.get(4, 5));
}

// Corners at the ends of the integer range: sizes past 2^31 rows or columns,
// the visible part drawn in the one colour of all four corners.
TEST(ShadeBox, CornersAtTheEndsOfTheRange) {
    // The first box is 2^31 + 3 columns wide and the last 2^32 - 1 each way, more than int32_t can
    // hold.
    struct Case {
        int32_t x1, y1, x2, y2;
        Points expected;
    } cases[] = {{-4, 3, INT32_MAX, 9, rect(2, 3, 14, 9)},
                 {3, INT32_MIN, 9, 6, rect(3, 2, 9, 6)},
                 {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, rect(2, 2, 14, 14)}};
    for (const Case &c : cases) {
        GuardedBuffer buf(16, 16, XRGB);
        buf.fill(0);
        buf.bind({2, 2, 14, 14});
        Olvane_ShadeBox(c.x1, c.y1, c.x2, c.y2, 0x405060, 0x405060, 0x405060, 0x405060, 2);
        EXPECT_EQ(changed(buf, 0), c.expected) << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2;
        // Pixel (8, 5) lies inside all three expected rectangles, so one check serves every case.
        EXPECT_EQ(buf.get(8, 5), 0x405060u);
    }
}

TEST(ShadeBox, EmptyOrOutsideDrawsNothing) {
    GuardedBuffer buf(16, 16, F565);
    buf.fill(0);
    buf.bind({2, 2, 14, 14});
    auto before = buf.snapshot();
    Olvane_ShadeBox(4, 4, 4, 9, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 2);  // no width
    Olvane_ShadeBox(4, 4, 9, 4, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 2);  // no height
    // The next three boxes miss the viewport, columns and rows 2 to 13: one ends left of it, one
    // starts at row 14 and one at column 14.
    Olvane_ShadeBox(-9, 4, 1, 9, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 2);
    Olvane_ShadeBox(4, 14, 9, 20, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 2);
    Olvane_ShadeBox(14, 4, 20, 9, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 2);
    // This box lies fully inside the viewport, so only its mode keeps it from being drawn.
    Olvane_ShadeBox(4, 4, 9, 9, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, XOR);  // no Gouraud XOR
    EXPECT_TRUE(buf.unchanged(before));
}

}  // namespace
