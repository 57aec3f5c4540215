// Rescaling images (every representation rebuilt at the new size) and
// scrolling them cyclically.
#include <gtest/gtest.h>

#include <random>

#include "vm/surfaces/fixture.h"

namespace quorb::surfaces::test {
namespace {

constexpr int32_t kFx = 2, kVideo = 1, kTexture = 4, kSysVideo = 0x101;

class ScaleScrollTest : public SurfaceTest {
protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        open_screen(4, 640, 480);
    }
    int32_t filled(int32_t type, int32_t w, int32_t h, uint32_t seed) {
        const int32_t s = image(w, h, type);
        EXPECT_GT(s, 0);
        std::mt19937 rng(seed);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) set_px(s, x, y, rng() & 0xFFFFFF);
        return s;
    }
    // Goes by the surface's current size, so after a scale it returns a list of a different
    // length.
    std::vector<uint32_t> pixels(int32_t s) {
        std::vector<uint32_t> out;
        for (int32_t y = 0; y < Quorb_SurfaceHeight(s); ++y)
            for (int32_t x = 0; x < Quorb_SurfaceWidth(s); ++x) out.push_back(px(s, x, y));
        return out;
    }
};

// With absolute set, fx and fy are the new size in pixels; otherwise they multiply the old one. w
// and h are the size expected.
struct SizeCase {
    float fx, fy;
    int32_t absolute, w, h;  // from 100 x 60
};

TEST_F(ScaleScrollTest, NewSizeFromFactorsOrAbsolute) {
    // The absolute width of 5000 is cut to 4000, and fractions are dropped: 800.9 gives 800 and 60
    // * 0.02 = 1.2 gives 1. The factor 0.7f lies just below 0.7, so 100 * 0.7f is 70 when rounded
    // to float, while a double product would stay under 70 and truncate to 69.
    const SizeCase cases[] = {{2.0f, 0.5f, 0, 200, 30}, {5000, 10, 1, 4000, 10}, {0.7f, 1.0f, 0, 70, 60},
                              {1, 1, 1, 1, 1},          {800.9f, 600, 1, 800, 600}, {3.0f, 0.02f, 0, 300, 1}};
    for (int32_t type : {kFx, kVideo, kFx | kVideo, kTexture})
        for (const SizeCase &c : cases) {
            const int32_t s = image(100, 60, type);
            ASSERT_GT(s, 0);
            // A small viewport is set first to show that scaling opens it to the whole new image.
            Quorb_SurfaceSetViewport(s, 10, 10, 20, 20);
            Quorb_ImageMaskColour(s, 0x123456);
            // The mask colour has been set by now, so a SetColorKey counted below can only come
            // from the scaling.
            si::reset_calls();
            ASSERT_EQ(Quorb_ImageScale(s, c.fx, c.fy, c.absolute), 1) << c.w << "x" << c.h;
            EXPECT_EQ(Quorb_SurfaceWidth(s), c.w);
            EXPECT_EQ(Quorb_SurfaceHeight(s), c.h);
            const QuorbViewport *v = Quorb_GetViewportPtr(s);
            EXPECT_EQ((std::vector<int32_t>{v->left, v->top, v->right, v->bottom}),
                      (std::vector<int32_t>{0, 0, c.w, c.h}));
            const QuorbImageRecord *r = rec(s);
            if (type & kFx) {
                EXPECT_EQ(r->has_fx, 1);
                const int32_t n = c.w * 4;
                // The pitch is the next multiple of 8 strictly above the row's bytes. A width of
                // 70 has 280 bytes and gets 288, so even a row that is already a multiple of 8
                // gains 8 bytes.
                EXPECT_EQ(r->fx_pitch, n - n % 8 + 8);
                // The bank holds at least 100 rows more than the picture is high.
                EXPECT_GE(VM_BankSize(r->fx_bank), (c.h + 100) * r->fx_pitch);
                // The record keeps a direct pointer to the pixels beside the bank handle, and both
                // have to move to the new bank together.
                EXPECT_EQ(r->fx_pixels, VM_BankPtr(r->fx_bank));
            }
            if (type & (kVideo | kTexture)) {
                // One new surface, the old one released; the colour key applied again.
                EXPECT_EQ(si::calls(nullptr, si::Method::CreateSurface), 1);
                EXPECT_EQ(si::calls(nullptr, si::Method::SetColorKey), 1);
                void *surface = type & kVideo ? r->video_surface : r->texture_surface;
                ASSERT_TRUE(si::is_live(surface));
                int32_t pitch = 0;
                EXPECT_NE(si::surface_bits(static_cast<dx::IDirectDrawSurface7 *>(surface), &pitch), nullptr);
                EXPECT_GE(pitch, c.w * 4);
            }
            EXPECT_EQ(r->mask_colour, 0x123456);
            Quorb_ImageDelete(s);
            forget(s);
        }
}

