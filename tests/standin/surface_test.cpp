// Stand-in surfaces: locks, fills, keyed and stretching blits, BltFast, and
// the errors a real DirectDraw gives for the same misuse.
#include <vector>

#include "helpers.h"

namespace quorb::standin::test {
namespace {

using dx::Rect;

// Gives each test a DirectDraw object in format 1 (two bytes per pixel) with a 64 x 48 display,
// and keeps the surfaces made for it. Tests draw with poke, Blt or BltFast, then compare what peek
// or pixels_of reads back.
class Surfaces : public StandinTest {
protected:
    void SetUp() override {
        StandinTest::SetUp();
        dd = normal_ddraw(1, 64, 48);
        ASSERT_NE(dd, nullptr);
    }
    // Undoes SetUp in reverse: the surfaces go before the DirectDraw object that made them, and
    // the base class comes last.
    void TearDown() override {
        for (auto *s : made) s->Release();
        dd->Release();
        StandinTest::TearDown();
    }
    // The list owns the returned reference, so a test must not release the surface itself.
    dx::IDirectDrawSurface7 *surface(uint32_t w, uint32_t h) {
        made.push_back(make_surface(dd, w, h));
        return made.back();
    }
    // A w x 1 surface holding the given pixels.
    dx::IDirectDrawSurface7 *row(std::vector<uint32_t> pixels) {
        auto *s = surface(static_cast<uint32_t>(pixels.size()), 1);
        for (size_t x = 0; x < pixels.size(); ++x) poke(s, static_cast<int>(x), 0, pixels[x]);
        return s;
    }
    // Pixels come row by row from the top, so a w x h vector can be written out in the test like
    // the picture.
    std::vector<uint32_t> pixels_of(dx::IDirectDrawSurface7 *s, int w, int h) {
        std::vector<uint32_t> v;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) v.push_back(peek(s, x, y));
        return v;
    }
    dx::IDirectDraw7 *dd = nullptr;
    // A surface a test creates directly is pushed here too, which leaves its release to TearDown.
    std::vector<dx::IDirectDrawSurface7 *> made;
};

// Lock refuses a record whose size field is wrong, so it is set here and the rest stays zero.
dx::DDSURFACEDESC2 lock_desc() {
    dx::DDSURFACEDESC2 d{};
    d.size = sizeof d;
    return d;
}

// ---- Locks -------------------------------------------------------------------

struct PitchCase {
    // expected_pitch is the row's bytes rounded up to a multiple of 4, with extra added
    // afterwards. Format 3 with width 1 and extra 7 has 3 bytes, rounded to 4, plus 7 gives 11.
    int32_t format, width, extra, expected_pitch;
};

class LockPitch : public StandinTest, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(LockPitch, LockHandsOutMemoryWithTheSurfacePitch) {
    const PitchCase c = GetParam();
    auto *dd = normal_ddraw(c.format, 640, 480);
    // Set before the surface is made, so that its rows are laid out with the extra bytes.
    ASSERT_TRUE(set_extra_pitch(dd, c.extra));
    auto *s = make_surface(dd, static_cast<uint32_t>(c.width), 3);
    dx::DDSURFACEDESC2 d = lock_desc();
    ASSERT_EQ(s->Lock(nullptr, &d, dx::DDLOCK_WAIT, nullptr), dx::DD_OK);
    EXPECT_EQ(d.pitch, c.expected_pitch);
    EXPECT_EQ(d.width, static_cast<uint32_t>(c.width));
    EXPECT_EQ(d.height, 3u);
    EXPECT_EQ(dx::format_code(d.pixel_format), c.format);
    EXPECT_TRUE(d.flags & dx::DDSD_LPSURFACE);
    // The last byte of the last row's last pixel is the surface's own.
    int bytes = c.format <= 2 ? 2 : c.format == 3 ? 3 : 4;
    auto *p = static_cast<uint8_t *>(d.surface);
    // For format 3, width 3 and pitch 12 the offset is 2 * 12 + 3 * 3 - 1 = 32, the last byte
    // before the row's padding.
    p[2 * d.pitch + c.width * bytes - 1] = 0x5A;
    EXPECT_TRUE(surface_locked(s));
    EXPECT_EQ(s->Unlock(nullptr), dx::DD_OK);
    EXPECT_FALSE(surface_locked(s));
    // The last byte in memory is the pixel's highest, so the shift drops the lower ones: 8 bits
    // for two-byte pixels, 16 for three and 24 for four.
    EXPECT_EQ(peek(s, c.width - 1, 2) >> ((bytes - 1) * 8), 0x5Au);
    s->Release();
    dd->Release();
}

INSTANTIATE_TEST_SUITE_P(Formats, LockPitch,
                         ::testing::Values(PitchCase{1, 320, 0, 640}, PitchCase{1, 3, 0, 8}, PitchCase{2, 5, 12, 24},
                                           PitchCase{3, 3, 0, 12}, PitchCase{3, 1, 7, 11}, PitchCase{4, 7, 0, 28},
                                           PitchCase{4, 7, 100, 128}));

TEST_F(Surfaces, LockOfARectanglePointsAtItsCorner) {
    auto *s = surface(16, 8);
    dx::DDSURFACEDESC2 whole = lock_desc(), part = lock_desc();
    ASSERT_EQ(s->Lock(nullptr, &whole, dx::DDLOCK_WAIT, nullptr), dx::DD_OK);
    ASSERT_EQ(s->Unlock(nullptr), dx::DD_OK);
    Rect r{3, 2, 10, 8};
    ASSERT_EQ(s->Lock(&r, &part, dx::DDLOCK_WAIT, nullptr), dx::DD_OK);
    // Row 2, pixel 3, at two bytes a pixel. With a pitch of 32 the corner lies 70 bytes in. The
    // comparison also needs both locks to hand out the same memory.
    EXPECT_EQ(static_cast<uint8_t *>(part.surface), static_cast<uint8_t *>(whole.surface) + 2 * whole.pitch + 3 * 2);
    ASSERT_EQ(s->Unlock(nullptr), dx::DD_OK);
}

TEST_F(Surfaces, LockMisuseIsRefused) {
    auto *s = surface(8, 8);
    auto *other = surface(8, 8);
    dx::DDSURFACEDESC2 d = lock_desc();
    // Any size but that of DDSURFACEDESC2 is refused, even though the rest of the record is in
    // order.
    d.size = 108;
    EXPECT_EQ(s->Lock(nullptr, &d, dx::DDLOCK_WAIT, nullptr), dx::DDERR_INVALIDPARAMS);
    EXPECT_EQ(s->Lock(nullptr, nullptr, dx::DDLOCK_WAIT, nullptr), dx::DDERR_INVALIDPARAMS);
    // The right edge is exclusive, so 8 would still fit and 9 is one column too far. Lock answers
    // INVALIDPARAMS here, where Blt answers INVALIDRECT for a bad rectangle.
    Rect outside{0, 0, 9, 8};
    d = lock_desc();
    EXPECT_EQ(s->Lock(&outside, &d, dx::DDLOCK_WAIT, nullptr), dx::DDERR_INVALIDPARAMS);
    // None of the refused locks may leave the surface locked.
    EXPECT_EQ(s->Unlock(nullptr), dx::DDERR_NOTLOCKED);

    ASSERT_EQ(s->Lock(nullptr, &d, dx::DDLOCK_WAIT, nullptr), dx::DD_OK);
    // The first Lock has written to the record. A fresh one leaves the held lock as the reason for
    // the refusal.
    d = lock_desc();
    EXPECT_EQ(s->Lock(nullptr, &d, dx::DDLOCK_WAIT, nullptr), dx::DDERR_SURFACEBUSY);
    // A locked surface takes part in no blit, on either side.
    dx::DDBLTFX fx{};
    fx.size = sizeof fx;
    EXPECT_EQ(s->Blt(nullptr, nullptr, nullptr, dx::DDBLT_COLORFILL | dx::DDBLT_WAIT, &fx), dx::DDERR_SURFACEBUSY);
    EXPECT_EQ(other->Blt(nullptr, s, nullptr, dx::DDBLT_WAIT, nullptr), dx::DDERR_SURFACEBUSY);
    EXPECT_EQ(other->BltFast(0, 0, s, nullptr, dx::DDBLTFAST_WAIT), dx::DDERR_SURFACEBUSY);
    EXPECT_EQ(s->BltFast(0, 0, other, nullptr, dx::DDBLTFAST_WAIT), dx::DDERR_SURFACEBUSY);
    // The refused second Lock did not nest: one Unlock frees the surface and the next finds no
    // lock.
    EXPECT_EQ(s->Unlock(nullptr), dx::DD_OK);
    EXPECT_EQ(s->Unlock(nullptr), dx::DDERR_NOTLOCKED);
}

// ---- Colour fills --------------------------------------------------------------

struct FillCase {
    // stored is the low part of colour that fits the pixel: 0x1234F81F becomes 0xF81F in two
    // bytes, and 0xAB123456 becomes 0x123456 in three but stays whole in four.
    int32_t format;
    uint32_t colour, stored;
};

class ColourFill : public StandinTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(ColourFill, FillsTheRectangleOnlyWithTheColourCutToThePixelSize) {
    const FillCase c = GetParam();
    auto *dd = normal_ddraw(c.format, 64, 64);
    // The extra bytes make sure each row has padding that a fill could overrun. In format 1 a row
    // has 14 bytes of pixels, rounded to 16, plus 5 gives a pitch of 21.
    ASSERT_TRUE(set_extra_pitch(dd, 5));
    auto *s = make_surface(dd, 7, 5);
    int32_t pitch;
    uint8_t *bits = surface_bits(s, &pitch);
    // Covers the padding as well as the pixels, so a stray write to either shows.
    std::memset(bits, 0xEE, static_cast<size_t>(pitch) * 5);
    int bytes = c.format <= 2 ? 2 : c.format == 3 ? 3 : 4;
    // Four-byte pixels are handled apart because shifting a 32-bit value by 32 is undefined. For
    // three bytes the mask is 0xFFFFFF and the old pixel reads 0xEEEEEE.
    const uint32_t before = bytes == 4 ? 0xEEEEEEEEu : (0xEEEEEEEEu & ((1u << bytes * 8) - 1));

