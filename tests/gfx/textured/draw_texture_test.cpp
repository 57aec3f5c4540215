// Olvane_DrawTexture through the exports: clipping on every viewport edge,
// the direct path, mask compression on and off, each texel effect and the
// output cases that are easiest to state as numbers.
#include <gtest/gtest.h>

#include <algorithm>

#include "model.h"

namespace {

using namespace model;

struct Rec {
    OlvaneSpriteDrawMode *p;
    explicit Rec(OlvaneSpriteDrawMode *r) : p(r) {}
    ~Rec() { TPD_Free(p); }
    OlvaneSpriteDrawMode *operator->() const { return p; }
};

class DrawTexture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Olvane_Init_Lib(); }
};

// One row of texels in a 32-bit source, drawn once onto a 32-bit (or other)
// destination row; returns what the destination row holds after.
std::vector<uint32_t> draw_row(const std::vector<uint32_t> &texels, int32_t src_format, int32_t dest_format,
                               OlvaneSpriteDrawMode *rec, uint32_t mask, const std::vector<uint32_t> &under) {
    const int32_t n = int32_t(texels.size());
    Texture t(n, 1, src_format, 1);
    for (int32_t i = 0; i < n; ++i) t.buf.set(i, 0, texels[size_t(i)]);
    t.desc.mask_colour = int32_t(mask);
    GuardedBuffer d(n + 2, 3, dest_format);
    d.fill(0);
    for (int32_t i = 0; i < n; ++i) d.set(i + 1, 1, under[size_t(i)]);
    d.bind();
    auto before = d.snapshot();
    Olvane_DrawTexture(&t.desc, 1, 1, rec);
    EXPECT_TRUE(d.unchanged_outside(before, {1, 1, n + 1, 2}));
    std::vector<uint32_t> out;
    for (int32_t i = 0; i < n; ++i) out.push_back(d.get(i + 1, 1));
    return out;
}

TEST_F(DrawTexture, TintMultipliesEachChannel) {
    Rec r(TPD_BuildSpriteDrawMode(1, 0x808080, 0, 0));
    EXPECT_EQ(draw_row({0x00FF40C8}, XRGB, XRGB, r.p, 0x123456, {0}), std::vector<uint32_t>{0x007F2064});
}

// Without mask compression every texel is fetched; the masked flag then only
// matters on the direct path, which tests whole words.
TEST_F(DrawTexture, MaskCompressionOffDrawsMaskTexelsExceptOnTheDirectPath) {
    Rec r(TPD_BuildSpriteDrawMode(1, 0xFFFFFF, 0, 0));
    TPD_SetMaskCompression(r.p, 0);
    EXPECT_EQ(draw_row({0xF81F, 0x07E0}, F565, F565, r.p, 0xF800F8, {0x1111, 0x2222}),
              (std::vector<uint32_t>{0xF81F, 0x07E0}));
    EXPECT_EQ(draw_row({0x00F800F8, 0x0007E000}, XRGB, XRGB, r.p, 0x00F800F8, {0x1111, 0x2222}),
              (std::vector<uint32_t>{0x1111, 0x0007E000}));
    // The direct path compares all 32 bits.
    EXPECT_EQ(draw_row({0x01F800F8}, XRGB, XRGB, r.p, 0x00F800F8, {0x1111}), std::vector<uint32_t>{0x01F800F8});
    TPD_SetMaskCompression(r.p, 1);
    EXPECT_EQ(draw_row({0xF81F, 0x07E0}, F565, F565, r.p, 0xF800F8, {0x1111, 0x2222}),
              (std::vector<uint32_t>{0x1111, 0x07E0}));
}

