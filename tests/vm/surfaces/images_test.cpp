// Image creation, release, clones, syncs, FX preparation, mask colour,
// render-to and rectangle copies.
#include "fixture.h"

namespace quorb::surfaces::test {
namespace {

using Images = SurfaceTest;

// The record keeps its surfaces as untyped pointers, so these casts are needed before a DirectDraw
// method can be called on them. No reference is taken, so callers have nothing to release.
dx::IDirectDrawSurface7 *video_of(QuorbImageRecord *r) { return static_cast<dx::IDirectDrawSurface7 *>(r->video_surface); }
dx::IDirectDrawSurface7 *texture_of(QuorbImageRecord *r) {
    return static_cast<dx::IDirectDrawSurface7 *>(r->texture_surface);
}

// The third argument of image() is a set of bits for the forms the picture gets: 1 is a video
// surface, 2 an FX buffer and 4 a texture. With 1 | 2 both are made, image_type keeps the sum 3,
// and render_to holds the single form drawn on, here FX.
TEST_F(Images, CreateVideoAndFx) {
    const int32_t img = image(64, 32, 1 | 2);
    ASSERT_GT(img, 0);
    QuorbImageRecord *r = rec(img);
    EXPECT_EQ(VM_BankType(img), 9);
    EXPECT_EQ(VM_BankSize(img), 140);
    EXPECT_EQ(r->marker, 1);
    EXPECT_EQ(r->render_to, 2);
    EXPECT_EQ(r->image_type, 3);
    EXPECT_EQ(r->screen, screen_);
    EXPECT_EQ(r->ddraw, sc_.ddraw);
    EXPECT_EQ(r->lock.format, 1);
    EXPECT_EQ(r->has_fx, 1);
    // The bank holds exactly height times pitch bytes. A 64-pixel row of 16-bit pixels takes 128
    // bytes and is stored in 136, so the bank has 32 * 136 = 4352 bytes.
    EXPECT_EQ(VM_BankSize(r->fx_bank), 32 * r->fx_pitch);
    EXPECT_EQ(r->fx_pixels, VM_BankPtr(r->fx_bank));
    EXPECT_EQ(r->mask_colour, 0);
    EXPECT_EQ(r->viewport.right, 64);
    EXPECT_EQ(r->viewport.bottom, 32);
    EXPECT_EQ(r->has_video, 1);
    EXPECT_EQ(si::surface_caps(video_of(r)) & dx::DDSCAPS_VIDEOMEMORY, dx::DDSCAPS_VIDEOMEMORY);
    // The new video surface was cleared over the viewport with colour 0.
    si::BltCall b{};
    // The clear has to be the last Blt of the creation, since only the latest recorded call is
    // looked at.
    ASSERT_TRUE(si::last_blt(&b));
    EXPECT_EQ(b.dest, video_of(r));
    EXPECT_TRUE(b.flags & dx::DDBLT_COLORFILL);
    EXPECT_EQ(b.fx.fill_color, 0u);
    EXPECT_EQ(b.dest_rect.right, 64);
    EXPECT_EQ(b.dest_rect.bottom, 32);
    // Its colour key was set to the mask colour.
    dx::DDCOLORKEY key{1, 1};
    // The key starts as {1, 1}, so the zero checked next must have been written by this call and
    // cannot be a leftover default.
    ASSERT_EQ(video_of(r)->GetColorKey(dx::DDCKEY_SRCBLT, &key), dx::DD_OK);
    EXPECT_EQ(key.low, 0u);
}

TEST_F(Images, CreationRejectsAndSystemMemory) {
    // 0x100 only says where a surface goes. Without one of the form bits there is nothing to
    // create, so the answer is 0.
    EXPECT_EQ(image(64, 32, 0x100), 0);
    EXPECT_EQ(image(0, 32, 2), 0);
    EXPECT_EQ(Quorb_ImageCreate(VM_TypedAlloc(200, 9, 0), 8, 8, 16, 2), 0);  // not a screen
    EXPECT_EQ(Quorb_ImageCreate(0, 8, 8, 16, 2), 0);
    const int32_t img = image(8, 8, 1 | 0x100);
    ASSERT_GT(img, 0);
    dx::DDSURFACEDESC2 made{};
    si::reset_calls();
    const int32_t again = image(8, 8, 1 | 0x100);
    ASSERT_TRUE(si::last_create_desc(&made));
    // The caps are compared whole: with 0x100 the surface is asked for in system memory and the
    // video memory bit must be gone. The bit does not reach render_to either, which stays 1.
    EXPECT_EQ(made.caps.caps, dx::DDSCAPS_SYSTEMMEMORY);
    EXPECT_EQ(made.flags, dx::DDSD_CAPS | dx::DDSD_HEIGHT | dx::DDSD_WIDTH);
    EXPECT_EQ(rec(again)->render_to, 1);
}

// Of the five formats offered, the first has alpha, the second is luminance and the third has the
// wrong depth, so the fourth is taken. The fifth also has 16 bits and shows that the search stops
// at the first match.
TEST_F(Images, TextureTakesTheFirstPlainFormatAtTheScreenDepth) {
    const dx::DDPIXELFORMAT alpha16{32, dx::DDPF_RGB | dx::DDPF_ALPHAPIXELS, 0, 16, 0x7C00, 0x03E0, 0x1F, 0x8000};
    const dx::DDPIXELFORMAT lum16{32, dx::DDPF_LUMINANCE, 0, 16, 0xFF, 0, 0, 0};
    const dx::DDPIXELFORMAT plain32 = dx::pixel_format_of(4), plain565 = dx::pixel_format_of(1);
    const dx::DDPIXELFORMAT offered[] = {alpha16, lum16, plain32, plain565, dx::pixel_format_of(2)};
    ASSERT_TRUE(si::set_texture_formats(sc_.device, offered, 5));
    si::reset_calls();
    const int32_t img = image(16, 16, 4);
    ASSERT_GT(img, 0);
    EXPECT_EQ(rec(img)->render_to, 4);
    EXPECT_EQ(rec(img)->has_texture, 1);
    EXPECT_EQ(si::surface_format(texture_of(rec(img))), 1);
    dx::DDSURFACEDESC2 made{};
    ASSERT_TRUE(si::last_create_desc(&made));
    EXPECT_EQ(made.flags, 0x111007u);
    EXPECT_EQ(made.caps.caps, 0x5000u);
    EXPECT_EQ(made.pixel_format.green_mask, 0x07E0u);

    // Only alpha formats: no texture, so no image, and nothing left behind.
    ASSERT_TRUE(si::set_texture_formats(sc_.device, &alpha16, 1));
    // The counts are taken just before the call, which asks for all three forms. One form that
    // cannot be made fails the whole image, and whatever was made before it has to be given back.
    const int32_t live = si::live_objects(), banks = VM_UsedBankQuantity();
    EXPECT_EQ(image(16, 16, 1 | 2 | 4), 0);
    EXPECT_EQ(si::live_objects(), live);
    EXPECT_EQ(VM_UsedBankQuantity(), banks);
}

TEST_F(Images, FailedCreationReleasesWhatItMade) {
    const int32_t live = si::live_objects(), banks = VM_UsedBankQuantity();
    // The failure is armed on the DirectDraw object right before each creation, so it hits the
    // first surface that image asks for: the video surface here, the texture in the second case,
    // which has no video form.
    ASSERT_TRUE(si::fail_next(sc_.ddraw, si::Method::CreateSurface, dx::DDERR_OUTOFVIDEOMEMORY));
    EXPECT_EQ(image(16, 16, 1 | 2), 0);
    ASSERT_TRUE(si::fail_next(sc_.ddraw, si::Method::CreateSurface, dx::DDERR_GENERIC));
    EXPECT_EQ(image(16, 16, 2 | 4), 0);  // the texture fails after the FX bank was made
    EXPECT_EQ(si::live_objects(), live);
    EXPECT_EQ(VM_UsedBankQuantity(), banks);
}

TEST_F(Images, DeleteReleasesEverythingAndMovesChoices) {
    const int32_t live = si::live_objects(), banks = VM_UsedBankQuantity();
    const int32_t img = image(16, 16, 1 | 2 | 4);
    ASSERT_GT(img, 0);
    // The handle is read now because the record that holds it is gone after the delete.
    const int32_t fx_bank = rec(img)->fx_bank;
    Quorb_SetCurrentSurface(img);
    Quorb_SetCurrentBlitFXSurface(img);
    ASSERT_EQ(Quorb_LockSurface(img), 1);
    EXPECT_EQ(Quorb_ImageDelete(img), 1);
    forget(img);
    // Deleting the current surface must not leave a dead handle selected, so the choice falls back
    // to the screen.
    EXPECT_EQ(Quorb_GetCurrentSurface(), screen_);
    EXPECT_EQ(Quorb_SetCurrentBlitFXSurface(-5), 0);
    EXPECT_EQ(VM_BankExist(fx_bank), 0);
    EXPECT_EQ(si::live_objects(), live);
    EXPECT_EQ(VM_UsedBankQuantity(), banks);
    // A second delete of the same handle is answered with 0, and so is a screen, which is no
    // image.
    EXPECT_EQ(Quorb_ImageDelete(img), 0);
    EXPECT_EQ(Quorb_ImageDelete(screen_), 0);
}

TEST_F(Images, CloneCopiesPixelsMaskAndRenderTo) {
    const int32_t img = image(8, 4, 1 | 2);
    Quorb_ImageMaskColour(img, 0xF81F);
    // Rendering to the video surface sends set_px there, while the FX byte is written directly.
    // The two forms now differ, so a clone that copied one and derived the other would be caught.
    Quorb_ImageRenderTo(img, 1);
    set_px(img, 3, 2, 0x1234);  // video
    rec(img)->fx_pixels[5] = 0x77;
    const int32_t copy = Quorb_ImageClone(img);
    ASSERT_GT(copy, 0);
    images_.push_back(copy);
    EXPECT_EQ(rec(copy)->mask_colour, 0xF81F);
    EXPECT_EQ(rec(copy)->render_to, 1);
    EXPECT_NE(rec(copy)->fx_bank, rec(img)->fx_bank);
    EXPECT_EQ(rec(copy)->fx_pixels[5], 0x77);
    EXPECT_EQ(px(copy, 3, 2), 0x1234u);
    dx::DDCOLORKEY key{};
    ASSERT_EQ(video_of(rec(copy))->GetColorKey(dx::DDCKEY_SRCBLT, &key), dx::DD_OK);
    EXPECT_EQ(key.low, 0xF81Fu);
    EXPECT_EQ(key.high, 0xF81Fu);
    // Failure is -1 here, but 0 in Quorb_ImageClone_ORIGINAL, so callers cannot share one test for
    // both.
    EXPECT_EQ(Quorb_ImageClone(screen_), -1);
    EXPECT_EQ(Quorb_ImageClone(0), -1);
}

TEST_F(Images, OriginalFormCloneNeverSharesTheSource) {
    const int32_t img = image(8, 4, 1 | 2 | 4);
    ASSERT_GT(img, 0);
    Quorb_ImageMaskColour(img, 0x1F);
    rec(img)->fx_pixels[0] = 0x42;
    ASSERT_EQ(Quorb_LockSurface(img), 1);  // a lock of the source is not copied
    const int32_t copy = Quorb_ImageClone_ORIGINAL(img);
    ASSERT_GT(copy, 0);
    images_.push_back(copy);
    // Both pointers lead into the banks of their images. Once the copy is deleted b must not be
    // used again, while a stays valid for the last checks.
    QuorbImageRecord *a = rec(img), *b = rec(copy);
    EXPECT_EQ(b->lock.locked, 0);
    EXPECT_EQ(b->image_type, a->image_type);
    EXPECT_EQ(b->render_to, a->render_to);
    EXPECT_NE(b->fx_bank, a->fx_bank);
    // The pixel pointer must be set anew for the copy's own bank. Carried over from the source
    // record, it would make both images draw into one buffer.
    EXPECT_NE(b->fx_pixels, a->fx_pixels);
    EXPECT_EQ(b->fx_pixels[0], 0x42);
    EXPECT_EQ(b->has_texture, 1);
    EXPECT_NE(b->texture_surface, a->texture_surface);
    EXPECT_NE(b->video_surface, a->video_surface);
    EXPECT_EQ(b->mask_colour, 0x1F);
    Quorb_UnLockSurface(img);
    // Deleting the copy leaves the source whole.
    EXPECT_EQ(Quorb_ImageDelete(copy), 1);
    forget(copy);
    EXPECT_EQ(VM_BankExist(a->fx_bank), 1);
    EXPECT_TRUE(si::is_live(a->video_surface));
    EXPECT_EQ(Quorb_ImageClone_ORIGINAL(screen_), 0);
}

TEST_F(Images, RenderToNeedsTheRepresentation) {
    const int32_t img = image(8, 8, 1 | 2);
    // Quorb_ImageRenderTo returns 0 for a change that works as well, so only
    // Quorb_ImageGetRenderTo shows whether the request was taken.
    EXPECT_EQ(Quorb_ImageRenderTo(img, 4), 0);
    EXPECT_EQ(Quorb_ImageGetRenderTo(img), 2);
    // The image has both forms 1 and 2, yet their sum is refused: render_to names exactly one
    // form.
    EXPECT_EQ(Quorb_ImageRenderTo(img, 3), 0);
    EXPECT_EQ(Quorb_ImageGetRenderTo(img), 2);
    ASSERT_EQ(Quorb_LockSurface(img), 1);
    Quorb_ImageRenderTo(img, 1);
    EXPECT_EQ(Quorb_ImageGetRenderTo(img), 1);
    // The lock was taken on the FX buffer. Switching to the video surface has to end it, or the
    // lock record would go on describing the form that is no longer drawn on.
    EXPECT_EQ(rec(img)->lock.locked, 0);
    EXPECT_EQ(Quorb_ImageGetType(img), 3);
    EXPECT_EQ(Quorb_ImageGetType(screen_), 0);
    EXPECT_EQ(Quorb_ImageGetMaskColour(screen_), 0);
    EXPECT_EQ(Quorb_ImageMaskColour(screen_, 5), 0);
    EXPECT_EQ(Quorb_CacheTexturesChanges(7), 7);
    EXPECT_EQ(Quorb_CacheTexturesChanges(0), 0);
}

// The base SetUp runs first. A skip raised in SetUp keeps the test body from running but not
// TearDown, so what the base made is still cleaned up.
class NeedsBlit : public SurfaceTest {
protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        if (!library_has("_Olvane_Blit@32")) GTEST_SKIP() << "the graphics library has no Olvane_Blit yet";
    }
};

TEST_F(NeedsBlit, SyncAndPrepareFxCopyVideoAndTexturePixels) {
    for (int32_t kind : {1, 4}) {
        SCOPED_TRACE(kind);
        const int32_t img = image(8, 8, kind | 2);
        // fill writes to the form that render_to names, so it must be the DirectDraw one before
        // the pixels are synced into the FX buffer.
        Quorb_ImageRenderTo(img, kind);
        fill(img, 0xF800);
        Quorb_SetCurrentSurface(img);
        EXPECT_EQ(Quorb_ImageSync(img, kind, 2), 0);
        // The last pixel of the last row is read, which also proves the row length: 8 pixels take
        // 16 bytes in rows of 24, so row 7 starts at byte 168 and its last pixel at 182.
        EXPECT_EQ(load_pixel(rec(img)->fx_pixels + 7 * rec(img)->fx_pitch, 7, 1), 0xF800u);

        // A picture without FX: prepared from its DirectDraw surface.
        const int32_t only = image(8, 8, kind);
        fill(only, 0x07E0);
        // Counted after the image exists, so the one object fewer below is its DirectDraw surface.
        // Preparing converts the picture: the pixels move to an FX buffer, the surface is released
        // and type 2 is all that remains.
        const int32_t live = si::live_objects();
        Quorb_SetCurrentSurface(only);
        EXPECT_EQ(Quorb_ImagePrepareFX(only), 1);
        EXPECT_EQ(Quorb_GetCurrentSurface(), screen_);
        EXPECT_EQ(rec(only)->image_type, 2);
        EXPECT_EQ(rec(only)->render_to, 2);
        EXPECT_EQ(rec(only)->has_video + rec(only)->has_texture, 0);
        EXPECT_EQ(si::live_objects(), live - 1);
        EXPECT_EQ(px(only, 5, 6), 0x07E0u);
    }
}

TEST_F(Images, SyncRefusesWithoutBothRepresentations) {
    const int32_t img = image(8, 8, 2);
    EXPECT_EQ(Quorb_ImageSync(img, 1, 2), 0);
    const int32_t video = image(8, 8, 1);
    si::reset_calls();
    // A sync that works returns 0 too, so the refusal is proved by the absence of Lock calls on
    // any surface.
    EXPECT_EQ(Quorb_ImageSync(video, 1, 2), 0);
    EXPECT_EQ(si::calls(nullptr, si::Method::Lock), 0);
}

// Rectangle copies on both paths.
struct CopyPath {
    // The types are form bits as given to image(), and directdraw says whether the copy should be
    // one Blt. Of the pairs tested only video to video is; the three with an FX side go through
    // the graphics library.
    int32_t source_type, dest_type;
    bool directdraw;
};

class CopyRect : public SurfaceTest, public testing::WithParamInterface<CopyPath> {};

TEST_P(CopyRect, OrdersClipsAndCopies) {
    const CopyPath p = GetParam();
    if (!p.directdraw && !library_has("_Olvane_Blit@32")) GTEST_SKIP() << "the graphics library has no Olvane_Blit yet";
    const int32_t src = image(64, 64, p.source_type), dst = image(64, 64, p.dest_type);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) set_px(src, x, y, static_cast<uint32_t>(x + 64 * y) & 0xFFFF);
    Quorb_SetCurrentSurface(dst);
    si::reset_calls();
    // The corners come in reversed and are sorted to (10, 20)-(30, 40), right and bottom
    // exclusive. Destination -1 means the current surface. The 20 by 20 block lands on 5 to 24 in
    // both directions, which gives 400 pixels, none of them 0.
    Quorb_SurfaceCopyRect(src, 30, 40, 10, 20, -1, 5, 5, 0);
    EXPECT_EQ(si::calls(nullptr, si::Method::Blt), p.directdraw ? 1 : 0);
    EXPECT_EQ(px(dst, 5, 5), static_cast<uint32_t>(10 + 64 * 20));
    EXPECT_EQ(px(dst, 24, 24), static_cast<uint32_t>(29 + 64 * 39));
    EXPECT_EQ(px(dst, 25, 24), 0u);
    EXPECT_EQ(px(dst, 24, 25), 0u);
    EXPECT_EQ(count_not(dst, 0), 400);