    Rect r{2, 1, 6, 4};
    dx::DDBLTFX fx{};
    fx.size = sizeof fx;
    fx.fill_color = c.colour;
    ASSERT_EQ(s->Blt(&r, nullptr, nullptr, dx::DDBLT_COLORFILL | dx::DDBLT_WAIT | dx::DDBLT_ASYNC, &fx), dx::DD_OK);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            // Right and bottom are exclusive: the rectangle 2, 1, 6, 4 covers columns 2 to 5 and
            // rows 1 to 3.
            bool in = x >= 2 && x < 6 && y >= 1 && y < 4;
            EXPECT_EQ(peek(s, x, y), in ? c.stored : before) << x << "," << y;
        }
    // The bytes past each row's pixels are left alone.
    for (int y = 0; y < 5; ++y)
        for (int i = 7 * bytes; i < pitch; ++i) EXPECT_EQ(bits[y * pitch + i], 0xEE);

    // No rectangle: the whole surface.
    ASSERT_EQ(s->Blt(nullptr, nullptr, nullptr, dx::DDBLT_COLORFILL, &fx), dx::DD_OK);
    EXPECT_EQ(peek(s, 0, 0), c.stored);
    EXPECT_EQ(peek(s, 6, 4), c.stored);
    s->Release();
    dd->Release();
}

