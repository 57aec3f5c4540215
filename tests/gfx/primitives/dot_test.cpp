// Dots, reading pixels back, descriptor peeks and pokes, run lengths and
// row reads.
#include <gtest/gtest.h>

#include "reference.h"

namespace {

using namespace ref;

class Dots : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Olvane_Init_Lib(); }
};

// The viewport takes in columns 2 to 9 and rows 3 to 11. The first four dots each miss it by one
// pixel on one side, and the two that follow hit its opposite corners.
TEST_F(Dots, OnlyInsideTheViewport) {
    GuardedBuffer buf(16, 16, XRGB);
    buf.fill(0);
    buf.bind({2, 3, 10, 12});
    auto before = buf.snapshot();
    Olvane_Dot(10, 5, 0xFFFFFF, 2);
    Olvane_Dot(5, 12, 0xFFFFFF, 2);
    Olvane_Dot(1, 5, 0xFFFFFF, 2);
    Olvane_Dot(5, 2, 0xFFFFFF, 2);
    EXPECT_TRUE(buf.unchanged(before));
    Olvane_Dot(2, 3, 0xFFFFFF, 2);
    Olvane_Dot(9, 11, 0xFFFFFF, 2);
    EXPECT_EQ(buf.get(2, 3), 0xFFFFFFu);
    EXPECT_EQ(buf.get(9, 11), 0xFFFFFFu);
    Olvane_FastDot(12, 13, 0xABCDEF, 2);  // no viewport test
    EXPECT_EQ(buf.get(12, 13), 0xABCDEFu);
    // The region is wider than the viewport so that it also takes in the FastDot pixel at 12, 13.
    EXPECT_TRUE(buf.unchanged_outside(before, {2, 3, 13, 14}));
}

// The colour is converted first and the mode then works on the stored channels. For ADD in 565,
// 0x080808 becomes 1, 2, 1, and added to the same value in the buffer it gives 2, 4, 2, which is
// 0x1082. A solid dot in XRGB keeps the top byte of its colour.
TEST_F(Dots, ConvertTheColourAndApplyTheMode) {
    struct Case {
        int32_t format, mode;
        uint32_t dest, colour, expected;
    } cases[] = {
        {F565, SOLID, 0, 0xFFFFFF, 0xFFFF},    {F555, SOLID, 0, 0xFFFFFF, 0x7FFF},
        {RGB24, SOLID, 0, 0xFF8001, 0xFF8001}, {XRGB, SOLID, 0, 0x80FF8001, 0x80FF8001},
        {F565, ADD, 0x0841, 0x080808, 0x1082}, {RGB24, XOR, 0x0F0F0F, 0xFF00FF, 0xF00FF0},
    };
    for (const Case &c : cases) {
        GuardedBuffer buf(4, 4, c.format);
        buf.fill(c.dest);
        buf.bind();
        Olvane_Dot(1, 2, c.colour, c.mode);
        EXPECT_EQ(buf.get(1, 2), c.expected) << c.format << " " << c.mode;
    }
}

// stored is the raw pixel value and read_back the colour a reader returns for it. The 16-bit
// channels are shifted up and their low bits left at zero, so white in 565 reads as 0xF8FCF8 and
// not 0xFFFFFF.
struct ReadCase {
    int32_t format;
    uint32_t stored, read_back;
};

class ReadBack : public ::testing::TestWithParam<ReadCase> {
protected:
    static void SetUpTestSuite() { Olvane_Init_Lib(); }
};

// Every reader of a pixel gives the same read-back colour.
TEST_P(ReadBack, IsTheSameThroughEveryReader) {
    const ReadCase &c = GetParam();
    GuardedBuffer buf(8, 4, c.format);
    buf.fill(0);
    buf.set(3, 2, c.stored);
    buf.set(4, 2, c.stored);
    buf.bind();
    EXPECT_EQ(Olvane_Point(3, 2), c.read_back);
    EXPECT_EQ(Olvane_FastPoint(3, 2), c.read_back);
    EXPECT_EQ(Olvane_FastPoint_JT(3, 2), c.read_back);
    OlvaneSurfaceDesc *d = Olvane_AllocSurfaceDesc(c.format, buf.pixels(), buf.pitch(), 8, 4);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Olvane_PeekSurface(d, 3, 2), c.read_back);
    // The entries start at 1 so that the zero read from column 2 is seen to be written. The last
    // entry lies past the strip, whose end column 5 is exclusive, and must keep its value.
    uint32_t out[4] = {1, 1, 1, 0xDEADBEEF};
    Olvane_PeekPixelStrip(d, 2, 5, 2, out);
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[1], c.read_back);
    EXPECT_EQ(out[2], c.read_back);
    EXPECT_EQ(out[3], 0xDEADBEEFu);
    Olvane_FreeSurfaceDesc(d);
}

