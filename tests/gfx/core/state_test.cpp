// Start-up, the drawing state's setters and surface descriptors.
#include <gtest/gtest.h>

#include "quorb_olvane.h"
#include "support/guarded_buffer.h"

namespace {

// Read when the program loads, before any test has touched the library.
const int32_t initial_ink_alpha = Olvane_GetInkAlpha();
// These initialisers run in the order they are written. Their results are kept in constants
// because later tests change the same library-wide state, so calling the getters inside a test
// body could return something else.
const int32_t initial_mmx_state = Olvane_GetMMXState();
const int32_t initial_debug_slot = Olvane_GetDebug(17);

TEST(Startup, StateBeforeInitLib) {
    EXPECT_EQ(initial_ink_alpha, 255);
    EXPECT_EQ(initial_mmx_state, 0);
    EXPECT_EQ(initial_debug_slot, 0);
}

TEST(Startup, InitLibSetsTheMmxStateFromTheProcessor) {
    // Clearing the state first means that, on a processor with MMX, the comparison below can pass
    // only if Olvane_Init_Lib wrote it.
    Olvane_SetMMXState(0);
    EXPECT_EQ(Olvane_Init_Lib(), 1);
    EXPECT_EQ(Olvane_GetMMXState(), CPU_CheckMMX());
    EXPECT_EQ(Olvane_Init_Lib(), 1);  // again: same tables, no harm
}

TEST(MmxState, StoresTheLowBitOnly) {
    if (!CPU_CheckMMX()) GTEST_SKIP() << "processor without MMX";
    // The argument is masked, not tested for non-zero: 3 & 1 is 1, while 2 & 1 is 0, so an even
    // value switches the state off.
    EXPECT_EQ(Olvane_SetMMXState(3), 1);
    EXPECT_EQ(Olvane_GetMMXState(), 1);
    EXPECT_EQ(Olvane_SetMMXState(2), 0);
    EXPECT_EQ(Olvane_GetMMXState(), 0);
    // The state outlives the test, so it is left switched on for whatever runs next.
    Olvane_SetMMXState(1);
}

TEST(InkAlpha, IsClampedToAByte) {
    struct Case {
        int32_t level, stored;
    } cases[] = {{-5, 0}, {0, 0}, {1, 1}, {128, 128}, {254, 254}, {255, 255}, {300, 255}, {INT32_MIN, 0}};
    // The setter returns the level it stored, not the one it was asked for: 300 gives 255 from
    // both calls.
    for (const Case &c : cases) {
        EXPECT_EQ(Olvane_SetInkAlpha(c.level), c.stored) << c.level;
        EXPECT_EQ(Olvane_GetInkAlpha(), c.stored) << c.level;
    }
    // Back to the start-up value, since the ink alpha is shared by the whole program.
    Olvane_SetInkAlpha(255);
}

TEST(DebugSlots, HoldValuesAndIgnoreSlotsOutOfRange) {
    EXPECT_EQ(Olvane_SetDebug(0, -7), -7);
    EXPECT_EQ(Olvane_SetDebug(495, 1234), 1234);
    EXPECT_EQ(Olvane_GetDebug(0), -7);
    EXPECT_EQ(Olvane_GetDebug(495), 1234);
    // A refused slot still returns the value passed in, so the result of the setter does not tell
    // whether anything was stored. The getter answers 0 for such slots.
    EXPECT_EQ(Olvane_SetDebug(496, 99), 99);
    EXPECT_EQ(Olvane_SetDebug(-1, 99), 99);
    EXPECT_EQ(Olvane_GetDebug(496), 0);
    EXPECT_EQ(Olvane_GetDebug(-1), 0);
    // Slot 495 is read again to show that the write to 496 did not spill into its neighbour.
    EXPECT_EQ(Olvane_GetDebug(495), 1234);
}

TEST(Buffers, SettersReturnThePixelAddress) {
    alignas(4) uint8_t pixels[16];
    // Nothing is drawn here, so a negative pitch, a null address and a blend format of 99 can be
    // passed. The array dies with the test, so code that draws later has to bind its own buffer
    // first.
    EXPECT_EQ(Olvane_SetBuffer(pixels, 8, 1), pixels);
    EXPECT_EQ(Olvane_SetSrcBuffer(pixels + 4, -8, 4), pixels + 4);
    EXPECT_EQ(Olvane_SetSrcBlendBuffer(nullptr, 0, 99), nullptr);
    EXPECT_EQ(Olvane_BankPTR(-123456), -123456);
}

// The viewport is what drawing honours: a dot lands only inside it.
TEST(Viewport, CornersAreOrderedAndRightBottomExclusive) {
    quorb::test::GuardedBuffer buf(24, 24, 4);
    buf.fill(0);
    buf.bind();
    // The corners (10, 20) and (5, 8) are sorted into left 5, top 8, right 10, bottom 20. The
    // result is the sorted left edge, not the first argument.
    EXPECT_EQ(Olvane_SetBufferViewPort(10, 20, 5, 8), 5);
    auto before = buf.snapshot();
    for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x < 24; ++x) Olvane_Dot(x, y, 0xFFFFFF, 2);
    EXPECT_TRUE(buf.unchanged_outside(before, {5, 8, 10, 20}));
    EXPECT_EQ(buf.get(5, 8), 0xFFFFFFu);
    EXPECT_EQ(buf.get(9, 19), 0xFFFFFFu);
}