TEST_F(ScaleScrollTest, SizesBelowOnePixelChangeNothing) {
    const int32_t s = filled(kFx | kVideo, 100, 60, 1);
    const QuorbImageRecord before = *rec(s);
    // In turn: 100 * 0.009 = 0.9 pixels wide, an absolute height of 0.9, and a negative width.
    // Each is less than one pixel, and one bad side is enough to refuse both.
    for (const SizeCase &c : {SizeCase{0.009f, 1, 0, 0, 0}, SizeCase{1, 0.9f, 1, 0, 0}, SizeCase{-2, 2, 0, 0, 0}})
        EXPECT_EQ(Quorb_ImageScale(s, c.fx, c.fy, c.absolute), 0);
    EXPECT_EQ(std::memcmp(rec(s), &before, sizeof before), 0);
}

TEST_F(ScaleScrollTest, AFailedNewSurfaceLeavesTheImageAsItWas) {
    for (si::Method fail : {si::Method::CreateSurface}) {
        // The image has both an FX buffer and a video surface, so a failure on the surface must
        // not leave the buffer already replaced.
        const int32_t s = filled(kFx | kVideo, 40, 30, 2);
        const QuorbImageRecord before = *rec(s);
        const std::vector<uint32_t> old = pixels(s);
        si::fail_next(nullptr, fail, dx::DDERR_OUTOFMEMORY);
        EXPECT_EQ(Quorb_ImageScale(s, 2, 2, 0), 0);
        EXPECT_EQ(std::memcmp(rec(s), &before, sizeof before), 0);
        // The old surface may be released only once the new one exists.
        EXPECT_TRUE(si::is_live(rec(s)->video_surface));
        EXPECT_EQ(pixels(s), old);
    }
}

// The FX buffer is redrawn through a textured quad, whose texel positions
// are signed 16.16: a side of up to 32768 pixels scales, a longer one is
// refused with the image as it was (it once read far outside the buffer).
TEST_F(ScaleScrollTest, FxPicturesLongerThanTheQuadsTexelRangeAreNotScaled) {
    // Both directions are tried, since width and height are limited separately. The last row or
    // column here has index 32767.
    for (auto [w, h] : {std::pair{2, 32768}, std::pair{32768, 2}}) {
        const int32_t s = image(w, h, kFx);
        ASSERT_GT(s, 0);
        set_px(s, 0, 0, 0x112233);
        set_px(s, w - 1, h - 1, 0x445566);
        // The target is absolute because a factor would run into the size limit.
        ASSERT_EQ(Quorb_ImageScale(s, 2, 2, 1), 1) << w << "x" << h;
        EXPECT_EQ(px(s, 0, 0), 0x112233u);
        EXPECT_EQ(Quorb_SurfaceWidth(s), 2);
    }
    // The last pair is long in height alone, at a modest width. The target of 4000 x 524 is itself
    // a permitted size, so only the source's length can cause the refusal.
    for (auto [w, h] : {std::pair{2, 32769}, std::pair{32769, 2}, std::pair{63, 33288}}) {
        const int32_t s = image(w, h, kFx);
        ASSERT_GT(s, 0);
        set_px(s, w - 1, h - 1, 0x445566);
        const QuorbImageRecord before = *rec(s);
        EXPECT_EQ(Quorb_ImageScale(s, 4000, 524, 1), 0) << w << "x" << h;
        EXPECT_EQ(std::memcmp(rec(s), &before, sizeof before), 0);
        // The far corner is the pixel most likely to be lost if the buffer had been touched.
        EXPECT_EQ(px(s, w - 1, h - 1), 0x445566u);
    }
}

