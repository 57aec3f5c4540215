// The strip writer and the three line writers.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <tuple>
#include <utility>

#include "reference.h"

namespace {

using namespace ref;

// Each instance is one pair of pixel format and draw mode. Ink alpha and MMX state are settings of
// the library, not of a buffer, so TearDown puts both back; otherwise the last random alpha would
// carry over into later tests.
class StripWriter : public ::testing::TestWithParam<std::tuple<int32_t, int32_t>> {
protected:
    static void SetUpTestSuite() { Olvane_Init_Lib(); }
    void TearDown() override {
        Olvane_SetInkAlpha(255);
        Olvane_SetMMXState(1);
    }
};

// MULT and RSUB follow the pixel writer in every format, with the top byte 0
// on both paths; ADD and SUB on the MMX path give the top byte its own rule.
TEST_P(StripWriter, RandomStripsGiveThePixelWritersPixels) {
    auto [format, mode] = GetParam();
    constexpr int32_t W = 77;
    // The seed depends only on the format and mode, so a failing trial comes back with the same
    // inputs on the next run.
    std::mt19937 rng(uint32_t(format * 31 + mode));
    for (int32_t mmx : mmx_states()) {
        Olvane_SetMMXState(mmx);
        for (int trial = 0; trial < 150; ++trial) {
            uint32_t seed = rng();
            // Zero to two spare bytes per row mean that row 1 need not start on a pixel or word
            // boundary. With 2-byte pixels the pitch is 154, 155 or 156.
            int32_t pitch = W * bytes_of(format) + int32_t(rng() % 3);
            // The library draws into a, while e collects the expected pixels. Both are filled from
            // the same seed, so they differ only where one of the two writes is wrong.
            GuardedBuffer a(W, 3, format, pitch), e(W, 3, format, pitch);
            a.fill_random(seed);
            e.fill_random(seed);
            // The ends are drawn independently and never swapped, so about half of the trials are
            // empty or reversed strips that must leave the row alone.
            int32_t x1 = int32_t(rng() % W), x2 = int32_t(rng() % (W + 1));
            uint32_t c = uint32_t(rng()) & value_mask(format);
            int32_t alpha = int32_t(rng() % 256);
            Olvane_SetInkAlpha(alpha);

            a.bind();
            auto before = a.snapshot();
            Olvane_DrawStrip(1, x1, x2, c, mode);

            // The right end is exclusive: x1 = 5, x2 = 5 covers no pixel, and x1 = 5, x2 = 6
            // covers one.
            bool narrow = bytes_of(format) == 2, nothing = x2 <= x1;
            int32_t m = mode;
            // Blending has two special ends. Alpha 0, or up to 14 on 2-byte formats, draws
            // nothing, and alpha 255 is expected to match SOLID exactly instead of a blend that
            // falls just short.
            if (mode == BLEND) {
                if (alpha <= (narrow ? 14 : 0))
                    nothing = true;
                else if (alpha == 255)
                    m = SOLID;
            }
            bool top = mmx && bytes_of(format) == 4 && (mode == ADD || mode == SUB);
            // Alpha pixels: no ADD or SUB; AND and OR as on 32-bit words.
            if (format == ARGB && (mode == ADD || mode == SUB)) nothing = true;
            // ARGB pixels are expected to come out as XRGB ones for the modes left here, so the
            // pixel writer is given XRGB for both.
            if (!nothing)
                for (int32_t x = x1; x < x2; ++x) writer_pixel(e, format == ARGB ? XRGB : format, x, 1, c, m, top);

            SCOPED_TRACE(::testing::Message() << "mmx " << mmx << " strip " << x1 << ".." << x2 << " colour 0x"
                                              << std::hex << c << std::dec << " alpha " << alpha);
            // For a reversed strip the max makes the rectangle zero pixels wide, so the check then
            // covers the entire buffer.
            ASSERT_TRUE(a.unchanged_outside(before, {x1, 1, std::max(x1, x2), 2}));
            ASSERT_TRUE(same_row(a, e, 1, 0, W));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllFormatsAndModes, StripWriter,
                         ::testing::Combine(::testing::ValuesIn(all_formats), ::testing::ValuesIn(all_modes)),
                         [](const auto &info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so a negative format or mode number could not be used here.
                             return "format" + std::to_string(std::get<0>(info.param)) + "_mode" +
                                    std::to_string(std::get<1>(info.param));
                         });

TEST(StripWriterRules, EmptyStripsChangeNothing) {
    for (int32_t format : all_formats)
        for (int32_t mode : all_modes)
            for (auto [x1, x2] : {std::pair{8, 8}, std::pair{9, 8}, std::pair{9, 9}, std::pair{12, 3}}) {
                GuardedBuffer buf(16, 1, format);
                buf.fill_random(1);
                buf.bind();
                auto before = buf.snapshot();
                Olvane_DrawStrip(0, x1, x2, 0xFFFFFFFF, mode);
                EXPECT_TRUE(buf.unchanged(before)) << format << " " << mode << " " << x1 << ".." << x2;
            }
}

// Alpha 14 and 15 are the two sides of the threshold. The row starts at 0, so any non-zero pixel
// shows that the blend ran.
TEST(StripWriterRules, SixteenBitBlendStartsAtAlpha15) {
    for (int32_t format : {F565, F555}) {
        GuardedBuffer buf(8, 1, format);
        buf.fill(0);
        buf.bind();
        Olvane_SetInkAlpha(14);
        Olvane_DrawStrip(0, 0, 8, 0x7FFF, BLEND);
        EXPECT_EQ(buf.get(3, 0), 0u);
        Olvane_SetInkAlpha(255);
        Olvane_SetInkAlpha(15);
        Olvane_DrawStrip(0, 0, 8, 0x7FFF, BLEND);
        EXPECT_NE(buf.get(3, 0), 0u);
        // A plain TEST has no fixture to restore the alpha, so it is done by hand.
        Olvane_SetInkAlpha(255);
    }
}

TEST(StripWriterRules, XorTouchesOnlyTheStripForEveryLength) {
    for (int32_t mmx : mmx_states()) {
        Olvane_SetMMXState(mmx);
        // Four starts cover each position of a 2-byte pixel within an 8-byte MMX word, and lengths
        // up to 40 give strips with and without leftover pixels at either end.
        for (int32_t start = 0; start < 4; ++start)
            for (int32_t len = 0; len <= 40; ++len) {
                GuardedBuffer buf(48, 1, F565);
                buf.fill_random(uint32_t(len));
                // This copy is never drawn on; it keeps the old pixels from which the XOR result
                // is worked out.
                GuardedBuffer ref(48, 1, F565);
                ref.fill_random(uint32_t(len));
                buf.bind();
                auto before = buf.snapshot();
                Olvane_DrawStrip(0, start, start + len, 0xA55A, XOR);
                ASSERT_TRUE(buf.unchanged_outside(before, {start, 0, start + len, 1}));
                for (int32_t x = start; x < start + len; ++x) ASSERT_EQ(buf.get(x, 0), ref.get(x, 0) ^ 0xA55A);
            }
    }
}

// ---- Lines ----------------------------------------------------------------

using Points = std::set<std::pair<int32_t, int32_t>>;

// The pixels that differ from a buffer filled with 0.
Points drawn(const GuardedBuffer &buf) {
    // A pixel written with the value 0 does not count as drawn, so callers need a colour that
    // stays non-zero in the buffer's format.
    Points p;
    for (int32_t y = 0; y < buf.height(); ++y)
        for (int32_t x = 0; x < buf.width(); ++x)
            if (buf.get(x, y) != 0) p.insert({x, y});
    return p;
}

// Both end points belong to the line. The expected pixels form a set, so the order of drawing is
// not checked.
struct LineCase {
    const char *what;
    int32_t x1, y1, x2, y2, mode;
    Points expected;
};

class SolidLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(SolidLine, DrawsExactlyThesePixels) {
    const LineCase &c = GetParam();
    for (int32_t format : all_formats) {
        GuardedBuffer buf(16, 16, format);
        buf.fill(0);
        buf.bind();
        Olvane_WriteLine(c.x1, c.y1, c.x2, c.y2, 0x00C08040, c.mode);
        EXPECT_EQ(drawn(buf), c.expected) << c.what << " format " << format;
        for (auto [x, y] : c.expected) EXPECT_EQ(buf.get(x, y), to_format(0x00C08040, format)) << c.what;
        EXPECT_TRUE(buf.guards_intact());
    }
}

// Sloped lines take the nearest pixel on the minor axis, and ties go to the larger coordinate:
// from (0,0) to (4,1), x = 2 lies at row 0.5 and is drawn in row 1. Styles 0 and 5 suppress
// horizontal lines, and style 0 also suppresses points, but vertical and sloped lines are still
// drawn with style 0.
const LineCase line_cases[] = {
    {"point", 5, 5, 5, 5, 1, {{5, 5}}},
    {"point with style 0", 5, 5, 5, 5, 0, {}},
    {"horizontal reversed", 10, 3, 2, 3, 2, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}, {8, 3}, {9, 3}, {10, 3}}},
    {"horizontal with style 0", 0, 0, 4, 0, 0, {}},
    {"horizontal with style 5", 0, 0, 4, 0, 5, {}},
    {"shallow with style 0", 0, 0, 4, 1, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
    {"steep", 0, 0, 3, 9, 2, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 5}, {2, 6}, {2, 7}, {3, 8}, {3, 9}}},
    {"shallow", 0, 0, 9, 3, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}, {7, 2}, {8, 3}, {9, 3}}},
    {"steep upwards", 2, 9, 5, 0, 2, {{2, 9}, {2, 8}, {3, 7}, {3, 6}, {3, 5}, {4, 4}, {4, 3}, {4, 2}, {5, 1}, {5, 0}}},
    {"vertical", 7, 2, 7, 5, 0, {{7, 2}, {7, 3}, {7, 4}, {7, 5}}},
    {"shallow upwards", 0, 2, 4, 0, 2, {{0, 2}, {1, 2}, {2, 1}, {3, 1}, {4, 0}}},
};
INSTANTIATE_TEST_SUITE_P(Cases, SolidLine, ::testing::ValuesIn(line_cases));