INSTANTIATE_TEST_SUITE_P(Formats, ColourFill,
                         ::testing::Values(FillCase{1, 0x1234F81F, 0xF81F}, FillCase{2, 0x00007C1F, 0x7C1F},
                                           FillCase{3, 0xAB123456, 0x123456}, FillCase{4, 0xAB123456, 0xAB123456}));

TEST_F(Surfaces, FillNeedsAnEffectsRecordOfItsSize) {
    auto *s = surface(4, 4);
    dx::DDBLTFX fx{};
    // The size field must match DDBLTFX exactly, or the colour beside it is not used.
    fx.size = 96;
    fx.fill_color = 7;
    EXPECT_EQ(s->Blt(nullptr, nullptr, nullptr, dx::DDBLT_COLORFILL, &fx), dx::DDERR_INVALIDPARAMS);
    EXPECT_EQ(s->Blt(nullptr, nullptr, nullptr, dx::DDBLT_COLORFILL, nullptr), dx::DDERR_INVALIDPARAMS);
    // A new surface reads as zero, so zero here means that neither refused call drew.
    EXPECT_EQ(peek(s, 0, 0), 0u);
}

class BadRectangle : public Surfaces, public ::testing::WithParamInterface<Rect> {};

// Tries the rectangle as the target of a fill, the target of a copy and the source of a copy. Both
// surfaces are 8 x 6, so the one not given a rectangle is valid as a whole.
TEST_P(BadRectangle, IsRefusedAndNothingIsDrawn) {
    auto *d = surface(8, 6);
    auto *s = surface(8, 6);
    Rect r = GetParam();
    dx::DDBLTFX fx{};
    fx.size = sizeof fx;
    fx.fill_color = 0x1111;
    EXPECT_EQ(d->Blt(&r, nullptr, nullptr, dx::DDBLT_COLORFILL, &fx), dx::DDERR_INVALIDRECT);
    EXPECT_EQ(d->Blt(&r, s, nullptr, 0, nullptr), dx::DDERR_INVALIDRECT);
    EXPECT_EQ(d->Blt(nullptr, s, &r, 0, nullptr), dx::DDERR_INVALIDRECT);
    for (uint32_t v : pixels_of(d, 8, 6)) ASSERT_EQ(v, 0u);
}

// In order: left of the surface, above it, one column past the width of 8, one row past the height
// of 6, empty with left equal to right, and inverted.
INSTANTIATE_TEST_SUITE_P(Rects, BadRectangle,
                         ::testing::Values(Rect{-1, 0, 4, 4}, Rect{0, -1, 4, 4}, Rect{4, 0, 9, 4}, Rect{0, 2, 4, 7},
                                           Rect{3, 0, 3, 4}, Rect{5, 4, 2, 1}));

// ---- Blits -------------------------------------------------------------------------