TEST_F(ScaleScrollTest, TheFxBufferIsRedrawnAtTheNewSize) {
    // Stripes: the colour tells the source column and row.
    const int32_t s = image(16, 12, kFx);
    // The third byte holds the column, the second the row, and the constant 0x40 in the low byte
    // marks a pixel as drawn, which a cleared buffer would not show.
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 16; ++x) set_px(s, x, y, uint32_t(x) << 16 | uint32_t(y) << 8 | 0x40);
    ASSERT_EQ(Quorb_ImageScale(s, 2.5f, 1.5f, 0), 1);
    ASSERT_EQ(Quorb_SurfaceWidth(s), 40);
    ASSERT_EQ(Quorb_SurfaceHeight(s), 18);
    int32_t last_col = -1;
    // Walks the result column by column. Source rows may not run backwards down a column, and
    // source columns may advance by at most one per step, so none is skipped or out of order.
    for (int32_t x = 0; x < 40; ++x) {
        int32_t last_row = -1;
        for (int32_t y = 0; y < 18; ++y) {
            const uint32_t c = px(s, x, y);
            ASSERT_EQ(c & 0xFF, 0x40u) << x << "," << y;  // every pixel drawn
            const int32_t col = int32_t(c >> 16), row = int32_t(c >> 8 & 255);
            EXPECT_GE(row, last_row);
            EXPECT_EQ(col, int32_t(px(s, x, 0) >> 16));  // columns stay upright
            last_row = row;
        }
        // The quad's bottom edge, where the old last row is mapped, lies on
        // the first row past the buffer.
        EXPECT_EQ(last_row, 10);
        const int32_t col = int32_t(px(s, x, 0) >> 16);
        EXPECT_GE(col, last_col);
        EXPECT_LE(col, last_col + 1);
        last_col = col;
    }
    EXPECT_EQ(px(s, 0, 0) >> 8, 0u);
    // Across the width the last source column is reached, unlike the last row.
    EXPECT_EQ(last_col, 15);
    // Down to one pixel: the picture's first pixel.
    ASSERT_EQ(Quorb_ImageScale(s, 1, 1, 1), 1);
    EXPECT_EQ(px(s, 0, 0), 0x000040u);
    // One pixel wide, several high: the first column.
    const int32_t t = image(9, 5, kFx);
    // Rows are numbered from 1, so that a 0 in the low byte means a pixel that was not drawn.
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 9; ++x) set_px(t, x, y, uint32_t(x) << 16 | uint32_t(y + 1));
    ASSERT_EQ(Quorb_ImageScale(t, 1, 5, 1), 1);
    uint32_t last = 0;
    for (int32_t y = 0; y < 5; ++y) {
        const uint32_t c = px(t, 0, y);
        EXPECT_EQ(c >> 16, 0u) << "column 0 of row " << y;
        // The first row must show at least 1, and the later ones must not fall below the row
        // above.
        EXPECT_GE(c & 255, last == 0 ? 1 : last);
        last = c & 255;
    }
    EXPECT_EQ(px(t, 0, 0), 1u);
}

TEST_F(ScaleScrollTest, DirectDrawPicturesAreStretchedByDirectDraw) {
    for (int32_t type : {kVideo, kSysVideo, kTexture}) {
        const int32_t s = image(10, 10, type);
        // One colour throughout makes the result independent of how the stretch picks or blends
        // its source pixels.
        fill(s, 0x00336699);
        ASSERT_EQ(Quorb_LockSurface(s), 1);  // scaling gives a lock up first
        // The test's own lock is taken before the reset and so stays out of the counts.
        si::reset_calls();
        ASSERT_EQ(Quorb_ImageScale(s, 3, 2, 0), 1);
        EXPECT_EQ(Quorb_GetLockBufferPtr(s)->locked, 0);
        EXPECT_EQ(si::calls(nullptr, si::Method::Blt), 1);
        dx::DDSURFACEDESC2 made{};
        ASSERT_TRUE(si::last_create_desc(&made));
        EXPECT_EQ(made.width, 30u);
        EXPECT_EQ(made.height, 20u);
        if (type != kTexture) {
            // The new surface has to live in the same kind of memory as the old one, so a system
            // memory image does not move to video memory.
            EXPECT_EQ(made.caps.caps, type == kSysVideo ? dx::DDSCAPS_SYSTEMMEMORY : dx::DDSCAPS_VIDEOMEMORY);
        }
        EXPECT_EQ(count_not(s, 0x00336699), 0);
    }
}

