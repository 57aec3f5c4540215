// Screen and image records: which banks are surfaces, field exports, the FX
// row length and viewports.
#include "fixture.h"

namespace quorb::surfaces::test {
namespace {

using Records = SurfaceTest;

// A handle counts as a surface only if its bank is live, has the type of a screen (8) or an image
// (9) and is large enough for that record. Each bad handle below breaks one of these conditions.
TEST_F(Records, WhichBanksAreSurfaces) {
    const int32_t img = image(8, 8, 2);
    const int32_t text = VM_TypedAlloc(200, 1, 0);
    // Size and type are those of a real image record, so being freed is the only thing wrong with
    // this bank.
    const int32_t freed = VM_TypedAlloc(140, 9, 0);
    VM_Free(freed);
    // A bank of an image's type too small for an image record is none.
    const int32_t small = VM_TypedAlloc(40, 9, 0);
    const int32_t small_screen = VM_TypedAlloc(60, 8, 0);
    EXPECT_EQ(Quorb_ValidSurface(screen_), 1);
    EXPECT_EQ(Quorb_ValidSurface(img), 1);
    // The accessors must answer a bad handle with null or 0 instead of reading the bank as a
    // record.
    for (int32_t h : {0, -1, text, freed, small, small_screen, 100000}) {
        EXPECT_EQ(Quorb_ValidSurface(h), 0) << h;
        EXPECT_EQ(Quorb_GetLockBufferPtr(h), nullptr) << h;
        EXPECT_EQ(Quorb_GetViewportPtr(h), nullptr) << h;
        EXPECT_EQ(Quorb_SurfaceWidth(h), 0) << h;
        EXPECT_EQ(Quorb_SurfacePTR(h), 0) << h;
        EXPECT_EQ(Quorb_SurfaceSetViewport(h, 0, 0, 1, 1), nullptr) << h;
    }
}

// The offsets are fixed byte positions, so moving a field in either record fails here. Screens and
// images order their fields differently: the lock is at 32 in one and 24 in the other. The image's
// viewport comes last, from 124 to the record's end at 140.
TEST_F(Records, FieldAddressesFollowTheLayout) {
    const int32_t img = image(20, 10, 3);
    auto *s = static_cast<uint8_t *>(VM_BankPtr(screen_));
    auto *i = static_cast<uint8_t *>(VM_BankPtr(img));
    EXPECT_EQ(reinterpret_cast<uint8_t *>(Quorb_GetLockBufferPtr(screen_)), s + 32);
    EXPECT_EQ(reinterpret_cast<uint8_t *>(Quorb_GetLockBufferPtr(img)), i + 24);
    EXPECT_EQ(reinterpret_cast<uint8_t *>(Quorb_GetViewportPtr(screen_)), s + 16);
    EXPECT_EQ(reinterpret_cast<uint8_t *>(Quorb_GetViewportPtr(img)), i + 124);
    EXPECT_EQ(Quorb_SurfaceGetViewportPtr(img), Quorb_GetViewportPtr(img));
    EXPECT_EQ(reinterpret_cast<uint8_t *>(Quorb_GetImageTypePtr(screen_)), s + 64);
    EXPECT_EQ(reinterpret_cast<uint8_t *>(Quorb_GetImageTypePtr(img)), i + 56);
    EXPECT_EQ(reinterpret_cast<uint8_t *>(Quorb_GetSurfaceSizePtr(img)), i + 4);
    EXPECT_EQ(reinterpret_cast<uint8_t *>(Quorb_GetFXImagePtr(img)), i + 76);
    EXPECT_EQ(Quorb_GetFXImagePtr(screen_), nullptr);
    EXPECT_EQ(Quorb_SurfaceWidth(img), 20);
    EXPECT_EQ(Quorb_SurfaceHeight(img), 10);
    EXPECT_EQ(Quorb_SurfaceDepth(img), 16);
    EXPECT_EQ(Quorb_SurfaceWidth(screen_), 640);
    EXPECT_EQ(Quorb_SurfaceDepth(screen_), 16);
    EXPECT_EQ(Quorb_GetGfxSurface(screen_), sc_.display);

    // Render-to 2 has no DirectDraw surface even though the image holds one.
    EXPECT_EQ(Quorb_GetGfxSurface(img), nullptr);
    // The field is written directly, without Quorb_ImageRenderTo, so that nothing but its value
    // can change the answer. It is set back afterwards.
    rec(img)->render_to = 1;
    EXPECT_EQ(Quorb_GetGfxSurface(img), rec(img)->video_surface);
    rec(img)->render_to = 2;
    // Without an FX buffer the FX record is still handed out, its first word 0.
    const int32_t video = image(4, 4, 1);
    ASSERT_NE(Quorb_GetFXImagePtr(video), nullptr);
    EXPECT_EQ(Quorb_GetFXImagePtr(video)[0], 0);
}

TEST_F(Records, FormatOnlyWhileLockedAndTemporaryLocks) {
    const int32_t fx = image(8, 8, 2), video = image(8, 8, 1);
    for (int32_t s : {fx, video, screen_}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(Quorb_SurfaceFormat(s), 0);
        si::reset_calls();
        // On an unlocked surface the address is found through a short lock that is released before
        // the call returns, so the lock record must read unlocked afterwards and the format 0
        // again.
        const int32_t ptr = Quorb_SurfacePTR(s);
        int32_t pitch = 0;
        EXPECT_EQ(ptr, static_cast<int32_t>(reinterpret_cast<intptr_t>(bits(s, &pitch))));
        EXPECT_EQ(Quorb_SurfacePitch(s), pitch);
        EXPECT_EQ(Quorb_GetLockBufferPtr(s)->locked, 0);
        EXPECT_EQ(Quorb_SurfaceFormat(s), 0);
        ASSERT_EQ(Quorb_LockSurface(s), 1);
        EXPECT_EQ(Quorb_SurfaceFormat(s), 1);
        // Reading from a locked surface takes no second lock and keeps it.
        EXPECT_EQ(Quorb_SurfacePTR(s), ptr);
        EXPECT_EQ(Quorb_GetLockBufferPtr(s)->locked, 1);
        EXPECT_EQ(Quorb_UnLockSurface(s), 1);
    }
    // A DirectDraw surface that cannot be locked gives 0.
    ASSERT_TRUE(si::fail_next(sc_.display, si::Method::Lock, dx::DDERR_SURFACELOST));
    // A failed temporary lock must not be recorded as held, or a later unlock would act on a lock
    // that never existed.
    EXPECT_EQ(Quorb_SurfacePTR(screen_), 0);
    EXPECT_EQ(screen_record()->lock.locked, 0);
}

struct ViewportCase {
    int32_t x1, y1, x2, y2;
    QuorbViewport want;
};

// Each pair of corners is sorted and held within the 320 by 200 image. In the first case x 50 and
// -10 become 0 to 50, and y 40 and 500 become 40 to 200.
TEST_F(Records, SetViewportOrdersAndClampsCorners) {
    const int32_t img = image(320, 200, 2);
    const ViewportCase cases[] = {
        {50, 40, -10, 500, {0, 40, 50, 200}},
        {400, 10, 500, 20, {320, 10, 320, 20}},  // empty, never outside
        {10, 20, 30, 40, {10, 20, 30, 40}},
        {-5, -5, -1, -1, {0, 0, 0, 0}},
        {330, 250, 0, 0, {0, 0, 320, 200}},
    };
    for (const ViewportCase &c : cases) {
        QuorbViewport *v = Quorb_SurfaceSetViewport(img, c.x1, c.y1, c.x2, c.y2);
        // The returned pointer is the viewport inside the record, so the checks below read what
        // was stored and not a copy.
        ASSERT_EQ(v, Quorb_GetViewportPtr(img));
        EXPECT_EQ(v->left, c.want.left);
        EXPECT_EQ(v->top, c.want.top);
        EXPECT_EQ(v->right, c.want.right);
        EXPECT_EQ(v->bottom, c.want.bottom);
    }
}

struct PitchCase {
    int32_t format, width, pitch;
};

// The row's bytes go up to the next multiple of 8, and a row already on a multiple gets 8 more. In
// format 4 one pixel takes 4 bytes and gives 8, while two take 8 and give 16.
TEST_F(Records, FxRowsAreOneToEightBytesLonger) {
    const PitchCase cases[] = {{4, 1, 8}, {4, 2, 16}, {1, 4, 16}, {1, 320, 648}, {3, 3, 16}, {2, 5, 16}, {4, 16, 72}};
    for (const PitchCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " width " << c.width);
        // An image takes its pixel format from its screen, so every case needs a screen opened in
        // the format under test.
        open_screen(c.format, 64, 64);
        const int32_t img = image(c.width, 3, 2);
        ASSERT_GT(img, 0);
        EXPECT_EQ(rec(img)->fx_pitch, c.pitch);
        EXPECT_EQ(rec(img)->fx_format, c.format);
        EXPECT_EQ(VM_BankSize(rec(img)->fx_bank), 3 * c.pitch);
    }
}

}  // namespace
}  // namespace quorb::surfaces::test
