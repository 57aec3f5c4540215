// Olvane_BlitFX: each effect, with the colour and with the blend buffer,
// in every source format it takes, exact; what it writes back into the
// source; clipping; the plain-blit mode.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "pictures.h"

namespace {

using namespace pic;

enum Effect : int32_t { MOVE = 1, HALF = 32, ADD = 64, SUB = 128, MULT_BLEND = 1024, MULT = 8192 };

// op on each field of a and b (stored values of format f); bits outside the
// fields come out 0.
uint32_t per_field(int32_t f, uint32_t a, uint32_t b, const std::function<uint32_t(uint32_t, uint32_t, int)> &op) {
    uint32_t r = 0;
    for (Field fl : fields_of(f).f) {
        uint32_t m = (1u << fl.bits) - 1;
        r |= (op(a >> fl.shift & m, b >> fl.shift & m, fl.bits) & m) << fl.shift;
    }
    return r;
}

uint32_t fx(int32_t effect, int32_t f, bool with_blend, uint32_t s, uint32_t o) {
    switch (effect) {
        case HALF:
            return per_field(f, s, o, [&](uint32_t a, uint32_t b, int) {
                return f == F555 && with_blend ? (a + b) >> 1 : (a >> 1) + (b >> 1);
            });
        case ADD:
            return per_field(f, s, o, [](uint32_t a, uint32_t b, int bits) {
                uint32_t m = (1u << bits) - 1;
                return a + b > m ? m : a + b;
            });
        case SUB: return per_field(f, s, o, [](uint32_t a, uint32_t b, int) { return a > b ? a - b : 0; });
        default:
            // Fields widened to 8 bits, multiplied, narrowed again.
            return per_field(f, s, o, [](uint32_t a, uint32_t b, int bits) {
                return ((a << (8 - bits)) * (b << (8 - bits)) >> 8) >> (8 - bits);
            });
    }
}

bool takes(int32_t effect, int32_t format) {
    return effect == MULT || format == F565 || format == F555 || format == XRGB;
}

struct FxCase {
    int32_t effect;
    bool with_blend;
};

class BlitFXEffect : public ::testing::TestWithParam<FxCase> {
protected:
    static void SetUpTestSuite() { Olvane_Init_Lib(); }
    void TearDown() override { Olvane_SetMMXState(CPU_CheckMMX()); }
};

// Source 24 × 5 (pitch padded), rectangle 1, 1 … 22, 4 to 3, 2 of a 30 × 6
// destination; the blend buffer is read at the source's coordinates.
TEST_P(BlitFXEffect, Exact) {
    const FxCase &c = GetParam();
    const uint32_t colour = 0x00C87F33;
    for (int32_t f : all_formats)
        for (int32_t mmx : mmx_states()) {
            Olvane_SetMMXState(mmx);
            int32_t bpp = bytes_of(f);
            GuardedBuffer src(24, 5, f, 24 * bpp + 8), blend(24, 5, f), dest(30, 6, f);
            fill_random(src, 11);
            fill_random(blend, 12);
            fill_random(dest, 13);
            dest.bind();
            Olvane_SetSrcBuffer(src.pixels(), src.pitch(), f);
            Olvane_SetSrcBlendBuffer(blend.pixels(), blend.pitch(), f);
            Picture want_dest = picture_of(dest), want_src = picture_of(src), b = picture_of(blend);
            uint32_t o16 = to_format(colour, f);  // the colour as 16-bit arithmetic takes it
            bool draws = takes(c.effect, f) && (c.with_blend || c.effect != MULT_BLEND);
            if (draws)
                for (int32_t y = 0; y < 3; ++y)
                    for (int32_t x = 0; x < 21; ++x) {
                        uint32_t s = want_src.at(1 + x, 1 + y);
                        uint32_t other = c.with_blend ? b.at(1 + x, 1 + y) : is16(f) ? o16 : colour;
                        uint32_t &d = want_dest.at(3 + x, 2 + y), &sv = want_src.at(1 + x, 1 + y);
                        if (c.effect == MOVE) {
                            d = s;
                            sv = is16(f) ? o16 : colour;
                        } else if (c.with_blend || c.effect == MULT) {
                            d = fx(c.effect, f, c.with_blend, s, other);
                        } else if (c.effect == HALF) {
                            d = s;
                            sv = fx(c.effect, f, false, s, other);
                        } else {
                            d = sv = fx(c.effect, f, false, s, other);
                        }
                    }
            auto dest_before = dest.snapshot(), src_before = src.snapshot(), blend_before = blend.snapshot();
            Olvane_BlitFX(1, 1, 22, 4, 3, 2, 0, 0, c.effect, colour, c.with_blend ? 1 : 0, 0);
            EXPECT_TRUE(same(dest, want_dest)) << "dest, format " << f << " mmx " << mmx;
            EXPECT_TRUE(same(src, want_src)) << "source, format " << f << " mmx " << mmx;
            EXPECT_TRUE(dest.unchanged_outside(dest_before, {3, 2, 24, 5}));
            EXPECT_TRUE(src.unchanged_outside(src_before, {1, 1, 22, 4}));
            EXPECT_TRUE(blend.unchanged(blend_before));
        }
}

INSTANTIATE_TEST_SUITE_P(Effects, BlitFXEffect,
                         ::testing::Values(FxCase{MOVE, false}, FxCase{MOVE, true}, FxCase{HALF, false},
                                           FxCase{HALF, true}, FxCase{ADD, false}, FxCase{ADD, true},
                                           FxCase{SUB, false}, FxCase{SUB, true}, FxCase{MULT_BLEND, false},
                                           FxCase{MULT_BLEND, true}, FxCase{MULT, false}, FxCase{MULT, true}));

class BlitFX : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Olvane_Init_Lib(); }
};

