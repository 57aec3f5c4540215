// Image blits through the graphics library: FX images on any surface and
// any image on an FX surface, and the effect blit.
#include "fixture.h"

namespace quorb::surfaces::test {
namespace {

class SoftwareBlits : public SurfaceTest {
protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        sprite_ = image(32, 32, 2);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) set_px(sprite_, x, y, static_cast<uint32_t>(x + 1));
        set_px(sprite_, 0, 0, 0xF81F);
        // The library takes a same-format 16-bit mask as 0x00RRGGBB.
        Quorb_ImageMaskColour(sprite_, 0xFF00FF);
        si::reset_calls();
    }
    int32_t sprite_ = 0;
};

TEST_F(SoftwareBlits, FxImageOnTheScreen) {
    ASSERT_EQ(Quorb_ImageBlt(sprite_, 100, 50, 0), 1);
    EXPECT_EQ(si::calls(nullptr, si::Method::Blt) + si::calls(nullptr, si::Method::BltFast), 0);
    EXPECT_EQ(si::calls(sc_.display, si::Method::Lock), 1);
    EXPECT_EQ(si::calls(sc_.display, si::Method::Unlock), 1);
    EXPECT_EQ(px(screen_, 100, 50), 0xF81Fu);
    EXPECT_EQ(px(screen_, 131, 81), 32u);
    EXPECT_EQ(count_not(screen_, 0), 32 * 32);
    fill(screen_, 0);
    // Keyed, and clipped by the library at the viewport's left edge.
    Quorb_SurfaceSetViewport(screen_, 10, 0, 640, 480);
    Quorb_SetCurrentSurface(screen_);
    ASSERT_EQ(Quorb_ImageBlt(sprite_, 0, 0, 1), 1);
    EXPECT_EQ(px(screen_, 10, 0), 11u);
    EXPECT_EQ(px(screen_, 9, 1), 0u);
    EXPECT_EQ(count_not(screen_, 0), 22 * 32);
    // A screen locked by the program is drawn in place and stays locked.
    ASSERT_EQ(Quorb_LockSurface(screen_), 1);
    fill(screen_, 0);
    ASSERT_EQ(Quorb_ImageBlt(sprite_, 200, 0, 1), 1);
    EXPECT_EQ(screen_record()->lock.locked, 1);
    EXPECT_EQ(px(screen_, 201, 0), 2u);
    Quorb_UnLockSurface(screen_);
}

TEST_F(SoftwareBlits, OnAnFxSurface) {
    const int32_t target = image(64, 64, 2), video = image(16, 16, 1), both = image(16, 16, 1 | 2);
    Quorb_SetCurrentSurface(target);
    ASSERT_EQ(Quorb_ImageBlt(sprite_, 40, 40, 1), 1);
    EXPECT_EQ(px(target, 40, 40), 0u);
    EXPECT_EQ(px(target, 41, 40), 2u);
    EXPECT_EQ(px(target, 63, 63), 24u);
    // A picture drawn through DirectDraw lends its FX buffer, if it has one.
    ASSERT_EQ(Quorb_ImageRenderTo(both, 1), 0);
    set_px(both, 0, 0, 0x1111);  // the video surface
    rec(both)->fx_pixels[0] = 0x22;
    ASSERT_EQ(Quorb_ImageBlt(both, 0, 0, 0), 1);
    EXPECT_EQ(px(target, 0, 0), 0x22u);
    EXPECT_EQ(Quorb_ImageBlt(video, 20, 0, 0), 1);
    EXPECT_EQ(px(target, 20, 0), 0u);
    EXPECT_EQ(rec(target)->lock.locked, 0);
    // A texture is never a destination of image blits.
    const int32_t tex = image(16, 16, 4);
    Quorb_SetCurrentSurface(tex);
    EXPECT_EQ(Quorb_ImageBlt(sprite_, 0, 0, 0), 1);
    EXPECT_EQ(count_not(tex, 0), 0);
}

TEST_F(SoftwareBlits, RectOnEitherPath) {
    const int32_t video = image(32, 32, 1);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) set_px(video, x, y, static_cast<uint32_t>(x + 1));
    for (int32_t img : {sprite_, video}) {
        SCOPED_TRACE(img);
        fill(screen_, 0);
        Quorb_SurfaceSetViewport(screen_, 20, 0, 640, 480);
        Quorb_SetCurrentSurface(screen_);
        const int32_t s[4] = {8, 0, 16, 8};
        ASSERT_EQ(Quorb_ImageBltRect(img, s, 16, 0, 0), 1);
        EXPECT_EQ(px(screen_, 20, 0), 13u);
        EXPECT_EQ(px(screen_, 23, 0), 16u);
        EXPECT_EQ(px(screen_, 24, 0), 0u);
        EXPECT_EQ(px(screen_, 19, 0), 0u);
        EXPECT_EQ(count_not(screen_, 0), 4 * 8);
    }
}

