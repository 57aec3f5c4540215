// Fade, grey scale, light and the light map on every format, with viewports
// away from the origin and padded rows.
#include <gtest/gtest.h>

#include <cmath>

#include "gfx/effects/model.h"

namespace {

using namespace effects_model;

// SetUp initialises the library before each test, so any of them can run alone. The shared
// viewport is smaller than the pictures it is used with, which leaves pixels on all four sides to
// reveal stray writes.
class ToneTest : public ::testing::Test {
protected:
    void SetUp() override { Olvane_Init_Lib(); }
    static constexpr Rect vp{3, 2, 17, 9};
};

uint32_t faded(uint32_t c, int32_t level) {
    // The percentage becomes a factor in 256ths, cut to a whole number: 50 gives 128 and 33 gives
    // 84. The cap of 1024 is four times, so levels 400 and 500 act the same, and negative levels
    // act as 0.
    double f = std::trunc(level * 0.01 * 256);
    f = f < 0 ? 0 : f > 1024 ? 1024 : f;
    uint32_t out = 0;
    // All four bytes are scaled, the top one included, and fractions are dropped: 0xFF × 128 / 256
    // is 0x7F.
    for (int k = 0; k < 4; ++k) out |= clamp8(std::floor(channel(c, k) * f / 256)) << (8 * k);
    return out;
}

TEST_F(ToneTest, FadeScalesEveryByteByTheLevel) {
    for (int32_t f : fm::all_formats)
        for (int32_t level : {50, 100, 0, -20, 33, 150, 400, 500, 1}) {
            Picture pic(21, 11, f, 7 + level, vp);
            const Picture before = pic;
            Olvane_FillRect_Fade(&pic.desc, level);
            EXPECT_TRUE(changed_as(before, pic, vp, [&](int32_t, int32_t, uint32_t c) { return faded(c, level); }))
                << "level " << level;
        }
}

TEST_F(ToneTest, FadeWorkedExamples) {
    struct Case {
        int32_t level;
        uint32_t in, out;
    };
    // At level 400 a byte of 0x30 becomes 0xC0, while 0x40 would reach 256 and stops at 0xFF.
    // Level 100 has the factor 256 and returns the word unchanged.
    const Case cases[] = {{50, 0x80FF4020, 0x407F2010}, {500, 0x10203040, 0x4080C0FF},
                          {400, 0x10203040, 0x4080C0FF}, {-1, 0xFFFFFFFF, 0}, {100, 0x89ABCDEF, 0x89ABCDEF}};
    for (const Case &c : cases) {
        Picture pic(5, 1, fm::XRGB, 1, Rect{0, 0, 5, 1});
        for (int32_t x = 0; x < 5; ++x) pic.buf.set(x, 0, c.in);
        Olvane_FillRect_Fade(&pic.desc, c.level);
        for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(pic.buf.get(x, 0), c.out) << c.level;
    }
}

TEST_F(ToneTest, GreyScaleWeighsTheChannelsAndKeepsTheTopByte) {
    for (int32_t f : fm::all_formats) {
        Picture pic(23, 10, f, 99, vp);
        const Picture before = pic;
        Olvane_FillRect_GreyScale(&pic.desc);
        EXPECT_TRUE(changed_as(before, pic, vp, [](int32_t, int32_t, uint32_t c) {
            // The weights add up to 1024, so white stays 255 and no clamp is needed. Pure green
            // gives 255 × 723 >> 10 = 180, which is 0xB4.
            const uint32_t g = (channel(c, 1) * 723 + channel(c, 2) * 225 + channel(c, 0) * 76) >> 10;
            return (c & 0xFF000000) | g << 16 | g << 8 | g;
        }));
    }
    struct Case {
        uint32_t in, out;
    };
    for (const Case &c : {Case{0x0000FF00, 0x00B4B4B4}, Case{0x00FF0000, 0x00383838}, Case{0x7F0000FF, 0x7F121212}}) {
        Picture pic(6, 1, fm::ARGB, 1, Rect{0, 0, 6, 1});
        for (int32_t x = 0; x < 6; ++x) pic.buf.set(x, 0, c.in);
        Olvane_FillRect_GreyScale(&pic.desc);
        for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(pic.buf.get(x, 0), c.out);
    }
}

TEST_F(ToneTest, EffectsOnNothingTouchNothing) {
    Picture pic(8, 8, fm::XRGB, 3, Rect{5, 5, 5, 8});  // empty viewport
    const auto before = pic.buf.snapshot();
    Olvane_FillRect_Fade(&pic.desc, 50);
    Olvane_FillRect_GreyScale(&pic.desc);
    Olvane_FillRect_Light(&pic.desc, 0, 0, 100, 1, 0);
    Olvane_FillRect_PhongMap(&pic.desc, 0, 0, 0xFFFFFF, 100, 1, 0);
    Olvane_FillRect_Blur(&pic.desc, 9);
    EXPECT_TRUE(pic.buf.unchanged(before));
    // The viewport is opened to 5 … 8 along with the unknown format. Otherwise the empty area
    // alone would explain why nothing changed.
    pic.desc.format = 9;
    pic.desc.vp_right = 8;
    Olvane_FillRect_Fade(&pic.desc, 50);
    Olvane_FillRect_GreyScale(&pic.desc);
    EXPECT_TRUE(pic.buf.unchanged(before));
    // There is no picture to compare after a null descriptor; the check is that both calls return.
    Olvane_FillRect_Fade(nullptr, 50);
    Olvane_FillRect_Blur(nullptr, 9);
    // A viewport reaching past the picture is cut to it.
    Picture wide(8, 4, fm::F565, 4, Rect{-4, -2, 40, 20});
    const Picture old = wide;
    // Level 0 makes the written area plain to see: the visible 8 by 4 pixels turn to 0, and
    // anything else in the buffer must keep its bytes.
    Olvane_FillRect_Fade(&wide.desc, 0);
    EXPECT_TRUE(changed_as(old, wide, Rect{0, 0, 8, 4}, [](int32_t, int32_t, uint32_t) { return 0u; }));
}

// (intensity − distance × fall-off) / 255, the distance from the centre in
// the picture's coordinates.
double light(int32_t x, int32_t y, int32_t cx, int32_t cy, float intensity, float falloff) {
    // For centre (10, 5), intensity 255 and fall-off 20, pixel (13, 9) is 5 away and gets (255 -
    // 100) / 255, about 0.61. The reciprocal stays a float on purpose of matching: it lies
    // slightly above 1 / 255, so 255 gives just over 1 and not just under.
    return (double(intensity) - std::sqrt(double((x - cx) * (x - cx) + (y - cy) * (y - cy))) * double(falloff)) * (1.0f / 255.0f);
}

TEST_F(ToneTest, LightScalesChannelsByDistance) {
    struct Case {
        int32_t cx, cy;
        float intensity, falloff;
    };
    // The centre may lie outside the picture, as (-4, 30) does. Intensities above 255 brighten
    // near pixels until they clamp, zero intensity gives black, and zero fall-off lights the whole
    // area evenly.
    const Case cases[] = {{10, 5, 255, 20}, {3, 2, 400, 31.5f}, {-4, 30, 600, 17}, {10, 5, 0, 1}, {12, 4, 90, 0}};
    for (int32_t f : fm::all_formats)
        for (const Case &c : cases) {
            Picture pic(22, 12, f, 31, vp);
            const Picture before = pic;
            // The last argument has no part in the expected colours. The tests pass 12345, 0 and
            // -1 for it.
            Olvane_FillRect_Light(&pic.desc, c.cx, c.cy, c.intensity, c.falloff, 12345);
            EXPECT_TRUE(changed_as(before, pic, vp, [&](int32_t x, int32_t y, uint32_t w) -> uint32_t {
                const double l = light(x, y, c.cx, c.cy, c.intensity, c.falloff);
                // A pixel the light does not reach becomes 0 with its top byte, whereas a lit
                // pixel keeps its top byte below. Written as a negation, the test also catches a
                // value that is not a number.
                if (!(l > 0)) return 0;
                // The light becomes 16.16 fixed point, cut down. With 155 / 255 that is 39835, and
                // a channel of 200 gives 200 × 39835 >> 16 = 121.
                const int64_t k = int64_t(l * 65536);
                uint32_t out = w & 0xFF000000;
                for (int ch = 0; ch < 3; ++ch) out |= clamp8(double((channel(w, ch) * k) >> 16)) << (8 * ch);
                return out;
            })) << c.cx << "," << c.cy;
        }
}

TEST_F(ToneTest, LightWorkedExamples) {
    Picture pic(16, 8, fm::XRGB, 5, Rect{4, 1, 16, 8});
    const Picture before = pic;
    // No fall-off at full intensity keeps the picture.
    Olvane_FillRect_Light(&pic.desc, 0, 0, 255, 0, 0);
    EXPECT_TRUE(pic.buf.unchanged(before.buf.snapshot()));
    // Farther than intensity / fall-off = 5 from (8, 4) is black; the
    // distance counts from the picture's origin, not the viewport's.
    Olvane_FillRect_Light(&pic.desc, 8, 4, 255, 51, 0);
    for (int32_t y = 1; y < 8; ++y)
        for (int32_t x = 4; x < 16; ++x) {
            const int32_t d2 = (x - 8) * (x - 8) + (y - 4) * (y - 4);
            // At a distance of exactly 5 the light is 255 - 5 × 51 = 0, which already counts as
            // dark, hence >= 25. Pixels between the centre and that ring are not checked here; the
            // table of cases above covers such partial light.
            if (d2 >= 25) {
                EXPECT_EQ(pic.buf.get(x, y), 0u) << x << "," << y;
            } else if (d2 == 0) {
                EXPECT_EQ(pic.buf.get(x, y), before.buf.get(x, y));
            }
        }
}

TEST_F(ToneTest, PhongMapPaintsOneColourByDistance) {
    struct Case {
        int32_t cx, cy;
        uint32_t colour;
        float intensity, falloff;
    };
    const Case cases[] = {{9, 6, 0xFF8040, 300, 25}, {0, 0, 0x102030, 900, 10}, {9, 6, 0xFFFFFF, 255, 0}};
    for (int32_t f : fm::all_formats)
        for (const Case &c : cases) {
            Picture pic(20, 12, f, 77, vp);
            const Picture before = pic;
            Olvane_FillRect_PhongMap(&pic.desc, c.cx, c.cy, c.colour, c.intensity, c.falloff, -1);
            EXPECT_TRUE(changed_as(before, pic, vp, [&](int32_t x, int32_t y, uint32_t) -> uint32_t {
                const double l = light(x, y, c.cx, c.cy, c.intensity, c.falloff);
                if (!(l > 0)) return 0;
                // The old pixel plays no part: the tint is scaled by the light, and each channel
                // is cut and clamped before the top byte is worked out from it.
                const uint32_t r = clamp8(std::trunc(l * channel(c.colour, 2))),
                               g = clamp8(std::trunc(l * channel(c.colour, 1))),
                               b = clamp8(std::trunc(l * channel(c.colour, 0)));
                // The top byte is the grey value of the painted colour, using the weights of the
                // grey scale effect. Full white gives 1024 × 255 >> 10 = 255, so the whole word is
                // 0xFFFFFFFF.
                return ((225 * r + 723 * g + 76 * b) >> 10) << 24 | r << 16 | g << 8 | b;
            }));
        }
    Picture white(7, 3, fm::XRGB, 2, Rect{0, 0, 7, 3});
    Olvane_FillRect_PhongMap(&white.desc, 3, 1, 0xFFFFFF, 255, 0, 0);
    for (int32_t x = 0; x < 7; ++x) EXPECT_EQ(white.buf.get(x, 2), 0xFFFFFFFFu);
    // Each call repaints the whole picture, so the earlier white cannot leak into this check. Zero
    // intensity leaves no light, even with no fall-off.
    Olvane_FillRect_PhongMap(&white.desc, 3, 1, 0xFFFFFF, 0, 0, 0);
    for (int32_t x = 0; x < 7; ++x) EXPECT_EQ(white.buf.get(x, 1), 0u);
    // An infinite light saturates the tint's channels and leaves its zero
    // channels at 0 (infinity times 0 is no number).
    Olvane_FillRect_PhongMap(&white.desc, 3, 1, 0xFF0000, INFINITY, 0, 0);
    // Red saturates at 255 and the top byte follows from it: 255 × 225 >> 10 = 56, which is 0x38.
    for (int32_t x = 0; x < 7; ++x) EXPECT_EQ(white.buf.get(x, 0), 0x38FF0000u);
}

}  // namespace