    // Ten pixels left of the viewport: the copy starts ten columns further in.
    fill(dst, 0);
    Quorb_SurfaceSetViewport(dst, 20, 0, 64, 64);
    // Source columns 0 to 15 would land on 10 to 25. The viewport starts at 20, so columns 10 to
    // 15 remain, six wide and four rows high.
    Quorb_SurfaceCopyRect(src, 0, 0, 16, 4, dst, 10, 0, 0);
    EXPECT_EQ(px(dst, 20, 0), 10u);
    EXPECT_EQ(px(dst, 25, 3), static_cast<uint32_t>(15 + 64 * 3));
    EXPECT_EQ(px(dst, 19, 0), 0u);
    EXPECT_EQ(count_not(dst, 0), 6 * 4);

    // Past the source's right edge the copy is cut, not stretched.
    fill(dst, 0);
    Quorb_SurfaceCopyRect(src, 60, 0, 70, 1, dst, 30, 0, 0);
    EXPECT_EQ(px(dst, 33, 0), 63u);
    EXPECT_EQ(count_not(dst, 0), 4);

    // Corners and positions at the ends of the integer range: sizes and
    // shifts past 2^31 crop as any other.
    fill(dst, 0);
    Quorb_SurfaceSetViewport(dst, 0, 0, 64, 64);
    Quorb_SurfaceCopyRect(src, 0, 0, INT32_MAX, INT32_MAX, dst, 1, 0, 0);
    EXPECT_EQ(px(dst, 1, 1), 64u);
    EXPECT_EQ(px(dst, 63, 63), static_cast<uint32_t>(62 + 64 * 63));
    EXPECT_EQ(px(dst, 0, 1), 0u);
    fill(dst, 0);
    // The width is 2^31 + 10, too large for 32 bits. The shift is still 5, so source columns 0 to
    // 9 land on 5 to 14 in two rows. Of those 20 pixels 19 are counted, because source pixel (0,
    // 0) has the value 0.
    Quorb_SurfaceCopyRect(src, INT32_MIN, 0, 10, 2, dst, INT32_MIN + 5, 0, 0);
    EXPECT_EQ(px(dst, 8, 1), 67u);
    EXPECT_EQ(px(dst, 14, 1), 73u);
    EXPECT_EQ(count_not(dst, 0), 19);
    EXPECT_EQ(Quorb_GetCurrentSurface(), dst);
}