// The 555 case with bit 15 set reads the same white as without it, while both 32-bit formats hand
// the top byte back unchanged.
INSTANTIATE_TEST_SUITE_P(Formats, ReadBack,
                         ::testing::Values(ReadCase{F565, 0xFFFF, 0xF8FCF8}, ReadCase{F565, 0x0841, 0x080808},
                                           ReadCase{F555, 0xFFFF, 0xF8F8F8}, ReadCase{F555, 0x0421, 0x080808},
                                           ReadCase{RGB24, 0xFF8001, 0xFF8001}, ReadCase{XRGB, 0x80123456, 0x80123456},
                                           ReadCase{ARGB, 0xFF000001, 0xFF000001}));

TEST_F(Dots, PointOutsideTheViewportOrOfAnInvalidFormatIsZero) {
    GuardedBuffer buf(8, 8, XRGB);
    buf.fill(0x123456);
    buf.bind({1, 1, 7, 7});
    EXPECT_EQ(Olvane_Point(7, 3), 0u);
    EXPECT_EQ(Olvane_Point(0, 3), 0u);
    EXPECT_EQ(Olvane_Point(3, 7), 0u);
    EXPECT_EQ(Olvane_Point(6, 6), 0x123456u);
    // The pixels stay as they were and only the format code changes, so the zeros below come from
    // the code and not from the position.
    Olvane_SetBuffer(buf.pixels(), buf.pitch(), 7);
    EXPECT_EQ(Olvane_Point(3, 3), 0u);
    EXPECT_EQ(Olvane_FastPoint(3, 3), 0u);
    EXPECT_EQ(Olvane_FastPoint_JT(3, 3), 0u);  // beyond the reader table
}

// The reader table has slots for codes 0 and 6 as well.
TEST_F(Dots, ReaderTableCoversCodesZeroToSix) {
    GuardedBuffer buf(4, 4, XRGB);
    buf.fill(0x8000FFFF);
    Olvane_SetBuffer(buf.pixels(), buf.pitch(), 6);
    EXPECT_EQ(Olvane_FastPoint_JT(1, 1), 0x8000FFFFu);
    // With a pitch of 8, row 1 starts at byte 8, still inside the first row of the 32-bit buffer.
    // Each pixel there holds the words 0xFFFF and 0x8000, low one first. Column 2 is at byte 12
    // and reads 0xFFFF; column 1 is at byte 10 and reads 0x8000, red 16, which becomes 0x800000.
    Olvane_SetBuffer(buf.pixels(), 8, 0);  // read as 565 words
    EXPECT_EQ(Olvane_FastPoint_JT(2, 1), 0xF8FCF8u);
    EXPECT_EQ(Olvane_FastPoint_JT(1, 1), 0x800000u);
}

// The clipped poke obeys the descriptor's own viewport, while the NC one writes to the same column
// 6 that was refused before. The stored values show that only the 32-bit formats keep the top byte
// of the colour and that 555 leaves bit 15 clear.
TEST_F(Dots, DescriptorPokesStoreTheConvertedColour) {
    struct Case {
        int32_t format;
        uint32_t stored;
    } cases[] = {{F565, 0xFFFF}, {F555, 0x7FFF}, {RGB24, 0xFFFFFF}, {XRGB, 0x80FFFFFF}, {ARGB, 0x80FFFFFF}};
    for (const Case &c : cases) {
        GuardedBuffer buf(8, 8, c.format);
        buf.fill(0);
        OlvaneSurfaceDesc *d = Olvane_AllocSurfaceDesc(c.format, buf.pixels(), buf.pitch(), 8, 8);
        ASSERT_NE(d, nullptr);
        Olvane_SetSurfaceDescVP(d, 2, 2, 6, 6);
        auto before = buf.snapshot();
        Olvane_PokeSurface(d, 6, 3, 0x80FFFFFF);  // on the exclusive right edge
        Olvane_PokeSurface(d, 3, 1, 0x80FFFFFF);
        EXPECT_TRUE(buf.unchanged(before)) << c.format;
        EXPECT_EQ(Olvane_PeekSurface(d, 6, 3), 0u);
        Olvane_PokeSurface(d, 2, 2, 0x80FFFFFF);
        Olvane_PokeSurfaceNC(d, 6, 3, 0x80FFFFFF);
        EXPECT_EQ(buf.get(2, 2), c.stored) << c.format;
        EXPECT_EQ(buf.get(6, 3), c.stored) << c.format;
        // Both written pixels, 2, 2 and 6, 3, lie in this region, which reaches one column past
        // the viewport for the second.
        EXPECT_TRUE(buf.unchanged_outside(before, {2, 2, 7, 4}));
        Olvane_FreeSurfaceDesc(d);
    }
    // A null descriptor is accepted: the pokes do nothing and the peek gives 0.
    Olvane_PokeSurface(nullptr, 0, 0, 0);
    Olvane_PokeSurfaceNC(nullptr, 0, 0, 0);
    EXPECT_EQ(Olvane_PeekSurface(nullptr, 0, 0), 0u);
}