TEST_F(Surfaces, BltCopiesAndStretchesByNearestSourcePixel) {
    auto *src = row({1, 2, 3});
    auto *dst = surface(5, 1);
    ASSERT_EQ(dst->Blt(nullptr, src, nullptr, dx::DDBLT_WAIT, nullptr), dx::DD_OK);
    // Target pixel x reads source pixel x * 3 / 5, rounded down. For x from 0 to 4 that is 0, 0,
    // 1, 1, 2.
    EXPECT_EQ(pixels_of(dst, 5, 1), (std::vector<uint32_t>{1, 1, 2, 2, 3}));

    auto *wide = row({1, 2, 3, 4, 5, 6, 7, 8});
    Rect half{1, 0, 4, 1};
    ASSERT_EQ(dst->Blt(&half, wide, nullptr, dx::DDBLT_WAIT, nullptr), dx::DD_OK);
    // Shrinking 8 pixels onto 3 reads sources 0, 2 and 5, which hold 1, 3 and 6. The outer pixels,
    // 1 and 3, are left from the first blit.
    EXPECT_EQ(pixels_of(dst, 5, 1), (std::vector<uint32_t>{1, 1, 3, 6, 3}));

    // Two dimensions: 2 x 2 onto 4 x 4 doubles each pixel.
    auto *quad = surface(2, 2);
    poke(quad, 0, 0, 0xA);
    poke(quad, 1, 0, 0xB);
    poke(quad, 0, 1, 0xC);
    poke(quad, 1, 1, 0xD);
    auto *big = surface(6, 5);
    // Leaves a border of one pixel, which must stay zero and so shows that the stretch keeps to
    // its rectangle.
    Rect to{1, 1, 5, 5};
    ASSERT_EQ(big->Blt(&to, quad, nullptr, dx::DDBLT_WAIT | dx::DDBLT_ASYNC, nullptr), dx::DD_OK);
    EXPECT_EQ(pixels_of(big, 6, 5), (std::vector<uint32_t>{0, 0, 0,   0,   0,   0,   //
                                                            0, 0xA, 0xA, 0xB, 0xB, 0,  //
                                                            0, 0xA, 0xA, 0xB, 0xB, 0,  //
                                                            0, 0xC, 0xC, 0xD, 0xD, 0,  //
                                                            0, 0xC, 0xC, 0xD, 0xD, 0}));
}

TEST_F(Surfaces, SourceRectangleIsCopiedToTheSameSizedDestination) {
    auto *src = row({1, 2, 3, 4, 5, 6});
    auto *dst = row({9, 9, 9, 9, 9, 9});
    // Columns 2 to 4 of the source, holding 3, 4 and 5, land on columns 0 to 2.
    Rect s{2, 0, 5, 1}, d{0, 0, 3, 1};
    ASSERT_EQ(dst->Blt(&d, src, &s, dx::DDBLT_WAIT, nullptr), dx::DD_OK);
    EXPECT_EQ(pixels_of(dst, 6, 1), (std::vector<uint32_t>{3, 4, 5, 9, 9, 9}));
}

TEST_F(Surfaces, SourceColourKeyLeavesKeyedPixelsOut) {
    const uint32_t K = 0xF81F;
    auto *src = row({K, 1, K, 2, 3});
    dx::DDCOLORKEY key{K, K};
    ASSERT_EQ(src->SetColorKey(dx::DDCKEY_SRCBLT, &key), dx::DD_OK);

    // The nines mark what the blit skipped, since no source pixel holds that value.
    auto *dst = row({9, 9, 9, 9, 9});
    ASSERT_EQ(dst->Blt(nullptr, src, nullptr, dx::DDBLT_WAIT | dx::DDBLT_KEYSRC, nullptr), dx::DD_OK);
    EXPECT_EQ(pixels_of(dst, 5, 1), (std::vector<uint32_t>{9, 1, 9, 2, 3}));

    auto *fast = row({9, 9, 9, 9, 9, 9});
    // Placed at x = 1, the five source pixels cover columns 1 to 5. Column 0 keeps its 9 because
    // it is outside, columns 1 and 3 because their source is keyed.
    ASSERT_EQ(fast->BltFast(1, 0, src, nullptr, dx::DDBLTFAST_SRCCOLORKEY | dx::DDBLTFAST_WAIT), dx::DD_OK);
    EXPECT_EQ(pixels_of(fast, 6, 1), (std::vector<uint32_t>{9, 9, 1, 9, 2, 3}));

    // Without the key flag every pixel is copied.
    auto *plain = row({9, 9, 9, 9, 9});
    ASSERT_EQ(plain->BltFast(0, 0, src, nullptr, dx::DDBLTFAST_WAIT), dx::DD_OK);
    EXPECT_EQ(pixels_of(plain, 5, 1), (std::vector<uint32_t>{K, 1, K, 2, 3}));

    // Keyed and stretched at once.
    auto *stretched = surface(10, 1);
    // The two sevens lie where the first keyed pixel is stretched to, and must survive.
    poke(stretched, 0, 0, 7);
    poke(stretched, 1, 0, 7);
    ASSERT_EQ(stretched->Blt(nullptr, src, nullptr, dx::DDBLT_KEYSRC, nullptr), dx::DD_OK);
    // The key is tested on the source pixel each target reads, so a keyed pixel leaves out both of
    // its copies. The second one falls on columns 4 and 5, which were zero from the start.
    EXPECT_EQ(pixels_of(stretched, 10, 1), (std::vector<uint32_t>{7, 7, 1, 1, 0, 0, 2, 2, 3, 3}));
}

