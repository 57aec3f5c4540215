// Image blits and drawing commands: which path each takes, clipping and
// rejection, and the pixels they leave.
#include <cmath>

#include "fixture.h"

namespace quorb::surfaces::test {
namespace {

using Drawing = SurfaceTest;

// Two 32 x 32 sources of image types 1 and 4, filled with 0x001F except for one pixel at (0, 0) in
// the mask colour 0xF81F. The top-left pixel of a copy therefore shows whether the mask was
// honoured.
class Blits : public SurfaceTest {
protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        sprite_ = image(32, 32, 1);
        texture_ = image(32, 32, 4);
        for (int32_t s : {sprite_, texture_}) {
            fill(s, 0x001F);
            set_px(s, 0, 0, 0xF81F);
            Quorb_ImageMaskColour(s, 0xF81F);
        }
        // Calls made while the images were built are dropped, so a test starts counting from zero.
        si::reset_calls();
    }
    // The check inside does not stop the test: with no blit recorded it fails there and the caller
    // goes on with the record it gets.
    si::BltCall last() {
        si::BltCall b{};
        EXPECT_TRUE(si::last_blt(&b));
        return b;
    }
    int32_t sprite_ = 0, texture_ = 0;
};

// The viewport is 640 x 480 and the sprite 32 wide. The limits are inclusive: at -32 the right
// edge is -32 + 32 = 0 and still touches, at -33 it ends at -1 and is rejected. A result of 1
// means accepted, not that pixels changed.
TEST_F(Blits, RejectionAtTheViewportEdges) {
    EXPECT_EQ(Quorb_ImageBlt(sprite_, 640, 10, 0), 1);  // touches the edge: drawn as nothing
    EXPECT_EQ(Quorb_ImageBlt(sprite_, 641, 10, 0), 0);
    EXPECT_EQ(Quorb_ImageBlt(sprite_, 10, 481, 0), 0);
    EXPECT_EQ(Quorb_ImageBlt(sprite_, -33, 10, 0), 0);
    EXPECT_EQ(Quorb_ImageBlt(sprite_, 10, -33, 0), 0);
    EXPECT_EQ(Quorb_ImageBlt(sprite_, -32, -32, 0), 1);
    // The source must be an image: the screen's handle and handle 0 both give 0.
    EXPECT_EQ(Quorb_ImageBlt(screen_, 0, 0, 0), 0);
    EXPECT_EQ(Quorb_ImageBlt(0, 0, 0, 0), 0);
    // One count over the whole screen covers the accepted calls above as well as the rejected
    // ones.
    EXPECT_EQ(count_not(screen_, 0), 0);
}

TEST_F(Blits, WhollyInsideGoesThroughBltFast) {
    struct Case {
        int32_t image_is_texture, transparent;
        uint32_t flags;
    };
    // The flags are compared as a whole. The keyed sprite is the odd case: it goes out without the
    // wait flag, while the keyed texture has both.
    const Case cases[] = {{0, 0, dx::DDBLTFAST_WAIT},
                          {0, 1, dx::DDBLTFAST_SRCCOLORKEY},
                          {1, 0, dx::DDBLTFAST_WAIT},
                          {1, 1, dx::DDBLTFAST_WAIT | dx::DDBLTFAST_SRCCOLORKEY}};
    for (const Case &c : cases) {
        const int32_t img = c.image_is_texture ? texture_ : sprite_;
        // Without a reset per case the counts would add up and the check for exactly one BltFast
        // would fail from the second case on.
        si::reset_calls();
        ASSERT_EQ(Quorb_ImageBlt(img, 100, 50, c.transparent), 1);
        EXPECT_EQ(si::calls(nullptr, si::Method::BltFast), 1);
        EXPECT_EQ(si::calls(nullptr, si::Method::Blt), 0);
        si::BltCall b = last();
        EXPECT_EQ(b.flags, c.flags);
        EXPECT_EQ(b.dest, sc_.display);
        EXPECT_EQ(b.source, Quorb_GetGfxSurface(img));
        EXPECT_EQ(b.dest_rect.left, 100);
        EXPECT_EQ(b.dest_rect.top, 50);
    }
    // The opaque third case stored the mask colour here, and the keyed fourth, drawn at the same
    // place, leaves it. The sprite's last pixel lands at 100 + 31, 50 + 31.
    EXPECT_EQ(px(screen_, 100, 50), 0xF81Fu);  // the last one was keyed
    EXPECT_EQ(px(screen_, 131, 81), 0x001Fu);
}

TEST_F(Blits, ClippedGoesThroughBlt) {
    // Exactly in the bottom-right corner counts as clipped.
    ASSERT_EQ(Quorb_ImageBlt(sprite_, 608, 448, 1), 1);
    EXPECT_EQ(si::calls(nullptr, si::Method::BltFast), 0);
    si::BltCall b = last();
    EXPECT_FALSE(b.fast);
    EXPECT_EQ(b.flags, dx::DDBLT_WAIT | dx::DDBLT_ASYNC | dx::DDBLT_KEYSRC);
    // 608 + 32 = 640, so nothing is cut and the source rectangle keeps its full width of 32,
    // although the clipping path is taken.
    EXPECT_EQ(b.dest_rect.right, 640);
    EXPECT_EQ(b.source_rect.right, 32);
    EXPECT_EQ(px(screen_, 639, 479), 0x001Fu);
    EXPECT_EQ(px(screen_, 608, 448), 0u);  // keyed out

    // Partly left of a viewport: the visible columns of the source only.
    Quorb_SurfaceSetViewport(screen_, 100, 100, 300, 300);
    // Row 0 now holds its own column numbers, so a screen pixel tells which source column reached
    // it.
    for (int x = 0; x < 32; ++x) set_px(sprite_, x, 0, static_cast<uint32_t>(x));
    // x 90 lies 10 pixels left of the viewport, so columns 0 to 9 are cut and column 10 lands at x
    // 100.
    ASSERT_EQ(Quorb_ImageBlt(sprite_, 90, 100, 0), 1);
    b = last();
    EXPECT_EQ(b.dest_rect.left, 100);
    EXPECT_EQ(b.source_rect.left, 10);
    EXPECT_EQ(b.flags, dx::DDBLT_WAIT | dx::DDBLT_ASYNC);
    EXPECT_EQ(px(screen_, 100, 100), 10u);
    EXPECT_EQ(px(screen_, 99, 100), 0u);
}

TEST_F(Blits, RectOfAnImage) {
    for (int x = 0; x < 32; ++x) set_px(sprite_, x, 0, static_cast<uint32_t>(x + 1));
    Quorb_SurfaceSetViewport(screen_, 20, 0, 640, 480);
    const int32_t s[4] = {8, 0, 16, 8};
    ASSERT_EQ(Quorb_ImageBltRect(sprite_, s, 16, 0, 0), 1);
    EXPECT_EQ(px(screen_, 20, 0), 13u);
    EXPECT_EQ(px(screen_, 23, 0), 16u);
    EXPECT_EQ(px(screen_, 24, 0), 0u);
    EXPECT_EQ(px(screen_, 19, 0), 0u);
    // Rejection by the rectangle's own size; a missing rectangle is rejected.
    EXPECT_EQ(Quorb_ImageBltRect(sprite_, s, 11, 0, 0), 0);
    EXPECT_EQ(Quorb_ImageBltRect(sprite_, nullptr, 50, 0, 0), 0);
    // A rectangle reaching beyond the picture is cut to it.
    const int32_t beyond[4] = {24, 0, 100, 1};
    si::reset_calls();
    ASSERT_EQ(Quorb_ImageBltRect(sprite_, beyond, 200, 10, 0), 1);
    EXPECT_EQ(last().source_rect.right, 32);
    EXPECT_EQ(px(screen_, 207, 10), 32u);
    EXPECT_EQ(px(screen_, 208, 10), 0u);
    // A cut left or top edge moves the position, which stays in 32 bits
    // near the largest one (nothing drawn), and lands on the screen from the
    // smallest ones.
    const int32_t before = si::calls(nullptr, si::Method::BltFast) + si::calls(nullptr, si::Method::Blt);
    const int32_t left_out[4] = {-4, -4, 8, 8};
    Quorb_ImageBltRect(sprite_, left_out, INT32_MAX, INT32_MAX - 2, 0);
    Quorb_ImageBltRect(sprite_, left_out, INT32_MAX - 3, 0, 0);
    EXPECT_EQ(si::calls(nullptr, si::Method::BltFast) + si::calls(nullptr, si::Method::Blt), before);
    const int32_t far_out[4] = {INT32_MIN, INT32_MIN, 4, 1};
    ASSERT_EQ(Quorb_ImageBltRect(sprite_, far_out, INT32_MIN + 300, INT32_MIN + 20, 0), 1);
    EXPECT_EQ(px(screen_, 300, 20), 1u);  // the sprite's first pixel
    EXPECT_EQ(px(screen_, 303, 20), 4u);
}

TEST_F(Blits, GridAndTile) {
    const int32_t small = image(10, 20, 1);
    fill(small, 0x0700);
    // This pixel marks the top-left corner of a copy, so the checks below can find where tiles
    // begin.
    set_px(small, 0, 0, 0x0001);
    si::reset_calls();
    Quorb_ImageBltGrid(small, 0, 0, 3, 2, 0);
    EXPECT_EQ(si::calls(nullptr, si::Method::BltFast), 6);
    for (int y : {0, 20})
        for (int x : {0, 10, 20}) EXPECT_EQ(px(screen_, x, y), 1u) << x << "," << y;
    EXPECT_EQ(px(screen_, 30, 0), 0u);
    EXPECT_EQ(px(screen_, 0, 40), 0u);
    si::reset_calls();
    // Three grids with nothing to show: one starts at the right edge, one ends at -30 + 3 * 10 =
    // 0, and one has no columns.
    Quorb_ImageBltGrid(small, 640, 0, 3, 2, 0);
    Quorb_ImageBltGrid(small, -30, 0, 3, 2, 0);
    Quorb_ImageBltGrid(small, 0, 0, 0, 2, 0);
    EXPECT_EQ(si::calls(nullptr, si::Method::BltFast) + si::calls(nullptr, si::Method::Blt), 0);
    // A huge grid crossing the viewport blits only the tiles it shows: 7
    // columns from -5 and 2 rows reach into 64 x 32.
    Quorb_SurfaceSetViewport(screen_, 0, 0, 64, 32);
    fill(screen_, 0);
    si::reset_calls();
    // Columns start at -5, 5, ... 55 and rows at -5 and 15; the next ones, 65 and 35, lie outside.
    // The full width, INT32_MAX * 10, does not fit in 32 bits, so the counts must be cut down
    // before such a product is formed.
    Quorb_ImageBltGrid(small, -5, -5, INT32_MAX, INT32_MAX, 0);
    EXPECT_EQ(si::calls(nullptr, si::Method::BltFast) + si::calls(nullptr, si::Method::Blt), 14);
    EXPECT_EQ(px(screen_, 5, 15), 1u);
    EXPECT_EQ(px(screen_, 55, 15), 1u);

    // Tiles aligned to (5, 0): the first column of copies starts at -27.
    fill(screen_, 0);
    Quorb_SurfaceSetViewport(screen_, 0, 0, 64, 32);
    for (int x = 0; x < 32; ++x) set_px(sprite_, x, 0, static_cast<uint32_t>(x + 1));
    Quorb_ImageBltTile(sprite_, 5, 0, 0);
    // x 0 is column 27 of the copy that starts at -27, stored as 28. Copies restart at 5 and 37,
    // and x 63 is column 26 of the last one.
    EXPECT_EQ(px(screen_, 0, 0), 28u);
    EXPECT_EQ(px(screen_, 5, 0), 1u);
    EXPECT_EQ(px(screen_, 37, 0), 1u);
    EXPECT_EQ(px(screen_, 63, 0), 27u);
    EXPECT_EQ(px(screen_, 64, 0), 0u);
}

TEST_F(Drawing, BoxFillsThroughDirectDrawOrTheLibrary) {
    const int32_t fx = image(64, 64, 2), video = image(64, 64, 1);
    for (int32_t s : {video, fx}) {
        SCOPED_TRACE(s);
        Quorb_SetCurrentSurface(s);
        si::reset_calls();
        // The corners are given in reverse and must be put in order first. Right and bottom are
        // exclusive, so 10 to 49 is filled on both axes.
        Quorb_Box(50, 50, 10, 10, 0xFF0000, 2);
        EXPECT_EQ(si::calls(nullptr, si::Method::Blt), s == video ? 1 : 0);
        EXPECT_EQ(px(s, 10, 10), 0xF800u);  // 0x00RRGGBB on both paths
        EXPECT_EQ(px(s, 49, 49), 0xF800u);
        EXPECT_EQ(px(s, 50, 50), 0u);
        EXPECT_EQ(px(s, 9, 10), 0u);
        EXPECT_EQ(count_not(s, 0), 40 * 40);
    }
    // The DirectDraw fill unlocks a locked surface and leaves it unlocked.
    Quorb_SetCurrentSurface(video);
    ASSERT_EQ(Quorb_LockSurface(video), 1);
    // DirectDraw does not blit to a locked surface, so the lock has to go before the fill.
    Quorb_Cls(0x00FF00);
    EXPECT_EQ(rec(video)->lock.locked, 0);
    EXPECT_EQ(px(video, 0, 0), 0x07E0u);
    EXPECT_EQ(px(video, 63, 63), 0x07E0u);
    si::BltCall b{};
    ASSERT_TRUE(si::last_blt(&b));
    EXPECT_EQ(b.flags, dx::DDBLT_WAIT | dx::DDBLT_COLORFILL | dx::DDBLT_ASYNC);
    // Draw modes go to the library on a video surface too; clipped to the viewport.
    Quorb_SurfaceSetViewport(video, 0, 0, 32, 32);
    si::reset_calls();
    Quorb_Box(-100, -100, 100, 100, 0xFFFFFF, 2 | 0x400);
    EXPECT_EQ(si::calls(nullptr, si::Method::Blt), 0);
    // XOR of white on the green left by the clear: 0xFFFF ^ 0x07E0 = 0xF81F.
    EXPECT_EQ(px(video, 31, 31), 0xF81Fu);
    EXPECT_EQ(px(video, 32, 32), 0x07E0u);
    Quorb_Box(40, 40, 50, 50, 0xFFFFFF, 2);  // wholly outside
    EXPECT_EQ(px(video, 45, 45), 0x07E0u);
}

// A 24-bit screen stores red, green, blue whichever path fills it.
TEST_F(Drawing, TwentyFourBitFillsStoreRedFirstOnBothPaths) {
    open_screen(3, 64, 64);
    const int32_t fx = image(16, 16, 2), video = image(16, 16, 1);
    for (int32_t s : {video, fx}) {
        SCOPED_TRACE(s);
        Quorb_SetCurrentSurface(s);
        si::reset_calls();
        Quorb_Box(0, 0, 8, 8, 0x123456, 2);      // DirectDraw's fill on the video surface
        Quorb_Box(8, 0, 16, 8, 0x123456, 2 | 0x400);  // the library's, under a draw mode (xor on 0)
        EXPECT_EQ(si::calls(nullptr, si::Method::Blt), s == video ? 1 : 0);
        int32_t pitch = 0;
        const uint8_t *b = bits(s, &pitch);
        for (int x : {0, 7, 8, 15}) {
            SCOPED_TRACE(x);
            EXPECT_EQ(b[x * 3], 0x12);
            EXPECT_EQ(b[x * 3 + 1], 0x34);
            EXPECT_EQ(b[x * 3 + 2], 0x56);
        }
    }
}

TEST_F(Drawing, DotsTakeTheDrawModeBitsOnly) {
    // The screen is reopened before the image is made, because image() creates from the current
    // screen_. Format 4 keeps eight bits per channel, so half of 0xFE is exactly 0x7F.
    open_screen(4, 64, 64);
    const int32_t img = image(16, 16, 2);
    Quorb_SetCurrentSurface(img);
    fill(img, 0x000000);
    Quorb_Dot(1, 1, 0xFE0000, 5);       // low bits dropped: a plain store
    Quorb_Dot(2, 1, 0xFE0000, 0x20);    // half with black
    Quorb_Dot(3, 1, 0xFE0000, 0x25);
    Quorb_Dot(16, 1, 0xFE0000, 0);      // outside the viewport
    Quorb_Dot(-1, 1, 0xFE0000, 0);
    EXPECT_EQ(px(img, 1, 1), 0xFE0000u);
    EXPECT_EQ(px(img, 2, 1), 0x7F0000u);
    EXPECT_EQ(px(img, 3, 1), 0x7F0000u);
    // In a tightly packed image, an unclipped dot at x 16 of row 1 would land here.
    EXPECT_EQ(px(img, 0, 2), 0u);
    EXPECT_EQ(Quorb_Point(1, 1), 0xFE0000);
    EXPECT_EQ(Quorb_Point(16, 1), 0);
    // The black run from x 4 ends at the viewport's right edge: 16 - 4 = 12. A start outside gives
    // 0.
    EXPECT_EQ(Quorb_PixelRunLength(4, 1, 1, 0, 0), 12);
    EXPECT_EQ(Quorb_PixelRunLength(16, 1, 1, 0, 0), 0);
}

TEST_F(Drawing, PointOutsideTakesNoLock) {
    si::reset_calls();
    EXPECT_EQ(Quorb_Point(640, 0), 0);
    EXPECT_EQ(Quorb_Point(0, -1), 0);
    EXPECT_EQ(si::calls(nullptr, si::Method::Lock), 0);
    set_px(screen_, 5, 5, 0xF800);
    // The five red bits come back shifted up with zeros below them: 31 becomes 0xF8, not 0xFF.
    EXPECT_EQ(Quorb_Point(5, 5), 0xF80000);
    // A total of one shows that the bounds test of the two outside points came before locking.
    EXPECT_EQ(si::calls(sc_.display, si::Method::Lock), 1);
    EXPECT_EQ(screen_record()->lock.locked, 0);
}

TEST_F(Drawing, ShadeBoxPassesItsDrawMode) {
    const int32_t img = image(8, 8, 2);
    Quorb_SetCurrentSurface(img);
    // Four equal corner colours make a flat box, so a single pixel is enough to show the draw
    // mode.
    Quorb_ShadeBox(0, 0, 4, 4, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 2, 0);
    EXPECT_EQ(px(img, 3, 3), 0xFFFFu);
    fill(img, 0);
    Quorb_ShadeBox(0, 0, 4, 4, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x20, 0);  // half with black
    // White halved per channel is 15, 31, 15, which packs to 0x7BEF.
    EXPECT_EQ(px(img, 3, 3), 0x7BEFu);
    fill(img, 0);
    Quorb_ShadeBox(8, 0, 12, 4, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 2, 0);  // rejected
    EXPECT_EQ(count_not(img, 0), 0);
}

TEST_F(Drawing, LinesAreClippedToTheViewport) {
    open_screen(4, 640, 480);
    Quorb_Line(-10.f, 50.f, 700.f, 60.f, 0xFFFFFF, 0);
    EXPECT_NE(px(screen_, 0, 50), 0u);
    // The line climbs 10 rows over 710 columns, so at x 639 it has reached 50 + 649 * 10 / 710,
    // about 59.1.
    EXPECT_NE(px(screen_, 639, 59), 0u);
    int drawn = count_not(screen_, 0);
    // One pixel per visible column makes 640; the upper bound leaves some room for steps between
    // rows.
    EXPECT_GE(drawn, 640);
    EXPECT_LE(drawn, 660);
    fill(screen_, 0);
    // One line lies wholly left of the viewport and the other wholly below row 479.
    Quorb_Line(-10.f, -10.f, -5.f, 300.f, 0xFFFFFF, 0);
    Quorb_Line(-10.f, 500.f, 700.f, 490.f, 0xFFFFFF, 0);
    EXPECT_EQ(count_not(screen_, 0), 0);
    // Inside, unchanged; coordinates truncated toward zero.
    Quorb_Line(10.9f, 20.f, 10.9f, 30.f, 0xFF, 0);
    EXPECT_EQ(px(screen_, 10, 20), 0xFFu);
    EXPECT_EQ(px(screen_, 10, 30), 0xFFu);
    EXPECT_EQ(px(screen_, 11, 25), 0u);
    // One end outside: cut at the top edge.
    fill(screen_, 0);
    Quorb_Line(100.f, -50.f, 100.f, 10.f, 0xFF, 0);
    EXPECT_EQ(px(screen_, 100, 0), 0xFFu);
    // Rows 0 to 10, with the end pixel drawn too.
    EXPECT_EQ(count_not(screen_, 0), 11);
}

// An end that is no number, or infinite, draws nothing (it used to reach the
// library as the integer 0x80000000, far outside the surface).
TEST_F(Drawing, LinesWithEndsThatAreNoNumberDrawNothing) {
    open_screen(4, 64, 48);
    const float nan = std::nanf(""), inf = INFINITY;
    // Ordered comparisons with a NaN are false, so a plain "is it outside" test lets one through.
    // Infinities do compare, but can turn into NaN when an intersection is computed.
    const float ends[][4] = {{nan, 10.f, 20.f, 20.f}, {10.f, 10.f, 20.f, nan}, {nan, nan, nan, nan},
                             {inf, 10.f, 20.f, 20.f}, {10.f, -inf, 20.f, 20.f}, {-inf, inf, inf, -inf}};
    for (const auto &e : ends) {
        Quorb_Line(e[0], e[1], e[2], e[3], 0xFFFFFF, 2);
        EXPECT_EQ(count_not(screen_, 0), 0) << e[0] << ", " << e[1] << ", " << e[2] << ", " << e[3];
    }
    Quorb_Line(10.f, 10.f, 20.f, 10.f, 0xFFFFFF, 2);  // and a plain one still draws
    EXPECT_EQ(count_not(screen_, 0), 11);
}

TEST_F(Drawing, BltFxIsRejectedLikeBlt) {
    const int32_t img = image(32, 32, 2);
    EXPECT_EQ(Quorb_ImageBltFX(img, 641, 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(Quorb_ImageBltFX(screen_, 0, 0, 0, 0, 0, 0, 0, 0), 0);
    // A texture destination takes no effect blit.
    const int32_t tex = image(32, 32, 4);
    Quorb_SetCurrentSurface(tex);
    // The result is still 1: the position was accepted, which says nothing about pixels.
    EXPECT_EQ(Quorb_ImageBltFX(img, 0, 0, 0, 0, 0, 0, 0, 0), 1);
}

}  // namespace
}  // namespace quorb::surfaces::test