TEST(DrawModeLine, BlendsAPointAndAddsAlongARow) {
    GuardedBuffer buf(16, 16, XRGB);
    buf.fill(0x00101010);
    buf.bind();
    Olvane_SetInkAlpha(128);
    Olvane_WriteLine(5, 5, 5, 5, 0x00FFFFFF, 16);
    Olvane_SetInkAlpha(255);
    EXPECT_EQ(buf.get(5, 5), 0x00878787u);  // 16 + floor(239 * 128 / 256)
    Olvane_WriteDrawModeLine(2, 7, 6, 7, 0x00010203, ADD);
    for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(buf.get(x, 7), x >= 2 && x <= 6 ? 0x00111213u : 0x00101010u) << x;
    Olvane_WriteDrawModeLine(4, 4, 4, 4, 0x00ABCDEF, 1);
    EXPECT_EQ(buf.get(4, 4), 0x00ABCDEFu);
}

// Style bits plus a draw mode: every pixel through the pixel writer, 14
// fraction bits.
TEST(DrawModeLine, XorLineFollowsTheFourteenBitWalk) {
    GuardedBuffer buf(40, 40, F565);
    buf.fill(0);
    buf.bind();
    Olvane_WriteLine(1, 2, 31, 13, 0xFFFFFF, XOR | 1);
    Points expected;
    // The 8192 is half a pixel, which makes the shift round to nearest. The step is 6007 after
    // truncation, so acc goes from 40960 (row 2) to 221170 at x = 31, still row 13.
    int32_t step = 11 * 16384 / 30, acc = 2 * 16384 + 8192;
    for (int32_t x = 1; x <= 31; ++x, acc += step) expected.insert({x, acc >> 14});
    EXPECT_EQ(drawn(buf), expected);
    // The colour is given here as a stored 565 value, whereas Olvane_WriteLine above was given
    // 0xFFFFFF. Getting 0 everywhere shows that both stored 0xFFFF, and that swapping the ends
    // selects the same pixels.
    Olvane_WriteDrawModeLine(31, 13, 1, 2, 0xFFFF, XOR);  // the same pixels again: all back to 0
    EXPECT_TRUE(drawn(buf).empty());
}