// Unmasked: the uncovered pixels get the mask colour in the destination's
// format; a row with nothing but mask texels is left alone.
TEST_F(DrawTexture, UnmaskedFillsGapsWithTheMaskColour) {
    Rec r(TPD_BuildSpriteDrawMode(0, 0xFFFFFF, 0, 0));
    EXPECT_EQ(draw_row({0xF81F, 0x1234, 0xF81F, 0xF81F, 0x4321, 0xF81F}, F565, F565, r.p, 0xF800F8,
                       {1, 2, 3, 4, 5, 6}),
              (std::vector<uint32_t>{0xF81F, 0x1234, 0xF81F, 0xF81F, 0x4321, 0xF81F}));
    EXPECT_EQ(draw_row({0xF81F, 0xF81F}, F565, F565, r.p, 0xF800F8, {1, 2}), (std::vector<uint32_t>{1, 2}));
    // The mask as the 565 source holds it, onto a 32-bit destination.
    EXPECT_EQ(draw_row({0xF81F, 0x0000}, F565, XRGB, r.p, 0xFF07FF, {1, 2}),
              (std::vector<uint32_t>{0x00F800F8, 0}));
}

TEST_F(DrawTexture, AddAndSubtractOnThirtyTwoBits) {
    Rec r(TPD_BuildSpriteDrawMode(1, 0xFFFFFF, 0, 0));
    TPD_SetOutputEffect(r.p, 4, 0, 0);
    EXPECT_EQ(draw_row({0x00808080}, XRGB, XRGB, r.p, 1, {0x00A0A0A0}), std::vector<uint32_t>{0x00FFFFFF});
    TPD_SetOutputEffect(r.p, 5, 0, 0);
    EXPECT_EQ(draw_row({0x00808080}, XRGB, XRGB, r.p, 1, {0x00404040}), std::vector<uint32_t>{0});
    // Output mode 0 draws nothing.
    TPD_SetOutputEffect(r.p, 2, 0, 0);
    EXPECT_EQ(draw_row({0x00808080}, XRGB, XRGB, r.p, 1, {0x00404040}), std::vector<uint32_t>{0x00404040});
}

// A format-5 source under the masked flag goes through its alpha whatever the
// output mode.
TEST_F(DrawTexture, AlphaSourceBlendsInsteadOfAdding) {
    Rec r(TPD_BuildSpriteDrawMode(1, 0xFFFFFF, 0, 0));
    TPD_SetOutputEffect(r.p, 4, 0, 0);
    EXPECT_EQ(draw_row({0x80FF0000, 0x00FFFFFF, 0xFD102030}, ARGB, XRGB, r.p, 1, {0x000000FF, 5, 6}),
              (std::vector<uint32_t>{0x007F007F, 5, 0xFD102030}));
    EXPECT_EQ(draw_row({0x80F800F8, 0xE8F800F8, 0x07F800F8}, ARGB, F565, r.p, 1, {0x001F, 0x001F, 0x001F}),
              (std::vector<uint32_t>{0x781F, 0xF81F, 0x001F}));
}

TEST_F(DrawTexture, FiveFiveFiveWhiteIsFetchedAsF8F8F8) {
    Rec r(TPD_BuildSpriteDrawMode(0, 0xFFFFFF, 0, 0));
    EXPECT_EQ(draw_row({0x7FFF}, F555, XRGB, r.p, 0, {0}), std::vector<uint32_t>{0x00F8F8F8});
}

struct EffectCase {
    int32_t type, p1, p2, p3;
    uint32_t want;
};
class TexelEffect : public ::testing::TestWithParam<EffectCase> {
protected:
    static void SetUpTestSuite() { Olvane_Init_Lib(); }
};

// Texel 0x40FF40C8 through one effect (added with the library's own lines as
// buffers), written whole onto a 32-bit destination. The gouraud effects see
// the white of an unlit texture.
TEST_P(TexelEffect, GivesItsBytes) {
    const EffectCase &c = GetParam();
    Rec r(TPD_Alloc());
    TPD_SetMaskCompression(r.p, 0);
    TPD_AddTexelEffect(r.p, c.type, nullptr, nullptr, c.p1, c.p2, c.p3, 0);
    std::vector<uint32_t> row(9, 0x40FF40C8);
    EXPECT_EQ(draw_row(row, XRGB, XRGB, r.p, 0, std::vector<uint32_t>(9, 0)), std::vector<uint32_t>(9, c.want));
}

