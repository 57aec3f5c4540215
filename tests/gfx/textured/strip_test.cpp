// Textured strips: raw pixels of the source buffer along a row or a column,
// clipped to the viewport, in every format.
#include <gtest/gtest.h>

#include "model.h"

namespace {

using namespace model;

// The source pixel a strip shows at step i from (u, v) with steps (du, dv).
uint32_t src_at(const GuardedBuffer &s, int32_t u, int32_t v, int32_t du, int32_t dv, int32_t i) {
    return s.get((u + i * du) >> 16, (v + i * dv) >> 16);
}

class Strip : public ::testing::TestWithParam<int32_t> {};

TEST_P(Strip, HorizontalCopiesRawPixelsAndClips) {
    const int32_t f = GetParam();
    GuardedBuffer src(16, 16, f);
    src.fill_random(1);
    Olvane_SetSrcBuffer(src.pixels(), src.pitch(), f);
    struct Case {
        int32_t x1, u1, v1, x2, u2, v2;
        int32_t from, to;  // columns drawn
    };
    // Viewport columns 4 … 19; positions run from the lower x.
    const Case cases[] = {
        {6, 0, 0, 10, 4 << 16, 0, 6, 10},
        {10, 4 << 16, 0, 6, 0, 0, 6, 10},                     // ends swapped: the same pixels
        {0, 0, 0, 16, 15 << 16, 15 << 16, 4, 16},             // clipped left, diagonal in the source
        {12, 0, 3 << 16, 30, 9 << 16, 3 << 16, 12, 20},       // clipped right
        {6, 6 << 16, 0, 6, 0, 0, 0, 0},                       // no length
        {20, 0, 0, 25, 4 << 16, 0, 0, 0},                     // starts at the viewport's right
        {-5, 0, 0, 3, 4 << 16, 0, 0, 0},                      // ends left of it
        {-5, 0, 0, 4, 8 << 16, 0, 0, 0},                      // ends at the left edge: nothing left
    };
    for (const Case &c : cases) {
        GuardedBuffer d(24, 6, f);
        d.fill_random(2);
        d.bind({4, 1, 20, 5});
        auto before = d.snapshot();
        Olvane_HoriTextureStrip(c.x1, c.u1, c.v1, c.x2, c.u2, c.v2, 2);
        SCOPED_TRACE(::testing::Message() << "strip " << c.x1 << " to " << c.x2);
        ASSERT_TRUE(d.unchanged_outside(before, {c.from, 2, c.to, 3}));
        bool lower_first = c.x1 < c.x2;
        int32_t xs = lower_first ? c.x1 : c.x2, us = lower_first ? c.u1 : c.u2, vs = lower_first ? c.v1 : c.v2;
        int32_t ue = lower_first ? c.u2 : c.u1, ve = lower_first ? c.v2 : c.v1, len = (lower_first ? c.x2 : c.x1) - xs;
        if (len < 1) continue;
        int32_t du = (ue - us) / len, dv = (ve - vs) / len;
        for (int32_t x = c.from; x < c.to; ++x) ASSERT_EQ(d.get(x, 2), src_at(src, us, vs, du, dv, x - xs)) << x;
    }
    // A row outside the viewport.
    GuardedBuffer d(24, 6, f);
    d.bind({4, 1, 20, 5});
    auto before = d.snapshot();
    Olvane_HoriTextureStrip(6, 0, 0, 10, 4 << 16, 0, 5);
    Olvane_HoriTextureStrip(6, 0, 0, 10, 4 << 16, 0, 0);
    EXPECT_TRUE(d.unchanged(before));
}

TEST_P(Strip, VerticalCopiesRawPixelsAndClips) {
    const int32_t f = GetParam();
    GuardedBuffer src(16, 16, f);
    src.fill_random(3);
    Olvane_SetSrcBuffer(src.pixels(), src.pitch(), f);
    struct Case {
        int32_t y1, u1, v1, y2, u2, v2;
        int32_t from, to;
    };
    // Viewport rows 3 … 12.
    const Case cases[] = {
        {5, 2 << 16, 0, 9, 2 << 16, 8 << 16, 5, 9},
        {0, 0, 0, 15, 14 << 16, 15 << 16, 3, 13},
        {13, 0, 0, 20, 0, 6 << 16, 0, 0},  // starts at the bottom
        {7, 0, 0, 7, 0, 6 << 16, 0, 0},
    };
    for (const Case &c : cases) {
        GuardedBuffer d(8, 16, f);
        d.fill_random(4);
        d.bind({1, 3, 7, 13});
        auto before = d.snapshot();
        Olvane_VertTextureStrip(c.y1, c.u1, c.v1, c.y2, c.u2, c.v2, 6);
        SCOPED_TRACE(::testing::Message() << "strip " << c.y1 << " to " << c.y2);
        ASSERT_TRUE(d.unchanged_outside(before, {6, c.from, 7, c.to}));
        int32_t len = c.y2 - c.y1;
        if (len < 1) continue;
        int32_t du = (c.u2 - c.u1) / len, dv = (c.v2 - c.v1) / len;
        for (int32_t y = c.from; y < c.to; ++y) ASSERT_EQ(d.get(6, y), src_at(src, c.u1, c.v1, du, dv, y - c.y1)) << y;
    }
    GuardedBuffer d(8, 16, f);
    d.bind({1, 3, 7, 13});
    auto before = d.snapshot();
    Olvane_VertTextureStrip(4, 0, 0, 9, 0, 4 << 16, 7);
    Olvane_VertTextureStrip(4, 0, 0, 9, 0, 4 << 16, 0);
    EXPECT_TRUE(d.unchanged(before));
}

// Format 5 is copied like format 4, alpha byte and all.
INSTANTIATE_TEST_SUITE_P(Formats, Strip, ::testing::ValuesIn(all_formats));

}  // namespace