// One source pixel, one blend pixel, one destination pixel, repeated along
// a row of nine.
uint32_t run_one(int32_t f, uint32_t s, uint32_t b, int32_t mode, uint32_t colour, int32_t use_blend,
                 uint32_t *source_after = nullptr) {
    GuardedBuffer src(9, 1, f), blend(9, 1, f), dest(9, 1, f);
    src.fill(s);
    blend.fill(b);
    dest.fill(0x5A5A5A5A & value_mask(f));
    dest.bind();
    Olvane_SetSrcBuffer(src.pixels(), src.pitch(), f);
    Olvane_SetSrcBlendBuffer(blend.pixels(), blend.pitch(), f);
    Olvane_BlitFX(0, 0, 9, 1, 0, 0, 0, 0, mode, colour, use_blend, 0);
    for (int32_t x = 1; x < 9; ++x) EXPECT_EQ(dest.get(x, 0), dest.get(0, 0));
    if (source_after) *source_after = src.get(0, 0);
    return dest.get(0, 0);
}

TEST_F(BlitFX, WorkedExamples) {
    // Red saturates at 31.
    EXPECT_EQ(run_one(F565, 0xF800, 0x0800, ADD, 0, 1), 0xF800u);
    // 255, 64, 32 times 128 each.
    EXPECT_EQ(run_one(XRGB, 0x00FF4020, 0, MULT, 0x808080, 0), 0x007F2010u);
    // Move: the picture goes to the destination, the source becomes black.
    uint32_t after = 1;
    EXPECT_EQ(run_one(XRGB, 0x00123456, 0, MOVE, 0, 0, &after), 0x00123456u);
    EXPECT_EQ(after, 0u);
    // The move writes the colour word whole on 32-bit sources, converted on 16-bit ones.
    run_one(XRGB, 0x00123456, 0, MOVE, 0xAB00FF00, 0, &after);
    EXPECT_EQ(after, 0xAB00FF00u);
    run_one(F555, 0x1234, 0, MOVE, 0x00FF00FF, 1, &after);
    EXPECT_EQ(after, 0x7C1Fu);
    // Bit 0 is ignored outside mode 0.
    EXPECT_EQ(run_one(F565, 0xFFFF, 0x0841, HALF | 1, 0, 1), run_one(F565, 0xFFFF, 0x0841, HALF, 0, 1));
    EXPECT_EQ(run_one(F565, 0xFFFF, 0x0841, HALF, 0, 1), 0x7C0Fu);  // 15 + 0, 31 + 1, 15 + 0
    // The 555 mix with the blend buffer rounds the sum, with the colour each half.
    EXPECT_EQ(run_one(F555, 0x0421, 0x0421, HALF, 0, 1), 0x0421u);  // (1 + 1) / 2 = 1 per field
    uint32_t mixed = 0;
    run_one(F555, 0x0421, 0, HALF, 0x080808, 0, &mixed);                // 1/2 + 1/2 = 0 per field
    EXPECT_EQ(mixed, 0u);
    // Subtract floors at 0 per field; in 32-bit formats the top byte goes.
    EXPECT_EQ(run_one(XRGB, 0xFF102030, 0x00203010, SUB, 0, 1), 0x00000020u);
}