TEST_F(Surfaces, ColourKeyRangesAndOverrides) {
    auto *src = row({1, 2, 3, 4, 5});
    dx::DDCOLORKEY range{2, 4};
    ASSERT_EQ(src->SetColorKey(dx::DDCKEY_SRCBLT | dx::DDCKEY_COLORSPACE, &range), dx::DD_OK);
    auto *dst = row({9, 9, 9, 9, 9});
    ASSERT_EQ(dst->Blt(nullptr, src, nullptr, dx::DDBLT_KEYSRC, nullptr), dx::DD_OK);
    // With COLORSPACE both ends of the range belong to the key, so 2, 3 and 4 are left out.
    EXPECT_EQ(pixels_of(dst, 5, 1), (std::vector<uint32_t>{1, 9, 9, 9, 5}));

    // Without COLORSPACE only the low value counts.
    ASSERT_EQ(src->SetColorKey(dx::DDCKEY_SRCBLT, &range), dx::DD_OK);
    dx::DDCOLORKEY got{};
    ASSERT_EQ(src->GetColorKey(dx::DDCKEY_SRCBLT, &got), dx::DD_OK);
    EXPECT_EQ(got.low, 2u);
    // The high value passed in was 4. It reads back as 2 because the key was cut down to its low
    // value when it was set.
    EXPECT_EQ(got.high, 2u);
    auto *one = row({9, 9, 9, 9, 9});
    ASSERT_EQ(one->Blt(nullptr, src, nullptr, dx::DDBLT_KEYSRC, nullptr), dx::DD_OK);
    EXPECT_EQ(pixels_of(one, 5, 1), (std::vector<uint32_t>{1, 9, 3, 4, 5}));

    // The effects record's key in place of the surface's.
    dx::DDBLTFX fx{};
    fx.size = sizeof fx;
    // The surface's own key is still 2. That 2 is copied below and 5 is not shows that the two
    // keys are not combined.
    fx.ck_src_colorkey = dx::DDCOLORKEY{5, 5};
    auto *over = row({9, 9, 9, 9, 9});
    ASSERT_EQ(over->Blt(nullptr, src, nullptr, dx::DDBLT_KEYSRCOVERRIDE, &fx), dx::DD_OK);
    EXPECT_EQ(pixels_of(over, 5, 1), (std::vector<uint32_t>{1, 2, 3, 4, 9}));

    // A key removed is no key: a keyed Blt is refused, a keyed BltFast copies
    // every pixel.
    ASSERT_EQ(src->SetColorKey(dx::DDCKEY_SRCBLT, nullptr), dx::DD_OK);
    EXPECT_EQ(src->GetColorKey(dx::DDCKEY_SRCBLT, &got), dx::DDERR_NOCOLORKEY);
    EXPECT_EQ(over->Blt(nullptr, src, nullptr, dx::DDBLT_KEYSRC, nullptr), dx::DDERR_INVALIDPARAMS);
    EXPECT_EQ(over->BltFast(0, 0, src, nullptr, dx::DDBLTFAST_SRCCOLORKEY), dx::DD_OK);
    // The last pixel was the 9 left by the override blit, so its change to 5 proves that BltFast
    // really copied.
    EXPECT_EQ(pixels_of(over, 5, 1), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    // One call may set one kind of key, so naming source and destination together is refused.
    EXPECT_EQ(src->SetColorKey(dx::DDCKEY_SRCBLT | dx::DDCKEY_DESTBLT, &range), dx::DDERR_INVALIDPARAMS);
}

TEST_F(Surfaces, BltWithinOneSurfaceReadsThePictureBeforeTheBlit) {
    auto *s = row({1, 2, 3, 4, 5, 6});
    Rect from{0, 0, 4, 1}, to{2, 0, 6, 1};
    ASSERT_EQ(s->Blt(&to, s, &from, dx::DDBLT_WAIT, nullptr), dx::DD_OK);
    // Source and target overlap in columns 2 and 3. Copying in place from left to right would read
    // pixels already overwritten and give 1, 2, 1, 2, 1, 2.
    EXPECT_EQ(pixels_of(s, 6, 1), (std::vector<uint32_t>{1, 2, 1, 2, 3, 4}));
    // The same overlap the other way: columns 2 to 5 move to 0 to 3. Here an in-place copy from
    // right to left would go wrong, so the two blits together rule out a fixed direction.
    ASSERT_EQ(s->BltFast(0, 0, s, &to, dx::DDBLTFAST_WAIT), dx::DD_OK);
    EXPECT_EQ(pixels_of(s, 6, 1), (std::vector<uint32_t>{1, 2, 3, 4, 3, 4}));
}

TEST_F(Surfaces, BltFastPlacesWithoutStretchingAndRefusesWhatDoesNotFit) {
    auto *src = surface(3, 2);
    // Numbers the pixels row by row: 1, 2, 3 on top and 4, 5, 6 below.
    for (int i = 0; i < 6; ++i) poke(src, i % 3, i / 3, static_cast<uint32_t>(i + 1));
    auto *dst = surface(5, 4);
    ASSERT_EQ(dst->BltFast(2, 2, src, nullptr, dx::DDBLTFAST_WAIT), dx::DD_OK);
    EXPECT_EQ(pixels_of(dst, 5, 4), (std::vector<uint32_t>{0, 0, 0, 0, 0,  //
                                                           0, 0, 0, 0, 0,  //
                                                           0, 0, 1, 2, 3,  //
                                                           0, 0, 4, 5, 6}));
    // Columns 1 and 2 of both rows, that is 2, 3 over 5, 6. Column 2 of the target is therefore
    // not touched.
    Rect part{1, 0, 3, 2};
    ASSERT_EQ(dst->BltFast(0, 0, src, &part, dx::DDBLTFAST_NOCOLORKEY), dx::DD_OK);
    EXPECT_EQ(peek(dst, 0, 0), 2u);
    EXPECT_EQ(peek(dst, 1, 1), 6u);
    EXPECT_EQ(peek(dst, 2, 0), 0u);

    auto *clean = surface(5, 4);
    // Three columns from x = 3 end at 6, past the width of 5. Below, two rows from y = 3 end at 5,
    // past the height of 4. Neither is clipped to fit.
    EXPECT_EQ(clean->BltFast(3, 0, src, nullptr, dx::DDBLTFAST_WAIT), dx::DDERR_INVALIDRECT);
    EXPECT_EQ(clean->BltFast(0, 3, src, nullptr, dx::DDBLTFAST_WAIT), dx::DDERR_INVALIDRECT);
    // Adding the width of 3 to this x in 32 bits wraps round to 2, which would look as if it
    // fitted.
    EXPECT_EQ(clean->BltFast(0xFFFFFFFFu, 0, src, nullptr, dx::DDBLTFAST_WAIT), dx::DDERR_INVALIDRECT);
    EXPECT_EQ(clean->BltFast(0, 0, nullptr, nullptr, dx::DDBLTFAST_WAIT), dx::DDERR_INVALIDPARAMS);
    for (uint32_t v : pixels_of(clean, 5, 4)) ASSERT_EQ(v, 0u);
}

TEST_F(Surfaces, BlitsBetweenFormatsAndUnknownFlagsAreRefused) {
    dx::DDSURFACEDESC2 desc = offscreen_desc(4, 4);
    // The described format counts when this flag is set; without it the surface would take the
    // display's format 1 and the blits below would match.
    desc.flags |= dx::DDSD_PIXELFORMAT;
    desc.pixel_format = dx::pixel_format_of(4);
    dx::IDirectDrawSurface7 *wide = nullptr;
    ASSERT_EQ(dd->CreateSurface(&desc, &wide, nullptr), dx::DD_OK);
    made.push_back(wide);
    auto *s = surface(4, 4);
    EXPECT_EQ(s->Blt(nullptr, wide, nullptr, dx::DDBLT_WAIT, nullptr), dx::DDERR_INVALIDPIXELFORMAT);
    EXPECT_EQ(s->BltFast(0, 0, wide, nullptr, dx::DDBLTFAST_WAIT), dx::DDERR_INVALIDPIXELFORMAT);
    // Neither a source surface nor a colour fill is given, so there is nothing to draw.
    EXPECT_EQ(s->Blt(nullptr, nullptr, nullptr, dx::DDBLT_WAIT, nullptr), dx::DDERR_INVALIDPARAMS);
    constexpr uint32_t rop = 0x20000;
    // The surface is its own source here, so format and size agree and the flag is left as the
    // reason for the refusal.
    EXPECT_EQ(s->Blt(nullptr, s, nullptr, rop, nullptr), dx::DDERR_UNSUPPORTED);
    EXPECT_EQ(s->BltFast(0, 0, s, nullptr, dx::DDBLTFAST_DESTCOLORKEY), dx::DDERR_UNSUPPORTED);
}

// ---- Creation ------------------------------------------------------------------------

TEST_F(Surfaces, CreationTakesTheDescribedFormatCapsAndKey) {
    dx::DDSURFACEDESC2 desc = offscreen_desc(10, 6, dx::DDSCAPS_TEXTURE | dx::DDSCAPS_VIDEOMEMORY);
    desc.flags |= dx::DDSD_PIXELFORMAT | dx::DDSD_CKSRCBLT | dx::DDSD_TEXTURESTAGE;
    // Five bits each for red, green and blue with the top bit as alpha. The surface counts as
    // format 2, and the alpha mask must still come back from GetPixelFormat.
    desc.pixel_format =
        dx::DDPIXELFORMAT{32, dx::DDPF_RGB | dx::DDPF_ALPHAPIXELS, 0, 16, 0x7C00, 0x03E0, 0x001F, 0x8000};
    desc.ck_src_blt = dx::DDCOLORKEY{0x1F, 0x1F};
    dx::IDirectDrawSurface7 *t = nullptr;
    ASSERT_EQ(dd->CreateSurface(&desc, &t, nullptr), dx::DD_OK);
    made.push_back(t);
    EXPECT_EQ(surface_format(t), 2);
    EXPECT_EQ(surface_caps(t), dx::DDSCAPS_TEXTURE | dx::DDSCAPS_VIDEOMEMORY);
    dx::DDPIXELFORMAT pf{};
    ASSERT_EQ(t->GetPixelFormat(&pf), dx::DD_OK);
    EXPECT_EQ(pf.alpha_mask, 0x8000u);
    dx::DDCOLORKEY key{};
    ASSERT_EQ(t->GetColorKey(dx::DDCKEY_SRCBLT, &key), dx::DD_OK);
    EXPECT_EQ(key.low, 0x1Fu);
    dx::DDSURFACEDESC2 got{};
    got.size = sizeof got;
    ASSERT_EQ(t->GetSurfaceDesc(&got), dx::DD_OK);
    EXPECT_EQ(got.width, 10u);
    EXPECT_EQ(got.height, 6u);
    EXPECT_EQ(got.caps.caps, dx::DDSCAPS_TEXTURE | dx::DDSCAPS_VIDEOMEMORY);
    // A description gives no access to the pixels; a Lock is needed for a pointer.
    EXPECT_EQ(got.surface, nullptr);
    EXPECT_TRUE(got.flags & dx::DDSD_CKSRCBLT);

    // No memory named: video memory. No format named: the display's.
    auto *plain = make_surface(dd, 2, 2);
    made.push_back(plain);
    // Zero caps, so neither system nor video memory is asked for.
    dx::DDSURFACEDESC2 d2 = offscreen_desc(2, 2, 0);
    dx::IDirectDrawSurface7 *video = nullptr;
    ASSERT_EQ(dd->CreateSurface(&d2, &video, nullptr), dx::DD_OK);
    made.push_back(video);
    EXPECT_EQ(surface_caps(video), dx::DDSCAPS_VIDEOMEMORY);
    EXPECT_EQ(surface_format(video), 1);
    EXPECT_EQ(surface_caps(plain), dx::DDSCAPS_SYSTEMMEMORY);
}

// One description that CreateSurface must refuse, with the error it must give. what is printed
// when a check fails, since all cases share one loop.
struct BadCreate {
    const char *what;
    dx::DDSURFACEDESC2 desc;
    dx::HResult error;
};

// Changes a copy, so every case starts from the same valid base and differs from it in a single
// respect. The lambdas passed in capture nothing, which lets them convert to a plain function
// pointer.
dx::DDSURFACEDESC2 with(dx::DDSURFACEDESC2 d, void (*change)(dx::DDSURFACEDESC2 &)) {
    change(d);
    return d;
}

TEST_F(Surfaces, CreationRefusesWhatCannotBeMade) {
    const dx::DDSURFACEDESC2 base = offscreen_desc(8, 8);
    const BadCreate cases[] = {
        {"size field", with(base, [](dx::DDSURFACEDESC2 &d) { d.size = 108; }), dx::DDERR_INVALIDPARAMS},
        {"no width", with(base, [](dx::DDSURFACEDESC2 &d) { d.flags &= ~dx::DDSD_WIDTH; }), dx::DDERR_INVALIDPARAMS},
        {"zero height", with(base, [](dx::DDSURFACEDESC2 &d) { d.height = 0; }), dx::DDERR_INVALIDPARAMS},
        {"huge", with(base, [](dx::DDSURFACEDESC2 &d) { d.width = 100000; }), dx::DDERR_INVALIDPARAMS},
        {"two memories",
         with(base, [](dx::DDSURFACEDESC2 &d) { d.caps.caps = dx::DDSCAPS_SYSTEMMEMORY | dx::DDSCAPS_VIDEOMEMORY; }),
         dx::DDERR_INVALIDCAPS},
        {"4444",
         with(base,
              [](dx::DDSURFACEDESC2 &d) {
                  d.flags |= dx::DDSD_PIXELFORMAT;
                  // Has 16 bits like formats 1 and 2, but four bits to each channel, so the masks
                  // and not just the bit count decide what is supported.
                  d.pixel_format = {32, dx::DDPF_RGB | dx::DDPF_ALPHAPIXELS, 0, 16, 0xF00, 0xF0, 0xF, 0xF000};
              }),
         dx::DDERR_INVALIDPIXELFORMAT},
        {"fourcc",
         with(base,
              [](dx::DDSURFACEDESC2 &d) {
                  d.flags |= dx::DDSD_PIXELFORMAT;
                  d.pixel_format = dx::pixel_format_of(4);
                  // The masks stay those of format 4; the flags alone make the format unusable.
                  d.pixel_format.flags = dx::DDPF_FOURCC;
              }),
         dx::DDERR_INVALIDPIXELFORMAT},
        {"no format",
         with(base,
              [](dx::DDSURFACEDESC2 &d) {
                  d.flags |= dx::DDSD_PIXELFORMAT;
                  // The flag says that a format is given, so an empty one is an error and does not
                  // fall back to the display's.
                  d.pixel_format = dx::DDPIXELFORMAT{};
              }),
         dx::DDERR_INVALIDPIXELFORMAT},
    };
    for (const BadCreate &c : cases) {
        dx::DDSURFACEDESC2 d = c.desc;
        // Starts as a junk non-null pointer, so the check for null proves that a failed call
        // clears the output.
        auto *s = reinterpret_cast<dx::IDirectDrawSurface7 *>(0x1234);
        EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), c.error) << c.what;
        EXPECT_EQ(s, nullptr) << c.what;
    }
    dx::DDSURFACEDESC2 d = base;
    dx::IDirectDrawSurface7 *s = nullptr;
    // The description is valid and an outer object is the one thing wrong, as COM aggregation is
    // not supported.
    EXPECT_EQ(dd->CreateSurface(&d, &s, reinterpret_cast<void *>(dd)), dx::DDERR_NOAGGREGATION);
    EXPECT_EQ(dd->CreateSurface(&d, nullptr, nullptr), dx::DDERR_INVALIDPARAMS);
}

