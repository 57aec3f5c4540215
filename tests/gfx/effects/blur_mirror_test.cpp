// The box blur and the mirror on every format.
#include <gtest/gtest.h>

#include "gfx/effects/model.h"

namespace {

using namespace effects_model;

// The blurred colour of (x, y): nine samples of the area, wrapping round
// its edges, each channel's sum divided and cut to 0 … 255; top byte 0.
uint32_t blurred(const Picture &p, const Rect &a, int32_t x, int32_t y, float divisor) {
    // The divisor is limited to ±255, so 1000 acts as 255 and nine samples of 255 give 2295 / 255
    // = 9. Zero would divide by zero here, so the next test covers it without this function.
    double d = divisor < -255 ? -255 : divisor > 255 ? 255 : divisor;
    const int32_t w = a.right - a.left, h = a.bottom - a.top;
    uint32_t out = 0;
    for (int k = 0; k < 3; ++k) {
        int32_t sum = 0;
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx) {
                // Adding w before the remainder keeps the index from going negative: at the left
                // edge dx = -1 gives w - 1, the last column. In an area one pixel wide all three
                // dx land on the same column, which is then counted three times.
                const int32_t sx = a.left + (x - a.left + dx + w) % w, sy = a.top + (y - a.top + dy + h) % h;
                sum += int32_t(channel(p.colour(sx, sy), k));
            }
        // The quotient is cut towards zero before clamping. A negative divisor makes each quotient
        // zero or less, so the result is black.
        out |= clamp8(std::trunc(sum / d)) << (8 * k);
    }
    return out;
}

TEST(BlurTest, NineSampleAverageWrapsRoundTheViewport) {
    Olvane_Init_Lib();
    // Besides larger areas there is one of a single column, one of a single row and one of 2 by 2,
    // where the wrapped neighbours coincide.
    const Rect areas[] = {{3, 2, 17, 9}, {0, 0, 20, 10}, {5, 1, 6, 9}, {2, 4, 19, 5}, {7, 3, 9, 5}};
    for (int32_t f : fm::all_formats)
        for (const Rect &a : areas)
            for (float d : {9.0f, 1.0f, 4.5f, -3.0f, 1000.0f, 20.25f}) {
                Picture pic(20, 10, f, 11 + f, a);
                // The samples have to come from the picture as it was, not from neighbours already
                // blurred. Use the copy through buf and colour(): its desc is copied as it stands
                // and still holds the pixel address of pic.
                const Picture before = pic;
                Olvane_FillRect_Blur(&pic.desc, d);
                EXPECT_TRUE(changed_as(before, pic, a,
                                       [&](int32_t x, int32_t y, uint32_t) { return blurred(before, a, x, y, d); }))
                    << "divisor " << d << " area " << a.left << "," << a.top << "," << a.right << "," << a.bottom;
            }
}

TEST(BlurTest, PlainAverageKeepsOneColourAndZeroKeepsAll) {
    Olvane_Init_Lib();
    // Nine equal samples divided by 9 give the sample back: 0x33 is 51, and 459 / 9 = 51. RGB24
    // has no top byte that the blur could clear, so the whole buffer can be compared.
    Picture pic(9, 7, fm::RGB24, 1, Rect{1, 1, 8, 6});
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 9; ++x) pic.set_colour(x, y, 0x336699);
    const auto before = pic.buf.snapshot();
    Olvane_FillRect_Blur(&pic.desc, 9);
    EXPECT_TRUE(pic.buf.unchanged(before));
    // A picture of one colour would look the same after an average, so random pixels are needed to
    // show that divisor 0 does nothing.
    pic.buf.fill_random(5);
    const auto random = pic.buf.snapshot();
    Olvane_FillRect_Blur(&pic.desc, 0);
    EXPECT_TRUE(pic.buf.unchanged(random));
}

// Where the pixel at (x, y) of the area comes from.
struct Source {
    int32_t x, y;
};
// Right and bottom are exclusive, hence the - 1: for 2 … 12, column 2 takes from 11 and column 11
// from 2. Applying the rule twice gives the starting position.
Source mirrored(const Rect &a, int32_t x, int32_t y, bool h, bool v) {
    return {h ? a.left + a.right - 1 - x : x, v ? a.top + a.bottom - 1 - y : y};
}