TEST(Line32Bit, CasesByShape) {
    GuardedBuffer buf(16, 16, XRGB);
    buf.fill(0);
    buf.bind();
    Olvane_WriteLine_32Bit(0, 0, 9, 3, 0x80FF00FF, 0);
    // This walk does not round to nearest as Olvane_WriteLine does. At x = 3 the exact row is 1,
    // yet the pixel stays in row 0; the end point still lands on row 3.
    EXPECT_EQ(drawn(buf), (Points{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 1}, {7, 2}, {8, 2}, {9, 3}}));
    EXPECT_EQ(buf.get(4, 1), 0x80FF00FFu);

    buf.fill(0);
    Olvane_WriteLine_32Bit(3, 0, 0, 9, 1, 0);  // steep, ordered top first
    EXPECT_EQ(drawn(buf), (Points{{3, 0}, {2, 1}, {2, 2}, {2, 3}, {1, 4}, {1, 5}, {1, 6}, {0, 7}, {0, 8}, {0, 9}}));

    buf.fill(0);
    // Some of these lines ignore the viewport, so their coordinates must stay inside the 16 by 16
    // buffer itself.
    buf.bind({4, 4, 12, 12});
    Olvane_WriteLine_32Bit(14, 2, 1, 2, 1, 0);  // horizontal: not clipped
    Olvane_WriteLine_32Bit(5, 0, 5, 15, 1, 0);  // vertical inside: rows not clipped
    Olvane_WriteLine_32Bit(2, 0, 2, 15, 1, 0);  // vertical outside: nothing
    Olvane_WriteLine_32Bit(0, 0, 0, 0, 1, 0);   // a point is a clipped dot
    Olvane_WriteLine_32Bit(6, 6, 6, 6, 1, 0);
    Points expected{{6, 6}};
    for (int32_t x = 1; x <= 14; ++x) expected.insert({x, 2});
    for (int32_t y = 0; y <= 15; ++y) expected.insert({5, y});
    EXPECT_EQ(drawn(buf), expected);
    EXPECT_TRUE(buf.guards_intact());
}

// Word stores would run past the rows of a narrower buffer.
TEST(Line32Bit, OnlyAPointOnOtherFormats) {
    // These formats use fewer than four bytes per pixel. Sloped, horizontal and vertical lines
    // must each leave the buffer as it was, while a single point is still drawn.
    for (int32_t format : {F565, F555, RGB24}) {
        GuardedBuffer buf(8, 8, format);
        buf.fill(0);
        buf.bind();
        auto before = buf.snapshot();
        Olvane_WriteLine_32Bit(0, 0, 7, 7, 0xFFFFFF, 0);
        Olvane_WriteLine_32Bit(0, 3, 7, 3, 0xFFFFFF, 0);
        Olvane_WriteLine_32Bit(3, 0, 3, 7, 0xFFFFFF, 0);
        EXPECT_TRUE(buf.unchanged(before)) << format;
        Olvane_WriteLine_32Bit(2, 2, 2, 2, 0xFFFFFF, 0);
        EXPECT_EQ(drawn(buf), (Points{{2, 2}})) << format;
    }
}

}  // namespace