TEST_F(BlitFX, ModesThatDrawNothing) {
    const struct {
        int32_t format, mode, use_blend;
    } cases[] = {
        {XRGB, MULT_BLEND, 0}, {XRGB, 16, 1}, {XRGB, 16, 0}, {XRGB, 2048, 1}, {XRGB, 256, 1},
        {F565, MULT_BLEND, 2},  // use_blend must be exactly 1
        {RGB24, HALF, 1}, {RGB24, ADD, 0}, {RGB24, SUB, 1}, {RGB24, MOVE, 0}, {RGB24, MULT_BLEND, 1},
        {ARGB, HALF, 1},  {ARGB, ADD, 0},  {ARGB, SUB, 1},  {ARGB, MOVE, 0},  {ARGB, MULT_BLEND, 1},
    };
    for (auto c : cases) {
        GuardedBuffer src(9, 2, c.format), blend(9, 2, c.format), dest(9, 2, c.format);
        fill_random(src, 1);
        fill_random(blend, 2);
        fill_random(dest, 3);
        dest.bind();
        Olvane_SetSrcBuffer(src.pixels(), src.pitch(), c.format);
        Olvane_SetSrcBlendBuffer(blend.pixels(), blend.pitch(), c.format);
        auto d = dest.snapshot(), s = src.snapshot();
        Olvane_BlitFX(0, 0, 9, 2, 0, 0, 0, 0, c.mode, 0x808080, c.use_blend, 0);
        EXPECT_TRUE(dest.unchanged(d)) << c.format << " mode " << c.mode;
        EXPECT_TRUE(src.unchanged(s)) << c.format << " mode " << c.mode;
    }
}