TEST(MirrorTest, EveryFlagCombinationMirrorsTheRectangle) {
    Olvane_Init_Lib();
    // Even and odd sizes are both here, since an odd width or height has a middle line that stays
    // in place. The last two are a single pixel and a single column.
    const Rect rects[] = {{2, 1, 12, 9}, {3, 2, 10, 7}, {0, 0, 14, 10}, {5, 5, 6, 6}, {4, 3, 5, 9}};
    for (int32_t f : fm::all_formats)
        for (const Rect &r : rects)
            for (int32_t flags = 0; flags < 4; ++flags) {
                Picture pic(14, 10, f, 21, Rect{0, 0, 14, 10});
                // 555 pixels without their spare bit (see below).
                if (f == fm::F555)
                    for (int32_t y = 0; y < 10; ++y)
                        for (int32_t x = 0; x < 14; ++x) pic.buf.set(x, y, pic.buf.get(x, y) & 0x7FFF);
                const Picture before = pic;
                // Olvane_MirrorRect takes no descriptor and works on the bound buffer, so binding
                // has to come before the call.
                pic.buf.bind();
                const int32_t rect[4] = {r.left, r.top, r.right, r.bottom};
                // Only bit 0 of each flag counts.
                Olvane_MirrorRect(rect, (flags & 1) | 6, (flags >> 1 & 1) | 0x40);
                const bool h = flags & 1, v = flags & 2;
                EXPECT_TRUE(changed_as(before, pic, r, [&](int32_t x, int32_t y, uint32_t c) {
                    const Source s = mirrored(r, x, y, h, v);
                    // A pixel that moves is stored again in the format's form.
                    return s.x == x && s.y == y ? c : before.colour(s.x, s.y);
                })) << "format " << f << " flags " << flags << " rect " << r.left << "," << r.top;
                if (!h && !v) {
                    EXPECT_TRUE(pic.buf.unchanged(before.buf.snapshot()));
                }
            }
}

TEST(MirrorTest, TheRectangleIsCutToTheViewport) {
    Olvane_Init_Lib();
    Picture pic(16, 12, fm::F565, 8, Rect{0, 0, 16, 12});
    const Picture before = pic;
    const Rect view{4, 3, 11, 9};
    pic.buf.bind(view);
    const int32_t rect[4] = {-5, -5, 40, 40};
    // The cut comes before the mirroring, so the axis is that of the visible part: column 4 swaps
    // with column 10, as 4 + 11 - 1 - 4 = 10.
    Olvane_MirrorRect(rect, 1, 1);
    EXPECT_TRUE(changed_as(before, pic, view, [&](int32_t x, int32_t y, uint32_t) {
        const Source s = mirrored(view, x, y, true, true);
        return before.colour(s.x, s.y);
    }));
    // Mirroring twice gives the picture back.
    Olvane_MirrorRect(rect, 1, 1);
    EXPECT_TRUE(pic.buf.unchanged(before.buf.snapshot()));
    Olvane_MirrorRect(nullptr, 1, 1);
    EXPECT_TRUE(pic.buf.unchanged(before.buf.snapshot()));
}

TEST(MirrorTest, A555PixelMovesWithoutItsSpareBit) {
    Olvane_Init_Lib();
    Picture pic(3, 1, fm::F555, 1, Rect{0, 0, 3, 1});
    // Columns 0 and 2 trade places. 0x8001 arrives at column 2 as 0x0001, having lost bit 15 on
    // the way, while column 1 is its own source and keeps that bit.
    pic.buf.set(0, 0, 0x8001);
    pic.buf.set(1, 0, 0x8421);
    pic.buf.set(2, 0, 0x7C00);
    pic.buf.bind();
    const int32_t rect[4] = {0, 0, 3, 1};
    Olvane_MirrorRect(rect, 1, 0);
    EXPECT_EQ(pic.buf.get(0, 0), 0x7C00u);
    EXPECT_EQ(pic.buf.get(1, 0), 0x8421u);  // the middle pixel stays as it is
    EXPECT_EQ(pic.buf.get(2, 0), 0x0001u);
}

}  // namespace