TEST_F(Dots, PeekPixelStripWritesNothingForEmptyOrNull) {
    GuardedBuffer buf(8, 8, XRGB);
    buf.fill(0x123456);
    OlvaneSurfaceDesc *d = Olvane_AllocSurfaceDesc(XRGB, buf.pixels(), buf.pitch(), 8, 8);
    uint32_t out[2] = {7, 7};
    // The arguments are first column, end column, row. An empty range, a reversed one, a null
    // descriptor and a null target must all leave out alone, which has to be checked before the
    // valid read below overwrites it.
    Olvane_PeekPixelStrip(d, 5, 5, 1, out);
    Olvane_PeekPixelStrip(d, 6, 5, 1, out);
    Olvane_PeekPixelStrip(nullptr, 0, 2, 1, out);
    Olvane_PeekPixelStrip(d, 0, 2, 1, nullptr);
    EXPECT_EQ(out[0], 7u);
    EXPECT_EQ(out[1], 7u);
    Olvane_SetSurfaceDescVP(d, 0, 0, 1, 1);  // not consulted
    Olvane_PeekPixelStrip(d, 6, 8, 7, out);
    EXPECT_EQ(out[0], 0x123456u);
    EXPECT_EQ(out[1], 0x123456u);
    Olvane_FreeSurfaceDesc(d);
}

TEST_F(Dots, RunLengthsCompareAtTheFormatsPrecision) {
    GuardedBuffer buf(16, 8, F565);
    buf.fill(0);
    buf.bind({0, 0, 12, 8});
    // The white run goes on to column 15, past the viewport, so that the count to the right is
    // ended by the viewport at 12 and not by a change of colour: columns 3 to 11 make 9.
    for (int32_t x = 3; x < 16; ++x) Olvane_FastDot(x, 4, 0xFFFFFF, 2);
    EXPECT_EQ(Olvane_Point(3, 4), 0xF8FCF8u);
    EXPECT_EQ(Olvane_PixelRunLength(3, 4, 1, 0, 0xFFFFFF), 9);    // stops at the viewport's right
    EXPECT_EQ(Olvane_PixelRunLength(11, 4, -1, 0, 0xFFFFFF), 9);  // leftwards to the first other pixel
    EXPECT_EQ(Olvane_PixelRunLength(3, 4, 0, 1, 0xFFFFFF), 1);
    // A step of 0, 0 would stay on a matching pixel for ever, so it counts as no run.
    EXPECT_EQ(Olvane_PixelRunLength(3, 4, 0, 0, 0xFFFFFF), 0);
    EXPECT_EQ(Olvane_PixelRunLength(2, 4, 1, 0, 0xFFFFFF), 0);
    // 0x070307 loses all its bits in 565 and equals black. The diagonal counts 0, 0 to 3, 3 and
    // stops at the white pixel 4, 4.
    EXPECT_EQ(Olvane_PixelRunLength(0, 0, 1, 1, 0x070307), 4);   // black at 565 precision, diagonally
    EXPECT_EQ(Olvane_PixelRunLength(12, 4, 1, 0, 0xFFFFFF), 0);  // starts outside
}

TEST_F(Dots, RunLengthsIgnoreTheTopByteOnlyWithoutAlpha) {
    for (int32_t format : {XRGB, ARGB}) {
        GuardedBuffer buf(8, 1, format);
        buf.fill(0x80123456);
        buf.bind();
        // Only the top byte differs from the stored pixels. XRGB matches all eight regardless;
        // ARGB fails on the first pixel and gives 0.
        EXPECT_EQ(Olvane_PixelRunLength(0, 0, 1, 0, 0x00123456), format == XRGB ? 8 : 0);
        EXPECT_EQ(Olvane_PixelRunLength(0, 0, 1, 0, 0x80123456), 8);
    }
    GuardedBuffer buf(8, 1, RGB24);
    buf.fill(0xFF8001);
    buf.bind();
    EXPECT_EQ(Olvane_PixelRunLength(7, 0, -1, 0, 0xFF8001), 8);
}

}  // namespace