INSTANTIATE_TEST_SUITE_P(
    Types, TexelEffect,
    ::testing::Values(EffectCase{1, int32_t(0x80808080), 0, 0, 0x207F2064},
                      EffectCase{2, 0x40404040, 0, 0, 0x80FF80FF}, EffectCase{3, 0x50505050, 0, 0, 0x00AF0078},
                      EffectCase{4, 0x00FF0000, 64, 0, 0x10FF1032}, EffectCase{5, 0, 0, 0, 0x20FE9FE3},
                      EffectCase{6, 0, 0, 0, 0x40FFFFFF}, EffectCase{7, 0, 0, 0, 0x00FE3FC7},
                      EffectCase{10, 0x12345678, 0, 0, 0x12345678}, EffectCase{11, 0x0F0F0F0F, 0, 0, 0x000F0008},
                      EffectCase{12, 0x01010101, 0, 0, 0x41FF41C9},
                      EffectCase{15, 0x40FF40C8, 0, 0x11223344, 0x11223344},
                      EffectCase{15, 0x40FF40C9, 0, 0x11223344, 0x40FF40C8},
                      // Not effects: passed over.
                      EffectCase{8, 0, 0, 0, 0x40FF40C8}, EffectCase{16, 0, 0, 0, 0x40FF40C8},
                      EffectCase{-1, 0, 0, 0, 0x40FF40C8}));

// The walk stops at the first entry of type 0.
TEST_F(DrawTexture, EffectListStopsAtTypeZero) {
    Rec r(TPD_Alloc());
    TPD_SetMaskCompression(r.p, 0);
    TPD_AddTexelEffect(r.p, 10, nullptr, nullptr, 0x11, 0, 0, 0);
    TPD_AddTexelEffect(r.p, 0, nullptr, nullptr, 0, 0, 0, 0);
    TPD_AddTexelEffect(r.p, 10, nullptr, nullptr, 0x22, 0, 0, 0);
    EXPECT_EQ(draw_row({0x40FF40C8}, XRGB, XRGB, r.p, 0, {0}), std::vector<uint32_t>{0x11});
}

TEST_F(DrawTexture, NothingWithoutSourceOrRecord) {
    GuardedBuffer d(8, 8, XRGB);
    d.fill_random(4);
    d.bind();
    auto before = d.snapshot();
    Rec r(TPD_Alloc());
    Texture t(4, 4, XRGB, 2);
    Olvane_DrawTexture(nullptr, 0, 0, r.p);
    Olvane_DrawTexture(&t.desc, 0, 0, nullptr);
    EXPECT_TRUE(d.unchanged(before));
}

TEST_F(DrawTexture, LeftOfTheViewportShowsTheTexelsFromTheClippedColumn) {
    Rec r(TPD_Alloc());
    Texture t(10, 10, XRGB, 9);
    GuardedBuffer d(20, 12, XRGB);
    d.fill(0);
    d.bind();
    auto before = d.snapshot();
    Olvane_DrawTexture(&t.desc, -3, 0, r.p);
    EXPECT_TRUE(d.unchanged_outside(before, {0, 0, 7, 10}));
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 7; ++x) ASSERT_EQ(d.get(x, y), t.raw(x + 3, y));
}

// Positions around a viewport inside a larger buffer: only the overlap is
// drawn, each pixel from its own texel; the direct path (32 to 32), the
// converting path and a masked one.
struct ClipCase {
    int32_t dest, src, mode;
};
class Clip : public ::testing::TestWithParam<ClipCase> {
protected:
    static void SetUpTestSuite() { Olvane_Init_Lib(); }
};