TEST_F(SoftwareBlits, EffectBlitWithABlendSurface) {
    const int32_t src = image(8, 8, 2), blend = image(8, 8, 2);
    fill(src, 0x0010);
    fill(blend, 0x0008);
    Quorb_SetCurrentBlitFXSurface(blend);
    // Mode 64 with the blend buffer: source + blend, per channel.
    ASSERT_EQ(Quorb_ImageBltFX(src, 10, 10, 0, 0, 64, 0, 1, 0), 1);
    EXPECT_EQ(px(screen_, 10, 10), 0x18u);
    EXPECT_EQ(px(screen_, 17, 17), 0x18u);
    EXPECT_EQ(count_not(screen_, 0), 64);
    EXPECT_EQ(rec(blend)->lock.locked, 0);
    // Mode 0 is the plain blit, keyed by the fourth argument.
    set_px(src, 0, 0, 0xF81F);
    Quorb_ImageMaskColour(src, 0xFF00FF);
    ASSERT_EQ(Quorb_ImageBltFX(src, 100, 10, 1, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(px(screen_, 100, 10), 0u);
    EXPECT_EQ(px(screen_, 101, 10), 0x10u);
    // A DirectDraw picture takes part only while the program holds it locked.
    const int32_t video = image(8, 8, 1);
    fill(video, 0x0004);
    ASSERT_EQ(Quorb_ImageBltFX(video, 200, 10, 0, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(px(screen_, 200, 10), 0u);
    ASSERT_EQ(Quorb_LockSurface(video), 1);
    ASSERT_EQ(Quorb_ImageBltFX(video, 200, 10, 0, 0, 0, 0, 0, 0), 1);
    Quorb_UnLockSurface(video);
    EXPECT_EQ(px(screen_, 200, 10), 4u);
}

// The blend variant reads the BlitFX surface at the source's coordinates, in
// the source's format: without one that covers the image in that format it
// draws nothing (it once read whatever buffer the library had been given).
TEST_F(SoftwareBlits, EffectBlitWithoutAFittingBlendSurfaceDrawsNothing) {
    const int32_t src = image(8, 8, 2), narrow = image(7, 8, 2), short_one = image(8, 7, 2), wide = image(9, 9, 2);
    fill(src, 0x0010);
    for (int32_t b : {narrow, short_one, wide}) fill(b, 0x0008);
    struct Case {
        int32_t blend;  // the BlitFX surface, 0 for none
        bool drawn;
    };
    const Case cases[] = {{0, false}, {narrow, false}, {short_one, false}, {wide, true}};
    for (const Case &c : cases) {
        fill(screen_, 0);
        Quorb_SetCurrentBlitFXSurface(c.blend);
        ASSERT_EQ(Quorb_ImageBltFX(src, 10, 10, 0, 0, 64, 0, 1, 0), 1) << c.blend;
        EXPECT_EQ(count_not(screen_, 0), c.drawn ? 64 : 0) << c.blend;
        if (c.drawn) {
            EXPECT_EQ(px(screen_, 17, 17), 0x18u);
        }
        // The colour variant needs no blend surface.
        ASSERT_EQ(Quorb_ImageBltFX(src, 100, 10, 0, 0, 64, 0, 0, 0), 1);
        EXPECT_EQ(px(screen_, 100, 10), 0x10u) << c.blend;
        EXPECT_EQ(px(screen_, 107, 17), 0x10u) << c.blend;
    }
    // A blend surface that covers the image, in another pixel format.
    si::Screen other{};
    ASSERT_TRUE(si::open_screen(4, 64, 64, &other));
    const int32_t other_screen = VM_TypedAlloc(sizeof(QuorbScreenRecord), 8, 0);
    ASSERT_TRUE(si::fill_screen_record(VM_BankPtr(other_screen), other));
    const int32_t blend32 = Quorb_ImageCreate(other_screen, 16, 16, 32, 2);
    ASSERT_GT(blend32, 0);
    fill(blend32, 0x000008);
    Quorb_SetCurrentBlitFXSurface(blend32);
    fill(screen_, 0);
    ASSERT_EQ(Quorb_ImageBltFX(src, 10, 10, 0, 0, 64, 0, 1, 0), 1);
    EXPECT_EQ(count_not(screen_, 0), 0);
    Quorb_SetCurrentBlitFXSurface(0);
    Quorb_ImageDelete(blend32);
    si::close_screen(&other);
}

TEST_F(SoftwareBlits, CirclesAndEllipsesAreRejectedOrDrawn) {
    open_screen(4, 200, 200);
    Quorb_Circle(100, 100, 10, 0xFFFFFF, 2);
    EXPECT_EQ(px(screen_, 100, 100), 0xFFFFFFu);
    EXPECT_EQ(px(screen_, 100, 89), 0u);
    Quorb_Ellipse(50, 50, 20, 5, 0x00FF00, 2);
    EXPECT_EQ(px(screen_, 35, 50), 0x00FF00u);
    EXPECT_EQ(px(screen_, 50, 58), 0u);
    fill(screen_, 0);
    si::reset_calls();
    Quorb_Circle(-20, 100, 10, 0xFFFFFF, 2);
    Quorb_Ellipse(100, 220, 5, 19, 0xFFFFFF, 2);
    EXPECT_EQ(si::calls(nullptr, si::Method::Lock), 0);
    Quorb_Ellipse(100, 215, 5, 20, 0xFFFFFF, 2);  // reaches the bottom row
    EXPECT_EQ(si::calls(nullptr, si::Method::Lock), 1);
}

}  // namespace
}  // namespace quorb::surfaces::test