INSTANTIATE_TEST_SUITE_P(Paths, CopyRect,
                         testing::Values(CopyPath{1, 1, true}, CopyPath{2, 2, false}, CopyPath{1, 2, false},
                                         CopyPath{2, 1, false}));

TEST_F(NeedsBlit, CopyRectLocksOnItsPaths) {
    const int32_t fx = image(16, 16, 2), video = image(16, 16, 1), other = image(16, 16, 1);
    fill(fx, 0x1111);
    fill(video, 0x2222);
    // FX path: a surface locked before stays locked and gets the pixels.
    ASSERT_EQ(Quorb_LockSurface(other), 1);
    Quorb_SurfaceCopyRect(fx, 0, 0, 4, 4, other, 0, 0, 0);
    EXPECT_EQ(rec(other)->lock.locked, 1);
    EXPECT_EQ(px(other, 3, 3), 0x1111u);
    // DirectDraw path: DirectDraw refuses a locked destination.
    Quorb_SurfaceCopyRect(video, 0, 0, 4, 4, other, 0, 0, 0);
    // The source holds 0x2222, so the old 0x1111 shows that the refused Blt changed nothing.
    EXPECT_EQ(px(other, 3, 3), 0x1111u);
    Quorb_UnLockSurface(other);
    Quorb_SurfaceCopyRect(video, 0, 0, 4, 4, other, 0, 0, 1);
    si::BltCall b{};
    ASSERT_TRUE(si::last_blt(&b));
    EXPECT_EQ(b.flags, dx::DDBLT_ASYNC | dx::DDBLT_KEYSRC);
    // Rejected: wholly right of the viewport.
    si::reset_calls();
    // The viewport ends at 16, so a copy placed at 17 has no visible column. The next call names a
    // bank that is no surface, and neither may reach Blt.
    Quorb_SurfaceCopyRect(video, 0, 0, 4, 4, other, 17, 0, 0);
    Quorb_SurfaceCopyRect(video, 0, 0, 4, 4, VM_TypedAlloc(8, 1, 0), 0, 0, 0);
    EXPECT_EQ(si::calls(nullptr, si::Method::Blt), 0);
}

}  // namespace
}  // namespace quorb::surfaces::test
