// The colour exports: exact results, channel independence and the ends of
// every range.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>

#include "quorb_olvane.h"

namespace {

// One expected result of one colour call. The call is held back as a function, so it runs inside
// the test body and a wrong value fails under its own case.
struct Case {
    // Source text of the call, supplied by CASE through the # operator; the pointer is to a string
    // literal, so it needs no owner.
    const char *what;
    std::function<int32_t()> call;
    // Unsigned, so that results with the top bit set can be written as plain hex such as
    // 0xFF000000u.
    uint32_t expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Case. Failures then name the call instead of dumping the bytes of the struct.
void PrintTo(const Case &c, std::ostream *os) { *os << c.what; }

// Holds no state of its own. All the tables of Case values below instantiate this one fixture, so
// each needs a prefix of its own.
class ColourCase : public ::testing::TestWithParam<Case> {};

TEST_P(ColourCase, GivesExactly) {
    // The cast to unsigned keeps both sides the same type; std::hex affects the expected value
    // streamed after it, which is easier to compare by channel than the decimal form.
    EXPECT_EQ(static_cast<uint32_t>(GetParam().call()), GetParam().expected) << std::hex << GetParam().expected;
}

// The commas within expr are protected by the call's own parentheses, so it arrives as a single
// argument. The lambda captures nothing, which works because the arguments are literals or
// namespace-scope constants; a local variable in expr would not compile.
#define CASE(expr, expected) Case{#expr, [] { return static_cast<int32_t>(expr); }, expected}

// NaN makes every ordered comparison false, so a range check written as two comparisons can let it
// through to an integer conversion, which is undefined. The cases using it pin down which end of
// the range it falls to.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Out-of-range channels wrap instead of saturating: 300 AND 255 is 44, or 0x2C, and -1 becomes
// 0xFF. The single-channel alphas are 0x38, 0xB4 and 0x12, or 56 + 180 + 18 = 254, while white
// gives 255; cutting each channel's share to an integer before adding would therefore fail the
// white case.
INSTANTIATE_TEST_SUITE_P(
    Packing, ColourCase,
    ::testing::Values(CASE(Quorb_RGB(300, 2, 3), 0x2C0203u), CASE(Quorb_RGB(-1, 0, 0), 0xFF0000u),
                      CASE(Quorb_ARGB(0x180, 1, 2, 3), 0x80010203u), CASE(Quorb_ARGB(-1, 0, 0, 0), 0xFF000000u),
                      CASE(Quorb_RGB_With_AlphaIntensity(255, 255, 255), 0xFFFFFFFFu),
                      CASE(Quorb_RGB_With_AlphaIntensity(255, 0, 0), 0x38FF0000u),
                      CASE(Quorb_RGB_With_AlphaIntensity(0, 255, 0), 0xB400FF00u),
                      CASE(Quorb_RGB_With_AlphaIntensity(0, 0, 255), 0x120000FFu),
                      // Channels are taken AND 255, the alpha from the stored channels.
                      CASE(Quorb_RGB_With_AlphaIntensity(256 + 255, 0, 0), 0x38FF0000u),
                      CASE(Quorb_RGBA(static_cast<int32_t>(0x80000000u)), 128u),
                      CASE(Quorb_RGBA(static_cast<int32_t>(0xFF123456u)), 0xFFu),
                      CASE(Quorb_RGBR(static_cast<int32_t>(0xFF123456u)), 0x12u),
                      CASE(Quorb_RGBG(static_cast<int32_t>(0xFF123456u)), 0x34u),
                      CASE(Quorb_RGBB(static_cast<int32_t>(0xFF123456u)), 0x56u)));

// Widening shifts the bits back up and leaves the low ones zero, so white returns as 0xF8FCF8 and
// a round trip loses detail: 0x123456 becomes 0x11AA and then 0x103450. Bits outside the format
// are ignored on input, such as bit 16 of 0x0001F800 and the top bit of 0xFFFF as a 555 value.
INSTANTIATE_TEST_SUITE_P(
    Conversions, ColourCase,
    ::testing::Values(CASE(Quorb_RGB_888to565(0xFFFFFF), 0xFFFFu), CASE(RGBto565(0xFFFFFF), 0xFFFFu),
                      // 0x12 >> 3 = 2, 0x34 >> 2 = 13, 0x56 >> 3 = 10.
                      CASE(Quorb_RGB_888to565(0x123456), 0x11AAu), CASE(RGBto565(0x123456), 0x11AAu),
                      CASE(Quorb_RGB_888to565(static_cast<int32_t>(0xFF000000u)), 0u),
                      CASE(Quorb_RGB_888to555(0xFFFFFF), 0x7FFFu), CASE(RGBto555(0xFFFFFF), 0x7FFFu),
                      // 2 << 10 | 6 << 5 | 10.
                      CASE(Quorb_RGB_888to555(0x123456), 0x08CAu), CASE(RGBto555(0x123456), 0x08CAu),
                      CASE(Quorb_RGB_565to888(0xFFFF), 0xF8FCF8u), CASE(Quorb_RGB_565to888(0x11AA), 0x103450u),
                      CASE(Quorb_RGB_565to888(0x0001F800), 0xF80000u),
                      CASE(Quorb_RGB_555to888(0x7FFF), 0xF8F8F8u), CASE(Quorb_RGB_555to888(0xFFFF), 0xF8F8F8u),
                      CASE(Quorb_RGB_555to888(0x08CA), 0x103050u)));

// Grey is cut to an integer after the weighted sum: pure red, green and blue give 71 + 160 + 22 =
// 253, yet white stays 255. A fade of 100 is level 255, not 256, so it darkens slightly: 255 * 255
// >> 8 = 254. For the scale, 256 is the neutral factor, and the 0x7FFFFFFF case fails if the
// product wraps in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    GreyFadeScale, ColourCase,
    ::testing::Values(CASE(Quorb_RGB_GREY(0xFFFFFF), 0xFFFFFFu), CASE(Quorb_RGB_GREY(0xFF0000), 0x474747u),
                      // (630 * 255) / 1000 = 160; (90 * 255) / 1000 = 22.
                      CASE(Quorb_RGB_GREY(0x00FF00), 0xA0A0A0u), CASE(Quorb_RGB_GREY(0x0000FF), 0x161616u),
                      CASE(Quorb_RGB_GREY(static_cast<int32_t>(0xFF000000u)), 0u),
                      CASE(Quorb_RGB_FADE(0xFFFFFF, 100.0f), 0xFEFEFEu), CASE(Quorb_RGB_FADE(0xFFFFFF, 0.9f), 0u),
                      CASE(Quorb_RGB_FADE(0xFFFFFF, 0.0f), 0u), CASE(Quorb_RGB_FADE(0xFFFFFF, -20.0f), 0u),
                      CASE(Quorb_RGB_FADE(0xFFFFFF, 200.0f), 0xFFFFFFu),
                      CASE(Quorb_RGB_FADE(0x808080, 50.0f), 0x3F3F3Fu),
                      // 99.9 floors to 99: level 253.
                      CASE(Quorb_RGB_FADE(0xFF8001, 99.9f), 0xFC7E00u),
                      // 500 and above: level 1279; 0x20 * 1279 >> 8 = 159.
                      CASE(Quorb_RGB_FADE(0x203040, 500.0f), 0x9FEFFFu),
                      CASE(Quorb_RGB_FADE(0x203040, 1e30f), 0x9FEFFFu),
                      CASE(Quorb_RGB_FADE(0x203040, kInf), 0x9FEFFFu), CASE(Quorb_RGB_FADE(0x203040, kNaN), 0u),
                      CASE(Quorb_RGB_FADE(static_cast<int32_t>(0xFF102030u), 100.0f), 0x0F1F2Fu),
                      CASE(Quorb_RGB_SCALE(0x102030, 512), 0x204060u), CASE(Quorb_RGB_SCALE(0x102030, -5), 0u),
                      CASE(Quorb_RGB_SCALE(0x102030, 256), 0x102030u),
                      CASE(Quorb_RGB_SCALE(0x102030, 1000), 0x3E7DBBu),
                      // 0x10 * 4000 >> 8 = 250; green and blue saturate without carrying.
                      CASE(Quorb_RGB_SCALE(0x102030, 4000), 0xFAFFFFu),
                      CASE(Quorb_RGB_SCALE(0xFFFFFF, 0x7FFFFFFF), 0xFFFFFFu),
                      CASE(Quorb_RGB_SCALE(0xFFFFFF, INT32_MIN), 0u)));

// At either end of the range the chosen colour comes back whole, top byte included; between them
// the top byte is cleared. Level 1 shows the rounding: from 0xFF to 0 the step is -255 >> 8 = -1,
// giving 0xFE, while from 0 to 0xFF it is 255 >> 8 = 0. Level 255 must return the second colour
// exactly, since the formula alone would stop one short.
INSTANTIATE_TEST_SUITE_P(
    Blends, ColourCase,
    ::testing::Values(CASE(Quorb_RGB_ALPHA_BLEND(0x000000, 0xFFFFFF, 50.0f), 0x7E7E7Eu),
                      CASE(Quorb_RGB_ALPHA_BLEND(0x000000, 0xFFFFFF, 100.0f), 0xFFFFFFu),
                      CASE(Quorb_RGB_ALPHA_BLEND(0x000000, 0xFFFFFF, 0.3f), 0u),
                      // Downwards the step rounds toward minus infinity: 255 - ceil(255 * 127 / 256).
                      CASE(Quorb_RGB_ALPHA_BLEND(0xFFFFFF, 0x000000, 50.0f), 0x808080u),
                      CASE(Quorb_RGB_ALPHA_BLEND(static_cast<int32_t>(0xAA000000u), 0x10FF40, 0.0f),
                           0xAA000000u),
                      CASE(Quorb_RGB_ALPHA_BLEND(0x10FF40, static_cast<int32_t>(0xBB000000u), 1e9f), 0xBB000000u),
                      CASE(Quorb_RGB_ALPHA_BLEND(static_cast<int32_t>(0xAA000000u), 1, kNaN), 0xAA000000u),
                      CASE(Quorb_RGB_ALPHA_BLEND_Variable(0x123456, static_cast<int32_t>(0xCC654321u), 255),
                           0xCC654321u),
                      CASE(Quorb_RGB_ALPHA_BLEND_Variable(0x123456, static_cast<int32_t>(0xCC654321u), 1000),
                           0xCC654321u),
                      CASE(Quorb_RGB_ALPHA_BLEND_Variable(static_cast<int32_t>(0xDD123456u), 0x654321, 0),
                           0xDD123456u),
                      CASE(Quorb_RGB_ALPHA_BLEND_Variable(static_cast<int32_t>(0xDD123456u), 0x654321, -7),
                           0xDD123456u),
                      // Per channel 0x12 + (0x53 * 128 >> 8) ... with the top byte dropped.
                      CASE(Quorb_RGB_ALPHA_BLEND_Variable(static_cast<int32_t>(0xDD123456u), 0x654321, 128),
                           0x3B3B3Bu),
                      CASE(Quorb_RGB_ALPHA_BLEND_Variable(0xFF00FF, 0x00FF00, 1), 0xFE00FEu),
                      CASE(Quorb_RGB_ALPHA_BLEND_Variable(0xFF00FF, 0x00FF00, 254), 0x01FD01u)));

// Depth cue against the blend it stands for.
INSTANTIATE_TEST_SUITE_P(
    DepthCue, ColourCase,
    ::testing::Values(
        // near and far swapped: a = 256 / 8 * 4 = 128.
        CASE(Quorb_RGB_DEPTH_CUE(0x000000, 0xFFFFFF, 4.0f, 8.0f, 0.0f), 0x7F7F7Fu),
        CASE(Quorb_RGB_DEPTH_CUE(0x000000, 0xFFFFFF, 4.0f, 0.0f, 8.0f), 0x7F7F7Fu),
        CASE(Quorb_RGB_DEPTH_CUE(static_cast<int32_t>(0x11000000u), 0xFFFFFF, -1.0f, 8.0f, 0.0f), 0x11000000u),
        CASE(Quorb_RGB_DEPTH_CUE(0, static_cast<int32_t>(0x22FFFFFFu), 9.0f, 8.0f, 0.0f), 0x22FFFFFFu),
        // At far a is 256: c2; at near a is 0: c1.
        CASE(Quorb_RGB_DEPTH_CUE(0, static_cast<int32_t>(0x22FFFFFFu), 8.0f, 0.0f, 8.0f), 0x22FFFFFFu),
        CASE(Quorb_RGB_DEPTH_CUE(static_cast<int32_t>(0x11000000u), 0xFFFFFF, 0.0f, 0.0f, 8.0f), 0x11000000u),
        // 256 / 30 * (11 - 10) = 8.53: a = 8, 0xFF * 8 >> 8 = 7.
        CASE(Quorb_RGB_DEPTH_CUE(0x000000, 0xFFFFFF, 11.0f, 10.0f, 40.0f), 0x070707u),
        // An empty range and NaN levels give c1.
        CASE(Quorb_RGB_DEPTH_CUE(static_cast<int32_t>(0x11000000u), 0xFFFFFF, 5.0f, 5.0f, 5.0f), 0x11000000u),
        CASE(Quorb_RGB_DEPTH_CUE(static_cast<int32_t>(0x11000000u), 0xFFFFFF, kNaN, 0.0f, 8.0f), 0x11000000u),
        CASE(Quorb_RGB_DEPTH_CUE(static_cast<int32_t>(0x11000000u), 0xFFFFFF, 1.0f, -kInf, kInf), 0x11000000u)));

// Subtraction clamps each channel at 0 without borrowing: 0x000100 less 0x000001 keeps its green.
// Multiplication uses the second channel plus one, which makes 0xFF neutral. The 50 blend halves
// each side before adding, so 0xFF and 0x01 give 0x7F + 0 = 0x7F, not 0x80, and 3 with 3 gives 2.
// AND, OR and XOR work on all 32 bits and keep the top byte.
INSTANTIATE_TEST_SUITE_P(
    ChannelArithmetic, ColourCase,
    ::testing::Values(
        // Green saturates without carrying into red; the top bytes are dropped.
        CASE(Quorb_RGB_ALPHA_ADD(0x10F020, 0x203040), 0x30FF60u),
        CASE(Quorb_RGB_ALPHA_ADD(static_cast<int32_t>(0xFF0000FFu), static_cast<int32_t>(0x01000001u)), 0x0000FFu),
        CASE(Quorb_RGB_ALPHA_SUB(0x081040, 0x102030), 0x000010u),
        CASE(Quorb_RGB_ALPHA_SUB(0x102030, 0x081040), 0x081000u),
        CASE(Quorb_RGB_ALPHA_SUB(static_cast<int32_t>(0xFF000100u), 0x000001), 0x000100u),
        CASE(Quorb_RGB_ALPHA_MULT(0xFFFFFF, 0xFFFFFF), 0xFFFFFFu), CASE(Quorb_RGB_ALPHA_MULT(0xFFFFFF, 0), 0u),
        CASE(Quorb_RGB_ALPHA_MULT(0x808080, 0x000000), 0u),
        // 0x80 * 0x81 >> 8 = 0x40; 0x40 * 0x100 >> 8 = 0x40; 0xFF * 2 >> 8 = 1.
        CASE(Quorb_RGB_ALPHA_MULT(0x8040FF, 0x80FF01), 0x404001u),
        CASE(Quorb_RGB_ALPHA_50(0xFFFFFF, 0x010101), 0x7F7F7Fu),
        CASE(Quorb_RGB_ALPHA_50(0x030507, 0x030507), 0x020406u),
        CASE(Quorb_RGB_ALPHA_50(static_cast<int32_t>(0xFF000000u), static_cast<int32_t>(0xFF000000u)), 0u),
        CASE(Quorb_RGB_ALPHA_AND(static_cast<int32_t>(0xF0F0F0F0u), 0x3C3C3C3C), 0x30303030u),
        CASE(Quorb_RGB_ALPHA_OR(static_cast<int32_t>(0xF0000000u), 0x0000000F), 0xF000000Fu),
        CASE(Quorb_RGB_ALPHA_XOR(static_cast<int32_t>(0xFFFFFFFFu), 0x12345678), 0xEDCBA987u)));

#undef CASE

// RGBForBuffer converts to whatever destination was set last.
struct BufferCase {
    int32_t format;
    uint32_t colour, expected;
};
// Separate from ColourCase because the result also depends on the destination format, which is
// library state and not an argument.
class RGBForBufferCase : public ::testing::TestWithParam<BufferCase> {};
TEST_P(RGBForBufferCase, ConvertsToTheDestinationFormat) {
    uint32_t pixel = 0;
    // Each case sets the destination before converting, so none depends on the format an earlier
    // test left behind. The single pixel is four bytes, enough for one pixel of the widest format.
    Olvane_SetBuffer(&pixel, 4, GetParam().format);
    EXPECT_EQ(static_cast<uint32_t>(RGBForBuffer(static_cast<int32_t>(GetParam().colour), 12345)),
              GetParam().expected);
}
// The 0x7F top byte tells formats 3 and 4 apart: 3 drops it, 4 passes the colour through
// unchanged. Formats 0 and 5 lie outside 1 to 4 and behave like 4.
INSTANTIATE_TEST_SUITE_P(
    Formats, RGBForBufferCase,
    ::testing::Values(BufferCase{1, 0x00FFFFFF, 0xFFFF}, BufferCase{2, 0x00FFFFFF, 0x7FFF},
                      BufferCase{3, 0x00FFFFFF, 0xFFFFFF}, BufferCase{4, 0x00FFFFFF, 0x00FFFFFF},
                      BufferCase{1, 0x00123456, 0x11AA}, BufferCase{2, 0x00123456, 0x08CA},
                      BufferCase{3, 0x7F123456, 0x123456}, BufferCase{4, 0x7F123456, 0x7F123456},
                      BufferCase{5, 0x7F123456, 0x7F123456}, BufferCase{0, 0x7F123456, 0x7F123456}));

}  // namespace
