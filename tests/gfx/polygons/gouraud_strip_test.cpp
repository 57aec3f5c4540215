// Gouraud strips along a row and down a column.
#include <gtest/gtest.h>

#include "poly_test.h"

namespace {

using namespace polytest;

class GouraudStrip : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Olvane_Init_Lib(); }
};

// Draws one strip; `along` is the strip's axis position pair, `at` the
// fixed row (horizontal) or column (vertical).
void strip(bool vertical, int32_t a, uint32_t ca, int32_t b, uint32_t cb, int32_t at) {
    if (vertical) Olvane_VertGouraudStrip(a, ca, b, cb, at);
    else Olvane_HoriGouraudStrip(a, ca, b, cb, at);
}

struct StripCase {
    const char *what;
    int32_t a;
    uint32_t ca;
    int32_t b;
    uint32_t cb;
    int32_t at;
    int32_t lo, hi;            // the viewport along the strip
    int32_t first;             // first position drawn
    std::vector<uint32_t> px;  // 0x00RRGGBB from there on
};

// Blue 0 → 255 over 4 pixels steps 4177920: 0, 63, 127, 191.
const StripCase strip_cases[] = {
    {"four pixels", 0, 0x000000, 4, 0x0000FF, 5, 0, 16, 0, {0x00, 0x3F, 0x7F, 0xBF}},
    {"arguments reversed", 4, 0x0000FF, 0, 0x000000, 5, 0, 16, 0, {0x00, 0x3F, 0x7F, 0xBF}},
    {"equal ends", 3, 0x0000FF, 3, 0x000000, 5, 0, 16, 3, {}},
    {"clipped left: the colour it had there", -2, 0x000000, 2, 0x0000FF, 5, 0, 16, 0, {0x7F, 0xBF}},
    {"clipped right", 10, 0x000000, 14, 0x0000FF, 5, 0, 12, 10, {0x00, 0x3F}},
    {"start on the viewport's far edge", 12, 0x000000, 14, 0x0000FF, 5, 0, 12, 12, {}},
    {"end on the viewport's near edge", 0, 0x000000, 3, 0x0000FF, 5, 3, 12, 3, {}},
    {"all three channels",
     2, 0x10F080, 6, 0x907020, 5, 0, 16, 2,
     {0x10F080, 0x30D068, 0x50B050, 0x709038}},
    {"strip line outside the viewport", 0, 0x000000, 4, 0x0000FF, 12, 0, 16, 0, {}},
};

TEST_F(GouraudStrip, PixelsInEveryFormat) {
    for (bool vertical : {false, true})
        for (const StripCase &c : strip_cases)
            for (int32_t mmx : mmx_states())
                for (int32_t format : all_formats) {
                    Olvane_SetMMXState(mmx);
                    GuardedBuffer buf(16, 16, format);
                    buf.fill(0x5A5A5A);
                    // The viewport across the strip is 0 … 10.
                    buf.bind(vertical ? Rect{0, c.lo, 10, c.hi} : Rect{c.lo, 0, c.hi, 10});
                    auto before = buf.snapshot();
                    strip(vertical, c.a, c.ca, c.b, c.cb, c.at);
                    const int32_t n = int32_t(c.px.size());
                    Rect drawn = vertical ? Rect{c.at, c.first, c.at + 1, c.first + n}
                                          : Rect{c.first, c.at, c.first + n, c.at + 1};
                    EXPECT_TRUE(buf.unchanged_outside(before, drawn))
                        << c.what << (vertical ? " vertical" : "") << " format " << format;
                    for (int32_t i = 0; i < n; ++i) {
                        int32_t x = vertical ? c.at : c.first + i, y = vertical ? c.first + i : c.at;
                        EXPECT_EQ(buf.get(x, y), to_format(c.px[size_t(i)], format))
                            << c.what << (vertical ? " vertical" : "") << " format " << format << " pixel " << i;
                    }
                }
}

// No draw mode and no ink alpha: a plain store, whatever the state.
TEST_F(GouraudStrip, PlainStore) {
    GuardedBuffer buf(16, 4, XRGB);
    buf.fill(0xFF123456);
    buf.bind();
    Olvane_SetInkAlpha(10);
    Olvane_HoriGouraudStrip(0, 0x204060, 4, 0x204060, 1);
    Olvane_SetInkAlpha(255);
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(buf.get(x, 1), 0x00204060u);
    EXPECT_EQ(buf.get(4, 1), 0xFF123456u);
}

// Format 5 is drawn as format 4 is, top byte 0: the pixels a solid Gouraud
// polygon row gives there.
TEST_F(GouraudStrip, AlphaFormatDrawnLikeTheWordFormat) {
    GuardedBuffer strip_buf(16, 4, ARGB), poly_buf(16, 4, ARGB);
    strip_buf.fill(0xFF000000);
    strip_buf.bind();
    Olvane_HoriGouraudStrip(1, 0x102030, 9, 0xF0E0D0, 2);
    poly_buf.fill(0xFF000000);
    poly_buf.bind();
    Olvane_QuadG(1, 2, 0x102030, 9, 2, 0xF0E0D0, 9, 3, 0xF0E0D0, 1, 3, 0x102030, 2);
    EXPECT_TRUE(strip_buf.unchanged(poly_buf.snapshot()));
    EXPECT_EQ(strip_buf.get(1, 2), 0x00102030u);
}

// Long strips take the vector path on the MMX state; both paths give the
// same pixels.
TEST_F(GouraudStrip, LongStripSameOnBothPaths) {
    for (int32_t format : all_formats) {
        std::vector<uint32_t> rows[2];
        for (int32_t mmx : mmx_states()) {
            Olvane_SetMMXState(mmx);
            GuardedBuffer buf(300, 1, format);
            buf.fill(0);
            buf.bind({3, 0, 290, 1});
            Olvane_HoriGouraudStrip(-7, 0x00FF10, 297, 0xA000FF, 0);
            for (int32_t x = 0; x < 300; ++x) rows[mmx].push_back(buf.get(x, 0));
            // Ten steps in: red 10 × 34492, green 255 × 65536 - 10 × 54975,
            // blue 16 × 65536 + 10 × 51518, each >> 16.
            EXPECT_EQ(buf.get(3, 0), to_format(rgb(5, 246, 23), format)) << "format " << format;
        }
        if (mmx_states().size() == 2) {
            EXPECT_EQ(rows[0], rows[1]) << "format " << format;
        }
    }
}

}  // namespace