TEST_F(BlitFX, AlphaAndRGB24SourcesStillTakeThePlainBlitAndTheMultiply) {
    GuardedBuffer src(4, 1, ARGB), dest(4, 1, XRGB);
    src.fill(0x80FF0000);
    dest.fill(0x000000FF);
    dest.bind();
    Olvane_SetSrcBuffer(src.pixels(), src.pitch(), ARGB);
    Olvane_BlitFX(0, 0, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(dest.get(2, 0), 0x007F007Fu);
    GuardedBuffer s24(4, 1, RGB24), d24(4, 1, RGB24);
    s24.fill(0xFF4020);
    d24.fill(0);
    d24.bind();
    Olvane_SetSrcBuffer(s24.pixels(), s24.pitch(), RGB24);
    Olvane_BlitFX(0, 0, 4, 1, 0, 0, 0, 0, MULT, 0x808080, 0, 0);
    EXPECT_EQ(d24.get(3, 0), 0x7F2010u);
}

// Mode 0 with the flag is the plain transparent blit, its clipping included.
TEST_F(BlitFX, PlainModeIsTheBlit) {
    for (auto [dx, dy] : {std::pair{-4, 3}, std::pair{25, 3}, std::pair{10, -2}, std::pair{10, 20}, std::pair{30, 3}}) {
        GuardedBuffer src(12, 8, F565), a(32, 24, F565), b(32, 24, F565);
        fill_random(src, 7);
        for (int32_t x = 0; x < 12; x += 3) src.set(x, 2, 0xF81F);
        fill_random(a, 8);
        fill_random(b, 8);
        Olvane_SetSrcBuffer(src.pixels(), src.pitch(), F565);
        a.bind({2, 1, 30, 22});
        Olvane_Blit(1, 1, 11, 7, dx, dy, 0x00FF00FF, 1);
        b.bind({2, 1, 30, 22});
        Olvane_BlitFX(1, 1, 11, 7, dx, dy, 1, 0x00FF00FF, 0, 0, 0, 0);
        EXPECT_TRUE(same(b, picture_of(a))) << dx << ", " << dy;
    }
    // A source 4 pixels left of the viewport shows from column sx1 + 4.
    GuardedBuffer src(10, 1, XRGB), dest(12, 1, XRGB);
    for (int32_t x = 0; x < 10; ++x) src.set(x, 0, 0x10 + x);
    dest.fill(0);
    dest.bind({4, 0, 12, 1});
    Olvane_SetSrcBuffer(src.pixels(), src.pitch(), XRGB);
    Olvane_BlitFX(0, 0, 10, 1, 0, 0, 1, 0x00FFFFFF, 0, 0, 0, 0);
    EXPECT_EQ(dest.get(4, 0), 0x14u);
    EXPECT_EQ(dest.get(3, 0), 0u);
}

// The effects clip like the blit: only the visible part is written, and
// only the matching part of the source is rewritten.
TEST_F(BlitFX, EffectsClipAgainstEveryEdge) {
    const Rect view{4, 3, 28, 20};
    for (auto [dx, dy] : {std::pair{-2, 8}, std::pair{22, 8}, std::pair{10, 0}, std::pair{10, 17}, std::pair{-3, -2},
                          std::pair{25, 18}, std::pair{28, 8}, std::pair{10, 20}, std::pair{-6, 8}})
        for (int32_t mmx : mmx_states()) {
            Olvane_SetMMXState(mmx);
            GuardedBuffer src(14, 8, F565), dest(32, 24, F565);
            fill_random(src, 21);
            fill_random(dest, 22);
            dest.bind(view);
            Olvane_SetSrcBuffer(src.pixels(), src.pitch(), F565);
            Picture want_dest = picture_of(dest), want_src = picture_of(src);
            uint32_t o = to_format(0x404040, F565);
            for (int32_t y = view.top; y < view.bottom; ++y)
                for (int32_t x = view.left; x < view.right; ++x) {
                    int32_t u = x - dx, v = y - dy;
                    if (u < 0 || u >= 10 || v < 0 || v >= 6) continue;
                    uint32_t r = fx(ADD, F565, false, want_src.at(2 + u, 1 + v), o);
                    want_dest.at(x, y) = want_src.at(2 + u, 1 + v) = r;
                }
            auto before = dest.snapshot();
            Olvane_BlitFX(2, 1, 12, 7, dx, dy, 0, 0, ADD, 0x404040, 0, 0);
            EXPECT_TRUE(same(dest, want_dest)) << dx << ", " << dy;
            EXPECT_TRUE(same(src, want_src)) << dx << ", " << dy;
            EXPECT_TRUE(dest.unchanged_outside(before, view));
        }
}

// The effects work in the source's layout; a destination or blend buffer of
// another layout is refused rather than walked with the wrong pixel size.
TEST_F(BlitFX, MismatchedLayoutsAreRefused) {
    GuardedBuffer src(8, 2, F565), blend(8, 2, F565), wide(8, 2, XRGB);
    fill_random(src, 1);
    fill_random(blend, 2);
    fill_random(wide, 3);
    Olvane_SetSrcBuffer(src.pixels(), src.pitch(), F565);
    Olvane_SetSrcBlendBuffer(blend.pixels(), blend.pitch(), F565);
    wide.bind();
    auto w = wide.snapshot(), s = src.snapshot();
    Olvane_BlitFX(0, 0, 8, 2, 0, 0, 0, 0, ADD, 0x101010, 0, 0);
    EXPECT_TRUE(wide.unchanged(w));
    EXPECT_TRUE(src.unchanged(s));
    // A blend buffer of another format, with a matching destination.
    GuardedBuffer dest(8, 2, F565);
    fill_random(dest, 4);
    dest.bind();
    Olvane_SetSrcBlendBuffer(wide.pixels(), wide.pitch(), XRGB);
    auto d = dest.snapshot();
    Olvane_BlitFX(0, 0, 8, 2, 0, 0, 0, 0, ADD, 0, 1, 0);
    EXPECT_TRUE(dest.unchanged(d));
    // The colour variant does not read the blend buffer and still draws.
    Olvane_BlitFX(0, 0, 8, 2, 0, 0, 0, 0, MULT, 0xFFFFFF, 0, 0);
    EXPECT_FALSE(dest.unchanged(d));
    // 32-bit words with and without alpha share one layout.
    GuardedBuffer a(8, 2, ARGB), x(8, 2, XRGB);
    a.fill(0x80FF4020);
    x.fill(0);
    x.bind();
    Olvane_SetSrcBuffer(a.pixels(), a.pitch(), ARGB);
    Olvane_BlitFX(0, 0, 8, 2, 0, 0, 0, 0, MULT, 0x808080, 0, 0);
    EXPECT_EQ(x.get(5, 1), 0x007F2010u);
}

}  // namespace