TEST_P(Clip, OnlyTheOverlapIsDrawn) {
    const ClipCase &c = GetParam();
    const quorb::test::Rect vp{5, 4, 25, 20};
    const int32_t TW = 10, TH = 8;
    Texture t(TW, TH, c.src, 5);
    t.desc.mask_colour = int32_t(0xFF000000);  // no texel of this seed has it
    Rec r(TPD_BuildSpriteDrawMode(c.mode, 0xFFFFFF, 0, 0));
    const int32_t xs[] = {-20, -4, 0, 5, 10, 15, 16, 24, 25, 40}, ys[] = {-20, -3, 0, 4, 8, 12, 13, 19, 20, 40};
    for (int32_t x : xs)
        for (int32_t y : ys) {
            GuardedBuffer d(32, 26, c.dest);
            d.fill_random(uint32_t(x * 100 + y));
            d.bind(vp);
            auto before = d.snapshot();
            Olvane_DrawTexture(&t.desc, x, y, r.p);
            quorb::test::Rect in{std::max(x, vp.left), std::max(y, vp.top), std::min(x + TW, vp.right),
                                 std::min(y + TH, vp.bottom)};
            SCOPED_TRACE(::testing::Message() << "at " << x << ", " << y);
            if (in.left >= in.right || in.top >= in.bottom) {
                ASSERT_TRUE(d.unchanged(before));
                continue;
            }
            ASSERT_TRUE(d.unchanged_outside(before, in));
            for (int32_t py = in.top; py < in.bottom; ++py)
                for (int32_t px = in.left; px < in.right; ++px)
                    ASSERT_EQ(d.get(px, py), to_format(texel_of(t.raw(px - x, py - y), c.src), c.dest))
                        << px << ", " << py;
        }
}

INSTANTIATE_TEST_SUITE_P(Paths, Clip,
                         ::testing::Values(ClipCase{XRGB, XRGB, 0}, ClipCase{XRGB, XRGB, 1}, ClipCase{F565, XRGB, 0},
                                           ClipCase{RGB24, F565, 1}, ClipCase{F555, RGB24, 0},
                                           ClipCase{ARGB, XRGB, 0}));

// A viewport wider than the texel line: the row is drawn whole, in pieces.
TEST_F(DrawTexture, WiderThanTheTexelLine) {
    const int32_t W = 4500;
    Texture t(W, 2, F565, 3);
    Rec r(TPD_Alloc());
    for (int32_t df : {F565, XRGB}) {
        GuardedBuffer d(W, 2, df);
        d.fill(0);
        d.bind();
        Olvane_DrawTexture(&t.desc, 0, 0, r.p);
        ASSERT_TRUE(d.guards_intact());
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < W; ++x) ASSERT_EQ(d.get(x, y), to_format(texel_of(t.raw(x, y), F565), df));
    }
}

}  // namespace

namespace {

// A descriptor from the library carries the pitch shift of a power-of-two
// pitch; rows read through it are the same rows.
TEST(DrawTexturePitchShift, PowerOfTwoPitchReadsTheSameRows) {
    Olvane_Init_Lib();
    model::Texture t(256, 4, model::XRGB, 8);
    OlvaneSurfaceDesc *src = Olvane_AllocSurfaceDesc(model::XRGB, t.buf.pixels(), t.buf.pitch(), 256, 4);
    ASSERT_EQ(src->pitch_shift, 10);
    for (int32_t mode : {0, int32_t(0x80000000u)})
        for (int32_t df : {model::F565, model::XRGB}) {
            OlvaneSpriteDrawMode *rec = TPD_BuildSpriteDrawMode(mode, 0xFFFFFF, 0, 0);
            model::GuardedBuffer a(256, 4, df), b(256, 4, df);
            a.fill(0), b.fill(0);
            a.bind();
            Olvane_DrawTexture(src, 0, 0, rec);
            b.bind();
            Olvane_DrawTexture(&t.desc, 0, 0, rec);
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = 0; x < 256; ++x) ASSERT_EQ(a.get(x, y), b.get(x, y)) << x << ", " << y;
            TPD_Free(rec);
        }
    Olvane_FreeSurfaceDesc(src);
}

}  // namespace