// Scrolled by (dx, dy): the pixel at (x, y) inside the viewport came from
// ((x − dx) mod w, (y − dy) mod h).
::testing::AssertionResult scrolled(const std::vector<uint32_t> &old, const std::vector<uint32_t> &now, int32_t w,
                                    int32_t h, int32_t dx, int32_t dy, const QuorbViewport &v) {
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const bool in = x >= v.left && x < v.right && y >= v.top && y < v.bottom;
            // In C++ the remainder of a negative number is negative or zero, hence the added w and
            // the second %. For x = 0 and dx = 10 at width 64: -10 + 64 = 54, so column 54 comes
            // in from the right.
            const int32_t sx = ((x - dx) % w + w) % w, sy = ((y - dy) % h + h) % h;
            // The wrap goes round the whole image even with a smaller viewport, which limits only
            // where pixels are written. Pixels from outside it can therefore appear inside.
            const uint32_t want = in ? old[size_t(sy * w + sx)] : old[size_t(y * w + x)];
            if (now[size_t(y * w + x)] != want)
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ")";
        }
    return ::testing::AssertionSuccess();
}

TEST_F(ScaleScrollTest, ScrollMovesThePictureCyclically) {
    struct Case {
        int32_t dx, dy;
    };
    // Some offsets exceed the 64 x 48 image: 100 acts as 36 and -70 as 26. 64 and -64 are full
    // turns across the width and leave the columns where they were.
    const Case cases[] = {{10, 5}, {-3, 0}, {0, 7}, {100, -70}, {64, 128}, {-64, 0}};
    for (int32_t type : {kFx, kVideo})
        for (const QuorbViewport &v : {QuorbViewport{0, 0, 64, 48}, QuorbViewport{8, 4, 40, 30}})
            for (const Case &c : cases) {
                const int32_t s = filled(type, 64, 48, 9);
                Quorb_SurfaceSetViewport(s, v.left, v.top, v.right, v.bottom);
                const std::vector<uint32_t> old = pixels(s);
                // Makes the screen current, so that a scroll which left its own image selected
                // would be noticed.
                Quorb_SetCurrentSurface(screen_);
                Quorb_ImageScroll(s, c.dx, c.dy, 0);
                EXPECT_TRUE(scrolled(old, pixels(s), 64, 48, c.dx, c.dy, v))
                    << "type " << type << " by " << c.dx << "," << c.dy << " viewport left " << v.left;
                EXPECT_EQ(Quorb_GetCurrentSurface(), screen_);
                Quorb_ImageDelete(s);
                forget(s);
            }
}

TEST_F(ScaleScrollTest, TransparentScrollKeepsWhatTheMaskColourWouldCover) {
    const int32_t s = filled(kFx, 16, 8, 4);
    // Row 2 gets the mask colour throughout, so with the transparent scroll it is the one row that
    // should not be drawn.
    for (int32_t x = 0; x < 16; ++x) set_px(s, x, 2, 0x00FF00FF);
    Quorb_ImageMaskColour(s, 0x00FF00FF);
    const std::vector<uint32_t> old = pixels(s);
    Quorb_ImageScroll(s, 0, 3, 1);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            // Adding 8 keeps the value non-negative: row 0 comes from row 5. Row 5 would get
            // masked row 2 and so keeps its own old pixels.
            const int32_t sy = (y - 3 + 8) % 8;
            const uint32_t want = sy == 2 ? old[size_t(y * 16 + x)] : old[size_t(sy * 16 + x)];
            EXPECT_EQ(px(s, x, y), want) << x << "," << y;
        }
}

}  // namespace
}  // namespace quorb::surfaces::test
