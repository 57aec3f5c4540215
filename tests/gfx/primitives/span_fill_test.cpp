// The flat and Gouraud span fillers, reached through the boxes that feed
// them one span per row: random spans, both MMX states, against the pixel
// writer's rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

#include "primitives/fill_span.h"
#include "reference.h"

namespace {

using namespace ref;

// The parameter is the pair of format and draw mode, and each test body runs through the MMX
// states itself.
class SpanFiller : public ::testing::TestWithParam<std::tuple<int32_t, int32_t>> {
protected:
    static void SetUpTestSuite() { Olvane_Init_Lib(); }
    // Ink alpha and the MMX state are library-wide, and the random trials leave arbitrary values
    // behind. Restoring them here also covers a test that an ASSERT ended early.
    void TearDown() override {
        Olvane_SetInkAlpha(255);
        Olvane_SetMMXState(1);
    }
};

// The names are built from letters, digits and underscores, as gtest requires, and both numbers
// are needed to keep them unique.
std::string case_name(const ::testing::TestParamInfo<std::tuple<int32_t, int32_t>> &info) {
    return "format" + std::to_string(std::get<0>(info.param)) + "_mode" + std::to_string(std::get<1>(info.param));
}

// A buffer whose row 1 starts at a varying alignment.
int32_t random_pitch(std::mt19937 &rng, int32_t format, int32_t width) {
    // The pitch is never below the bytes of a full row. The odd one moves rows off the pixel size,
    // and the last case adds 0 to 14 bytes in steps of two.
    int32_t tight = width * bytes_of(format);
    switch (rng() % 3) {
        case 0: return tight;
        case 1: return tight + 1;  // unaligned rows
        default: return tight + 2 * int32_t(rng() % 8);
    }
}

constexpr int32_t W = 77, TRIALS = 150;

class FlatSpanFiller : public SpanFiller {};

TEST_P(FlatSpanFiller, RandomSpansGiveThePixelWritersPixels) {
    auto [format, mode] = GetParam();
    // The seed depends only on format and mode, so a failing case repeats exactly and each pair
    // gets its own sequence.
    std::mt19937 rng(uint32_t(format * 7919 + mode));
    for (int32_t mmx : mmx_states()) {
        Olvane_SetMMXState(mmx);
        for (int trial = 0; trial < TRIALS; ++trial) {
            uint32_t seed = rng();
            int32_t pitch = random_pitch(rng, format, W);
            // a is drawn by the routine under test and e pixel by pixel by the writer. Both are
            // filled from the same seed, so any difference afterwards comes from the drawing.
            GuardedBuffer a(W, 3, format, pitch), e(W, 3, format, pitch);
            a.fill_random(seed);
            e.fill_random(seed);
            // The ends are left unordered, which also tests swapped and empty spans. x1 can be 77,
            // so a span may include the last column.
            int32_t x0 = int32_t(rng() % W), x1 = int32_t(rng() % (W + 1));
            // Every sixteenth trial uses colour 0, which random values would hardly ever give, to
            // reach the rule for adding or subtracting nothing.
            uint32_t rgb = trial % 16 == 0 ? 0 : uint32_t(rng());
            if (bytes_of(format) != 4) rgb &= 0xFFFFFF;
            int32_t alpha = int32_t(rng() % 256);
            Olvane_SetInkAlpha(alpha);

            a.bind();
            auto before = a.snapshot();
            // This must come before the reference is drawn, because writer_pixel points the
            // library at e. The next trial binds its own buffer again.
            Olvane_Box(x0, 1, x1, 2, rgb, mode == SOLID ? 2 : mode | 2);

            int32_t l = std::min(x0, x1), r = std::max(x0, x1);
            uint32_t c = to_format(rgb, format);
            bool narrow = bytes_of(format) == 2, nothing = false;
            int32_t m = mode;
            // The filler decides by alpha before it blends: up to 16 nothing and from 240 a plain
            // store in the 16-bit formats, 0 and 255 in the others. In between the mode stays
            // BLEND.
            if (mode == BLEND) {
                if (alpha <= (narrow ? 16 : 0))
                    nothing = true;
                else if (alpha >= (narrow ? 240 : 255))
                    m = SOLID;
            }
            // The test is on the converted colour, since a dark one can become 0: 0x070307 has no
            // bits left in 565.
            if ((mode == ADD || mode == SUB) && c == 0) nothing = true;
            bool top = mmx && bytes_of(format) == 4 && is_arith_top_mode(m);
            // Alpha pixels are expected to come out as the XRGB writer gives them, because the
            // filler treats both 32-bit formats alike. The top byte gets its channel rule only
            // with MMX on and an arithmetic mode.
            if (!nothing)
                for (int32_t x = l; x < r; ++x) writer_pixel(e, format == ARGB ? XRGB : format, x, 1, c, m, top);

            SCOPED_TRACE(::testing::Message() << "mmx " << mmx << " span " << l << ".." << r << " colour 0x" << std::hex
                                              << rgb << std::dec << " alpha " << alpha << " pitch " << pitch);
            ASSERT_TRUE(a.unchanged_outside(before, {l, 1, r, 2}));
            // The comparison covers the whole row, so the pixels beside the span are checked
            // against the untouched random fill as well.
            ASSERT_TRUE(same_row(a, e, 1, 0, W));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllFormatsAndModes, FlatSpanFiller,
                         ::testing::Combine(::testing::ValuesIn(all_formats), ::testing::ValuesIn(all_modes)),
                         case_name);

class GouraudSpanFiller : public SpanFiller {};

// A one-row shaded box is one Gouraud span from its left to its right colour.
TEST_P(GouraudSpanFiller, RandomSpansGiveTheInterpolatedColoursThroughThePixelWriter) {
    auto [format, mode] = GetParam();
    // The shaded filler draws nothing in these four modes. e then keeps its random fill, and a has
    // to match it.
    bool supported = mode != BLEND && mode != AND && mode != OR && mode != XOR;
    std::mt19937 rng(uint32_t(format * 104729 + mode));
    for (int32_t mmx : mmx_states()) {
        Olvane_SetMMXState(mmx);
        for (int trial = 0; trial < TRIALS; ++trial) {
            uint32_t seed = rng();
            int32_t pitch = random_pitch(rng, format, W);
            GuardedBuffer a(W, 3, format, pitch), e(W, 3, format, pitch);
            a.fill_random(seed);
            e.fill_random(seed);
            int32_t l = int32_t(rng() % W), r = int32_t(rng() % (W + 1));
            // Unlike the flat test this one orders the ends, because the left colour belongs to l.
            // Equal ends make w zero, which skips the loop and with it the division by w.
            if (l > r) std::swap(l, r);
            uint32_t left = rng() & 0xFFFFFF, right = trial % 8 == 0 ? left : rng() & 0xFFFFFF;

            a.bind();
            auto before = a.snapshot();
            // The corners go clockwise from the top left, so left, right, right, left gives both
            // rows of corners the same run from left to right.
            Olvane_ShadeBox(l, 1, r, 2, left, right, right, left, mode == SOLID ? 2 : mode);

            int32_t w = r - l;
            if (supported && w > 0) {
                bool top = mmx && bytes_of(format) == 4 && is_arith_top_mode(mode);
                for (int32_t i = 0; i < w; ++i) {
                    uint32_t c = 0;
                    for (int k = 16; k >= 0; k -= 8) {
                        int32_t lv = int32_t(left >> k & 255), rv = int32_t(right >> k & 255);
                        // This is a 16.16 walk whose step is truncated once and then multiplied.
                        // From 0 to 255 over 4 pixels the step is 4177920, so pixel 1 gets 63 and
                        // pixel 3 gets 191. The right colour itself is never reached unless both
                        // ends are equal.
                        int32_t acc = lv * 65536 + i * ((rv - lv) * 65536 / w);
                        c |= uint32_t(acc >> 16) << k;
                    }
                    writer_pixel(e, format == ARGB ? XRGB : format, l + i, 1, to_format(c, format), mode, top);
                }
            }
            SCOPED_TRACE(::testing::Message() << "mmx " << mmx << " span " << l << ".." << r << " colours 0x"
                                              << std::hex << left << " 0x" << right << std::dec << " pitch " << pitch);
            ASSERT_TRUE(a.unchanged_outside(before, {l, 1, r, 2}));
            ASSERT_TRUE(same_row(a, e, 1, 0, W));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllFormatsAndModes, GouraudSpanFiller,
                         ::testing::Combine(::testing::ValuesIn(all_formats), ::testing::ValuesIn(all_modes)),
                         case_name);

// ---- The fillers' own rules -------------------------------------------------

struct BlendThreshold {
    // effect is what a white box over black must do at this alpha: leave black, give something
    // strictly between, or store full white.
    int32_t format, alpha;
    enum { Nothing, Blends, Stores } effect;
};

class FlatBlendThresholds : public ::testing::TestWithParam<BlendThreshold> {};

TEST_P(FlatBlendThresholds, FollowTheFormat) {
    const BlendThreshold &t = GetParam();
    for (int32_t mmx : mmx_states()) {
        Olvane_SetMMXState(mmx);
        GuardedBuffer buf(8, 1, t.format);
        buf.fill(0);
        buf.bind();
        Olvane_SetInkAlpha(t.alpha);
        Olvane_Box(0, 0, 8, 1, 0xFFFFFF, BLEND | 2);
        // Reset before the checks, as this suite does not use the fixture that restores the alpha
        // after each test.
        Olvane_SetInkAlpha(255);
        uint32_t white = to_format(0xFFFFFF, t.format), got = buf.get(5, 0);
        switch (t.effect) {
            case BlendThreshold::Nothing: EXPECT_EQ(got, 0u) << t.alpha; break;
            case BlendThreshold::Stores: EXPECT_EQ(got, white) << t.alpha; break;
            case BlendThreshold::Blends:
                EXPECT_NE(got, 0u) << t.alpha;
                EXPECT_NE(got, white) << t.alpha;
                break;
        }
    }
}

// The values sit on both sides of the limits: in 565, 16 and 17 at the lower end and 239 and 240
// at the upper. The same 240 that stores in the 16-bit formats still blends in XRGB.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, FlatBlendThresholds,
    ::testing::Values(
        BlendThreshold{F565, 16, BlendThreshold::Nothing}, BlendThreshold{F565, 17, BlendThreshold::Blends},
        BlendThreshold{F565, 239, BlendThreshold::Blends}, BlendThreshold{F565, 240, BlendThreshold::Stores},
        BlendThreshold{F555, 16, BlendThreshold::Nothing}, BlendThreshold{F555, 240, BlendThreshold::Stores},
        BlendThreshold{RGB24, 0, BlendThreshold::Nothing}, BlendThreshold{RGB24, 2, BlendThreshold::Blends},
        BlendThreshold{RGB24, 254, BlendThreshold::Blends}, BlendThreshold{RGB24, 255, BlendThreshold::Stores},
        BlendThreshold{XRGB, 240, BlendThreshold::Blends}, BlendThreshold{XRGB, 255, BlendThreshold::Stores},
        BlendThreshold{ARGB, 0, BlendThreshold::Nothing}, BlendThreshold{ARGB, 128, BlendThreshold::Blends}));

TEST(FlatSpanFillerRules, AddOrSubtractOfColourZeroLeavesEveryBitAlone) {
    for (int32_t mmx : mmx_states()) {
        Olvane_SetMMXState(mmx);
        for (int32_t format : all_formats)
            for (int32_t mode : {ADD, SUB}) {
                GuardedBuffer buf(16, 2, format);
                buf.fill(0xFFFFFFFF);  // 555 bit 15 and the 32-bit top byte set
                buf.bind();
                auto before = buf.snapshot();
                // The filler has to skip the box altogether. With MMX off an addition clears the
                // top byte of 32-bit pixels, so adding zero in earnest would show here.
                Olvane_Box(0, 0, 16, 2, 0, mode | 2);
                EXPECT_TRUE(buf.unchanged(before)) << format << " " << mode << " mmx " << mmx;
            }
    }
}

// A filler that passed over alpha pixels would leave 0x404040. The four modes give 0x60, 0x20,
// 0x00 and 0x60 per channel, so being different is enough of a test.
TEST(FlatSpanFillerRules, ArithmeticAndLogicApplyToAlphaPixels) {
    for (int32_t mode : {ADD, SUB, AND, OR}) {
        GuardedBuffer buf(4, 1, ARGB);
        buf.fill(0x80404040);
        buf.bind();
        Olvane_Box(0, 0, 4, 1, 0x00202020, mode | 2);
        EXPECT_NE(buf.get(1, 0), 0x80404040u) << mode;
    }
}

// With the state on, the top byte follows the same rule as the colours: 0x80 + 0x90 saturates to
// 0xFF, and 0x80 × 0xFF >> 8 is 0x7F. With it off, the top byte ends as 0. HALF gives 0 either
// way.
TEST(FlatSpanFillerRules, MmxStateDecidesTheTopByteOfArithmeticModes) {
    struct Case {
        int32_t mode;
        uint32_t colour, dest, on, off;
    } cases[] = {
        {ADD, 0x80102030, 0x90010101, 0xFF112131, 0x00112131},  {SUB, 0x10010101, 0x90102030, 0x800F1F2F, 0x000F1F2F},
        {RSUB, 0x90102030, 0x10010101, 0x800F1F2F, 0x000F1F2F}, {MULT, 0x80FFFFFF, 0xFF808080, 0x7F7F7F7F, 0x007F7F7F},
        {HALF, 0xFF000000, 0xFF000000, 0x00000000, 0x00000000},
    };
    // Without MMX in the processor the results listed under on cannot be expected.
    if (!CPU_CheckMMX()) GTEST_SKIP();
    for (const Case &c : cases)
        for (int32_t mmx : {0, 1}) {
            Olvane_SetMMXState(mmx);
            GuardedBuffer buf(12, 1, XRGB);
            buf.fill(c.dest);
            buf.bind();
            Olvane_Box(0, 0, 12, 1, c.colour, c.mode | 2);
            // Twelve pixels are all compared, so wide steps and single leftover pixels must agree.
            for (int32_t x = 0; x < 12; ++x)
                ASSERT_EQ(buf.get(x, 0), mmx ? c.on : c.off) << std::hex << c.mode << " mmx " << mmx << " x " << x;
        }
    Olvane_SetMMXState(1);
}

TEST(GouraudSpanFillerRules, WidthFourFromBlackToRed) {
    for (int32_t mmx : mmx_states()) {
        Olvane_SetMMXState(mmx);
        GuardedBuffer buf(4, 1, XRGB);
        buf.fill(0xFFFFFFFF);
        buf.bind();
        // The step is 63.75 per column, and the fraction is carried on but cut off when stored,
        // which gives 0x3F, 0x7F and 0xBF.
        Olvane_ShadeBox(0, 0, 4, 1, 0x000000, 0xFF0000, 0xFF0000, 0x000000, 2);
        EXPECT_EQ(buf.get(0, 0), 0x000000u);
        EXPECT_EQ(buf.get(1, 0), 0x3F0000u);
        EXPECT_EQ(buf.get(2, 0), 0x7F0000u);
        EXPECT_EQ(buf.get(3, 0), 0xBF0000u);
    }
}

TEST(GouraudSpanFillerRules, EqualEndsGiveTheFlatColour) {
    for (int32_t mmx : mmx_states()) {
        Olvane_SetMMXState(mmx);
        for (int32_t format : all_formats) {
            GuardedBuffer shaded(21, 3, format), flat(21, 3, format);
            // The same seed in both buffers lets the whole row be compared, including columns 0
            // and 20, which neither box touches.
            shaded.fill_random(5);
            flat.fill_random(5);
            shaded.bind();
            Olvane_ShadeBox(1, 0, 20, 3, 0x102030, 0x102030, 0x102030, 0x102030, 2);
            flat.bind();
            Olvane_Box(1, 0, 20, 3, 0x102030, 2);
            for (int32_t y = 0; y < 3; ++y) EXPECT_TRUE(same_row(shaded, flat, y, 0, 21)) << format;
        }
    }
}

// The list is global and does not shrink for smaller requests, so the exact capacity of 100 holds
// only if nothing earlier in the process asked for more.
TEST(FillSpanList, GrowsOnlyWhenAskedForMore) {
    olvane::FillSpan *a = olvane::ensure_fill_spans(100);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(olvane::fill_span_list.capacity, 100);
    EXPECT_EQ(olvane::ensure_fill_spans(10), a);
    EXPECT_EQ(olvane::ensure_fill_spans(100), a);
    olvane::FillSpan *b = olvane::ensure_fill_spans(200);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(olvane::fill_span_list.capacity, 200);
    // Writing the last entry proves that the memory really grew along with the capacity.
    b[199] = olvane::FillSpan{1, 2, 3, 4, 5, 6, 7, 8, 9};  // room for 200
    // A request no allocation can meet leaves an empty list, not a stale one.
    EXPECT_EQ(olvane::ensure_fill_spans(INT32_MAX), nullptr);
    EXPECT_EQ(olvane::fill_span_list.capacity, 0);
    // After the failed request the list must still be able to start again from empty.
    EXPECT_NE(olvane::ensure_fill_spans(1), nullptr);
}

}  // namespace