TEST(Viewport, ImageInViewPortIsInclusiveOnEverySide) {
    Olvane_SetBufferViewPort(20, 10, 100, 50);
    struct Case {
        int32_t x, y, w, h, visible;
    } cases[] = {
        {100, 10, 1, 1, 1},  // touches the exclusive right edge
        {101, 10, 1, 1, 0}, {50, 50, 1, 1, 1}, {50, 51, 1, 1, 0}, {10, 20, 9, 5, 0},  // ends one left of the viewport
        {10, 20, 10, 5, 1},                                                           // x + width reaches left
        {30, 0, 5, 9, 0},   {30, 0, 5, 10, 1},
    };
    // An image counts as visible while x <= 100, y <= 50, x + w >= 20 and y + h >= 10. A result of
    // 1 can therefore mean that it merely touches an edge: 10 + 10 = 20 passes, 10 + 9 = 19 does
    // not.
    for (const Case &c : cases)
        EXPECT_EQ(Olvane_ImageInViewPort(c.x, c.y, c.w, c.h), c.visible)
            << c.x << "," << c.y << "," << c.w << "," << c.h;
}

TEST(SurfaceDesc, IsFilledAtCreation) {
    uint8_t pixels[4];
    // The descriptor claims far more than four bytes of pixels, which works because the test
    // compares the stored address and never draws through it.
    OlvaneSurfaceDesc *d = Olvane_AllocSurfaceDesc(3, pixels, 960, 320, 200);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->format, 3);
    EXPECT_EQ(d->pixels, pixels);
    EXPECT_EQ(d->pitch, 960);
    EXPECT_EQ(d->pitch_shift, 0);
    EXPECT_EQ(d->width, 320);
    EXPECT_EQ(d->height, 200);
    EXPECT_EQ(d->mask_colour, 0);
    EXPECT_EQ(d->vp_left, 0);
    EXPECT_EQ(d->vp_top, 0);
    EXPECT_EQ(d->vp_right, 320);
    EXPECT_EQ(d->vp_bottom, 200);
    EXPECT_EQ(Olvane_GetSurfaceDescType(d), 3);
    EXPECT_EQ(Olvane_FreeSurfaceDesc(d), 1);
}

TEST(SurfaceDesc, PitchShiftOnlyForPowersOfTwoUpTo23) {
    // The shift is the n for which 1 << n equals the pitch. A shift of 0 is ambiguous: pitch 1
    // gives it, and so do pitches with no usable shift such as 640 or 16777216, which is 2^24.
    struct Case {
        int32_t pitch, shift;
    } cases[] = {{640, 0}, {1024, 10}, {1, 0}, {2, 1}, {8388608, 23}, {16777216, 0}, {-1024, 0}, {0, 0}};
    for (const Case &c : cases) {
        OlvaneSurfaceDesc *d = Olvane_AllocSurfaceDesc(4, nullptr, c.pitch, 1, 1);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->pitch_shift, c.shift) << c.pitch;
        Olvane_FreeSurfaceDesc(d);
    }
}

TEST(SurfaceDesc, ViewportAndMaskColour) {
    OlvaneSurfaceDesc *d = Olvane_AllocSurfaceDesc(1, nullptr, 64, 32, 32);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Olvane_SetSurfaceDescVP(d, 10, 20, 5, 8), d);
    EXPECT_EQ(d->vp_left, 5);
    EXPECT_EQ(d->vp_top, 8);
    EXPECT_EQ(d->vp_right, 10);
    EXPECT_EQ(d->vp_bottom, 20);
    EXPECT_EQ(Olvane_SetSurfaceDescMaskColour(d, int32_t(0xFF00FF80u)), d);
    EXPECT_EQ(uint32_t(d->mask_colour), 0xFF00FF80u);  // stored unchanged
    Olvane_FreeSurfaceDesc(d);
}

TEST(SurfaceDesc, NullIsANoOp) {
    EXPECT_EQ(Olvane_SetSurfaceDescVP(nullptr, 1, 2, 3, 4), nullptr);
    EXPECT_EQ(Olvane_SetSurfaceDescMaskColour(nullptr, 5), nullptr);
    EXPECT_EQ(Olvane_GetSurfaceDescType(nullptr), 0);
    // Freeing null returns 1, the same as freeing a real descriptor.
    EXPECT_EQ(Olvane_FreeSurfaceDesc(nullptr), 1);
}

}  // namespace
