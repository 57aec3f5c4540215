// The current surface, locks and the lock-draw-unlock sequence.
#include "fixture.h"

namespace quorb::surfaces::test {
namespace {

using Current = SurfaceTest;

TEST_F(Current, ClearingTheCurrentSurfaceStopsDrawing) {
    EXPECT_EQ(Quorb_GetCurrentSurface(), screen_);
    const int32_t text = VM_TypedAlloc(16, 1, 0);
    EXPECT_EQ(Quorb_SetCurrentSurface(text), 0);
    EXPECT_EQ(Quorb_GetCurrentSurface(), 0);
    Quorb_SetCurrentSurface(0);
    Quorb_Dot(5, 5, 0xFFFFFF, 0);
    Quorb_Box(0, 0, 10, 10, 0xFFFFFF, 2);
    EXPECT_EQ(Quorb_Point(5, 5), 0);
    EXPECT_EQ(px(screen_, 5, 5), 0u);
    EXPECT_EQ(si::calls(nullptr, si::Method::Lock), 0);
}

TEST_F(Current, AFreedCurrentImageIsNoLongerCurrent) {
    const int32_t img = image(8, 8, 2);
    Quorb_SetCurrentSurface(img);
    const int32_t fx_bank = rec(img)->fx_bank;
    VM_Free(img);  // behind the VM's back
    forget(img);
    EXPECT_EQ(Quorb_GetCurrentSurface(), 0);
    Quorb_Dot(1, 1, 0xFFFFFF, 0);  // must not touch the freed record
    VM_Free(fx_bank);
}

TEST_F(Current, FxLocksNeedNoDirectDraw) {
    const int32_t img = image(16, 4, 2);
    QuorbLockRecord *l = Quorb_GetLockBufferPtr(img);
    EXPECT_EQ(Quorb_UnLockSurface(img), 0);
    ASSERT_EQ(Quorb_LockSurface(img), 1);
    EXPECT_EQ(l->locked, 1);
    EXPECT_EQ(l->pixels, rec(img)->fx_pixels);
    EXPECT_EQ(l->pitch, rec(img)->fx_pitch);
    EXPECT_EQ(l->format, 1);
    const QuorbLockRecord before = *l;
    EXPECT_EQ(Quorb_LockSurface(img), 0);
    EXPECT_EQ(std::memcmp(l, &before, sizeof before), 0);
    EXPECT_EQ(Quorb_UnLockSurface(img), 1);
    EXPECT_EQ(l->locked, 0);
    EXPECT_EQ(l->pixels, before.pixels);
    EXPECT_EQ(l->pitch, before.pitch);
    EXPECT_EQ(si::calls(nullptr, si::Method::Lock), 0);
    EXPECT_EQ(Quorb_LockSurface(0), 0);
}

TEST_F(Current, DirectDrawLocksAndFailures) {
    QuorbLockRecord *l = Quorb_GetLockBufferPtr(screen_);
    ASSERT_EQ(Quorb_LockSurface(screen_), 1);
    int32_t pitch = 0;
    EXPECT_EQ(l->pixels, si::surface_bits(sc_.display, &pitch));
    EXPECT_EQ(l->pitch, pitch);
    EXPECT_TRUE(si::surface_locked(sc_.display));
    // An unlock DirectDraw refuses keeps the record locked.
    ASSERT_TRUE(si::fail_next(sc_.display, si::Method::Unlock, dx::DDERR_GENERIC));
    EXPECT_EQ(Quorb_UnLockSurface(screen_), 0);
    EXPECT_EQ(l->locked, 1);
    EXPECT_EQ(Quorb_UnLockSurface(screen_), 1);
    EXPECT_FALSE(si::surface_locked(sc_.display));

    ASSERT_TRUE(si::fail_next(sc_.display, si::Method::Lock, dx::DDERR_SURFACELOST));
    EXPECT_EQ(Quorb_LockSurface(screen_), 0);
    EXPECT_EQ(l->locked, 0);
    // A drawing command whose lock fails draws nothing and leaves no lock.
    ASSERT_TRUE(si::fail_next(sc_.display, si::Method::Lock, dx::DDERR_SURFACELOST));
    Quorb_Box(0, 0, 10, 10, 0xFFFFFF, 2 | 0x400);
    EXPECT_EQ(px(screen_, 1, 1), 0u);
    EXPECT_EQ(l->locked, 0);
    Quorb_Box(0, 0, 10, 10, 0xFFFFFF, 2 | 0x400);  // XOR of white on black
    EXPECT_EQ(px(screen_, 1, 1), 0xFFFFu);
    EXPECT_EQ(l->locked, 0);
    EXPECT_FALSE(si::surface_locked(sc_.display));
}

TEST_F(Current, APreLockedSurfaceStaysLockedAndIsDrawnInPlace) {
    for (int32_t s : {screen_, image(32, 32, 2)}) {
        SCOPED_TRACE(s);
        Quorb_SetCurrentSurface(s);
        ASSERT_EQ(Quorb_LockSurface(s), 1);
        si::reset_calls();
        Quorb_Dot(3, 4, 0xFFFFFF, 0);
        Quorb_Box(10, 10, 12, 12, 0xFFFFFF, 2 | 0x10);
        EXPECT_EQ(si::calls(nullptr, si::Method::Lock), 0);
        EXPECT_EQ(si::calls(nullptr, si::Method::Unlock), 0);
        EXPECT_EQ(Quorb_GetLockBufferPtr(s)->locked, 1);
        EXPECT_EQ(Quorb_UnLockSurface(s), 1);
        EXPECT_EQ(px(s, 3, 4), 0xFFFFu);
        EXPECT_NE(px(s, 10, 10), 0u);
    }
}

TEST_F(Current, UnlockedSurfacesAreLockedForOneCommand) {
    si::reset_calls();
    Quorb_Dot(3, 4, 0xFF0000, 0);
    EXPECT_EQ(si::calls(sc_.display, si::Method::Lock), 1);
    EXPECT_EQ(si::calls(sc_.display, si::Method::Unlock), 1);
    EXPECT_EQ(screen_record()->lock.locked, 0);
    EXPECT_EQ(px(screen_, 3, 4), 0xF800u);
}

TEST_F(Current, BlitFxChoiceNamesASurfaceOrNothing) {
    const int32_t img = image(4, 4, 2);
    EXPECT_EQ(Quorb_SetCurrentBlitFXSurface(img), img);
    EXPECT_EQ(Quorb_SetCurrentBlitFXSurface(VM_TypedAlloc(16, 1, 0)), 0);
    EXPECT_EQ(Quorb_SetCurrentBlitFXSurface(screen_), screen_);
}

// Quorb_Dot2 draws into whatever buffer the library was last given; the
// set-up call hands it the current surface only while that is locked.
TEST_F(Current, FastDotBufferComesFromALockedCurrentSurface) {
    const int32_t a = image(8, 8, 2), b = image(8, 8, 2);
    Quorb_SetCurrentSurface(a);
    Quorb_Dot(0, 0, 0, 0);  // a is now the library's buffer
    Quorb_SetCurrentSurface(b);
    Quorb_FastDot_SetCurrentBuffer();  // b unlocked: nothing changes
    Quorb_Dot2(2, 2, 0xFFFFFF, 0);
    EXPECT_EQ(px(a, 2, 2), 0xFFFFu);
    EXPECT_EQ(px(b, 2, 2), 0u);
    ASSERT_EQ(Quorb_LockSurface(b), 1);
    Quorb_FastDot_SetCurrentBuffer();
    Quorb_Dot2(3, 3, 0xFFFFFF, 0);
    Quorb_FastDot(4, 4, 0xFFFFFF, 1);
    EXPECT_EQ(px(b, 3, 3), 0xFFFFu);
    EXPECT_EQ(px(b, 4, 4), 0xFFFFu);
    EXPECT_EQ(px(a, 3, 3), 0u);
    // Dot2 keeps to the viewport; FastDot trusts its caller.
    Quorb_Dot2(8, 0, 0xFFFFFF, 0);
    EXPECT_EQ(px(b, 0, 1), 0u);
    Quorb_UnLockSurface(b);
}

// The VM clips against the record at once; the library's own clipping
// follows the viewport handed over when the surface was made current.
TEST_F(Current, ViewportChangesReachTheLibraryWhenMadeCurrent) {
    const int32_t img = image(32, 32, 2);
    Quorb_SetCurrentSurface(img);
    Quorb_SurfaceSetViewport(img, 0, 0, 16, 16);
    Quorb_Box(20, 20, 30, 30, 0xFFFFFF, 2 | 0x10);  // rejected by the VM
    EXPECT_EQ(count_not(img, 0), 0);
    Quorb_ShadeBox(8, 8, 24, 24, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 2, 0);
    EXPECT_EQ(px(img, 20, 20), 0xFFFFu);  // library still clips to 32 x 32
    fill(img, 0);
    Quorb_SetCurrentSurface(img);
    Quorb_ShadeBox(8, 8, 24, 24, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 2, 0);
    EXPECT_EQ(px(img, 20, 20), 0u);
    EXPECT_EQ(px(img, 15, 15), 0xFFFFu);
}

}  // namespace
}  // namespace quorb::surfaces::test