TEST_F(Surfaces, SurfacesNeedACooperativeLevel) {
    // The fixture's object can already create surfaces, so the refusal needs one whose level has
    // not been set.
    auto *fresh = create_ddraw(1, 8, 8);
    dx::DDSURFACEDESC2 desc = offscreen_desc(4, 4);
    dx::IDirectDrawSurface7 *s = nullptr;
    EXPECT_EQ(fresh->CreateSurface(&desc, &s, nullptr), dx::DDERR_NOCOOPERATIVELEVELSET);
    EXPECT_EQ(fresh->SetCooperativeLevel(nullptr, 0), dx::DDERR_INVALIDPARAMS);
    ASSERT_EQ(fresh->SetCooperativeLevel(nullptr, dx::DDSCL_NORMAL), dx::DD_OK);
    ASSERT_EQ(fresh->CreateSurface(&desc, &s, nullptr), dx::DD_OK);
    // This surface is not in the fixture's list, and it must go before the object that made it.
    s->Release();
    fresh->Release();
}

TEST_F(Surfaces, OneDisplaySurfaceAtATimeInTheDisplayMode) {
    dx::DDSURFACEDESC2 desc{};
    desc.size = sizeof desc;
    // No size or format is given; the display surface takes both from the current mode, 64 x 48 in
    // format 1.
    desc.flags = dx::DDSD_CAPS;
    desc.caps.caps = dx::DDSCAPS_PRIMARYSURFACE;
    dx::IDirectDrawSurface7 *display = nullptr, *second = nullptr;
    ASSERT_EQ(dd->CreateSurface(&desc, &display, nullptr), dx::DD_OK);
    EXPECT_EQ(dd->CreateSurface(&desc, &second, nullptr), dx::DDERR_PRIMARYSURFACEALREADYEXISTS);
    dx::DDSURFACEDESC2 got{};
    got.size = sizeof got;
    ASSERT_EQ(display->GetSurfaceDesc(&got), dx::DD_OK);
    EXPECT_EQ(got.width, 64u);
    EXPECT_EQ(got.height, 48u);
    EXPECT_EQ(dx::format_code(got.pixel_format), 1);
    // Gives up the display surface, so that a new one can be created after the mode change.
    display->Release();

    ASSERT_EQ(dd->vtbl->SetDisplayMode(dd, 320, 200, 32, 0, 0), dx::DD_OK);
    dx::DDSURFACEDESC2 mode{};
    mode.size = sizeof mode;
    ASSERT_EQ(dd->GetDisplayMode(&mode), dx::DD_OK);
    EXPECT_EQ(mode.width, 320u);
    // 32 bits per pixel selects format 4, and the next display surface must follow the new mode
    // rather than the one the object was created with.
    EXPECT_EQ(dx::format_code(mode.pixel_format), 4);
    ASSERT_EQ(dd->CreateSurface(&desc, &display, nullptr), dx::DD_OK);
    EXPECT_EQ(surface_format(display), 4);
    display->Release();
    // No format code stands for 8 bits per pixel, so the mode is refused.
    EXPECT_EQ(dd->vtbl->SetDisplayMode(dd, 320, 200, 8, 0, 0), dx::DDERR_UNSUPPORTED);
}

}  // namespace
}  // namespace quorb::standin::test
