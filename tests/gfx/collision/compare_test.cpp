// The comparisons on small hand-checked cases: the counting rules, the
// mask colour in every texture format, mixed formats, bad input.
#include "spans.h"

namespace quorb::test::collision {
namespace {

constexpr uint32_t MASK = 0xFF00FF;

class Compare : public ::testing::Test {
protected:
    void SetUp() override { Olvane_Init_Lib(); }

    // A texture whose texels are all the mask colour (or all opaque); one
    // spare texel per row lets a sprite's u run to the width.
    static Texture texture(int32_t w, int32_t h, int32_t format, bool opaque) {
        Texture t(w, h, format, bytes_of(format));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) t.set(x, y, opaque ? raw_mask(0x123456, format) : raw_mask(MASK, format), opaque);
        return t;
    }
    // An upright sprite: pixel (x + i, y + j) shows texel (i, j).
    static Words sprite(Texture &t, int32_t x, int32_t y) {
        const int32_t w = t.width(), h = t.height();
        Vertices q;
        q.add(x, y, 0, 0).add(x + w, y, w, 0).add(x + w, y + h, w, h).add(x, y + h, 0, h);
        t.bind();
        Words buf(6 + 7 * (h + 1));
        Olvane_SpanBufferCollisionPolygon(q.w, 4, buf.data(), MASK);
        EXPECT_TRUE(buf.guards_intact());
        return buf;
    }
    static Words rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        Words buf(3 + 3 * std::abs(y2 - y1));
        CreateSpanCollision_Rect(buf.data(), x1, y1, x2, y2);
        return buf;
    }
};

TEST_F(Compare, TexturedNeedTwoRowsAndTwoColumns) {
    Texture a = texture(8, 8, 4, true), b = texture(8, 8, 4, true);
    Words sa = sprite(a, 0, 0);
    struct Case {
        int32_t bx, by;
        int32_t expected;
    };
    const Case cases[] = {
        {0, 7, 0},   // one shared row
        {0, 6, 1},   // two: the first is looked at
        {7, 0, 0},   // one shared column per row
        {6, 0, 1},   // two
        {-7, -6, 0}, // one column, two rows
        {-6, -6, 1}, {20, 0, 0}, {0, -20, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bx << "," << c.by);
        Words sb = sprite(b, c.bx, c.by);
        EXPECT_EQ(Olvane_CompareTexturedSpans(sa.data(), sb.data()), c.expected);
        EXPECT_EQ(Olvane_CompareTexturedSpans(sb.data(), sa.data()), c.expected);
    }
}

TEST_F(Compare, FilledAgainstMaskedTexels) {
    for (int32_t format : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(format);
        Texture t = texture(8, 8, format, false);
        Words st = sprite(t, 0, 0);
        Words r = rect(2, 2, 6, 7);  // columns 2 … 5, rows 2 … 6 (2 … 5 looked at)
        EXPECT_EQ(Olvane_CompareFilledToTexturedSpans(r.data(), st.data()), 0);
        t.set(1, 3, raw_mask(0x123456, format), true);  // left of the rows
        t.set(4, 6, raw_mask(0x123456, format), true);  // on the row never looked at
        EXPECT_EQ(Olvane_CompareFilledToTexturedSpans(r.data(), st.data()), 0);
        t.set(4, 3, raw_mask(0x123456, format), true);  // two pixels into the overlap
        EXPECT_EQ(Olvane_CompareFilledToTexturedSpans(r.data(), st.data()), 1);
        // The sprite itself against an opaque copy: the same texel.
        Texture o = texture(8, 8, 4, true);
        Words so = sprite(o, 0, 0);
        EXPECT_EQ(Olvane_CompareTexturedSpans(st.data(), so.data()), 1);
        for (int32_t x : {1, 4}) t.set(x, 3, raw_mask(MASK, format), false);
        t.set(4, 6, raw_mask(MASK, format), false);
        EXPECT_EQ(Olvane_CompareTexturedSpans(st.data(), so.data()), 0);
        EXPECT_EQ(Olvane_CompareTexturedSpans(so.data(), st.data()), 0);
    }
}

// Each texture is read in its own format: a 16-bit texture of mask texels
// read as 32-bit pixels would look opaque (two mask words side by side),
// and a 24-bit one read at 4 bytes would shift its texels.
TEST_F(Compare, MixedFormatsReadEachTextureInItsOwnForm) {
    for (int32_t fb : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(fb);
        Texture a = texture(8, 8, 4, true), b = texture(8, 8, fb, false);
        Words sa = sprite(a, 0, 0), sb = sprite(b, 2, 1);
        EXPECT_EQ(Olvane_CompareTexturedSpans(sa.data(), sb.data()), 0);
        EXPECT_EQ(Olvane_CompareTexturedSpans(sb.data(), sa.data()), 0);
        b.set(5, 2, raw_mask(0x123456, fb), true);
        EXPECT_EQ(Olvane_CompareTexturedSpans(sa.data(), sb.data()), 1);
        EXPECT_EQ(Olvane_CompareTexturedSpans(sb.data(), sa.data()), 1);
        // Only texel 5 of row 2 is opaque: a rect that stops before it misses.
        Words before = rect(0, 3, 7, 5), on = rect(0, 3, 8, 5);
        EXPECT_EQ(Olvane_CompareFilledToTexturedSpans(before.data(), sb.data()), 0);
        EXPECT_EQ(Olvane_CompareFilledToTexturedSpans(on.data(), sb.data()), 1);
    }
}

TEST_F(Compare, XrgbMasksOnItsColourBits) {
    Texture t(8, 8, 4, 4);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) t.set(x, y, 0xFF000000 | MASK, false);
    Words st = sprite(t, 0, 0), r = rect(0, 0, 8, 8);
    EXPECT_EQ(Olvane_CompareFilledToTexturedSpans(r.data(), st.data()), 0);
    t.set(3, 3, 0xFF000000 | (MASK ^ 1), true);
    EXPECT_EQ(Olvane_CompareFilledToTexturedSpans(r.data(), st.data()), 1);
    // ARGB compares all 32 bits: the same texels are all opaque there.
    Texture a(8, 8, 5, 4);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) a.set(x, y, 0xFF000000 | MASK, true);
    Words sa = sprite(a, 0, 0);
    EXPECT_EQ(Olvane_CompareFilledToTexturedSpans(r.data(), sa.data()), 1);
}

TEST_F(Compare, BadInputAnswersNo) {
    Texture t = texture(8, 8, 4, true);
    Words st = sprite(t, 0, 0), r = rect(0, 0, 8, 8);
    ASSERT_EQ(Olvane_CompareFilledToTexturedSpans(r.data(), st.data()), 1);
    EXPECT_EQ(Olvane_CompareFilledToTexturedSpans(nullptr, st.data()), 0);
    EXPECT_EQ(Olvane_CompareFilledToTexturedSpans(r.data(), nullptr), 0);
    EXPECT_EQ(Olvane_CompareTexturedSpans(nullptr, st.data()), 0);
    EXPECT_EQ(Olvane_CompareTexturedSpans(st.data(), nullptr), 0);
    EXPECT_EQ(Olvane_CompareFilledSpans(nullptr, r.data()), 0);
    EXPECT_EQ(Olvane_CompareFilledSpans(r.data(), nullptr), 0);
    // No source buffer, or one of no valid format, at build time.
    Vertices q;
    q.add(0, 0, 0, 0).add(8, 0, 7, 0).add(8, 8, 7, 7).add(0, 8, 0, 7);
    for (int32_t format : {0, 6}) {
        Olvane_SetSrcBuffer(format ? t.pixels() : nullptr, t.pitch(), format ? format : 4);
        Words s(6 + 7 * 9);
        Olvane_SpanBufferCollisionPolygon(q.w, 4, s.data(), MASK);
        EXPECT_EQ(Olvane_CompareFilledToTexturedSpans(r.data(), s.data()), 0);
        EXPECT_EQ(Olvane_CompareTexturedSpans(s.data(), st.data()), 0);
        EXPECT_EQ(Olvane_CompareTexturedSpans(st.data(), s.data()), 0);
    }
    // Counts below 2 look at nothing.
    Words flat = rect(0, 3, 8, 4);
    EXPECT_EQ(Olvane_CompareFilledToTexturedSpans(flat.data(), st.data()), 0);
    EXPECT_EQ(Olvane_CompareFilledSpans(flat.data(), r.data()), 0);
}

TEST_F(Compare, FilledAgainstFilled) {
    struct Case {
        const char *name;
        int32_t x1, y1, x2, y2;
        int32_t expected;
    };
    // Against the rect columns 0 … 9, rows 0 … 9 (0 … 8 looked at).
    const Case cases[] = {
        {"one shared column", 9, 0, 20, 10, 0}, {"two", 8, 0, 20, 10, 1},
        {"only on its last row", 0, 9, 10, 20, 0}, {"two rows", 0, 8, 10, 20, 1},
        {"inside", 3, 3, 6, 6, 1}, {"apart", 30, 30, 40, 40, 0},
    };
    Words a = rect(0, 0, 10, 10);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Words b = rect(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(Olvane_CompareFilledSpans(a.data(), b.data()), c.expected);
    }
    // "only on its last row" the other way round: b's row 9 is looked at,
    // but a's row 9 is not.
    Words b = rect(0, 9, 10, 20);
    EXPECT_EQ(Olvane_CompareFilledSpans(b.data(), a.data()), 0);
    // Ellipse rows come interleaved; a thin rect touching only its lowest
    // looked-at row still finds it.
    Words e(3 + 3 * 19);
    CreateSpanCollision_Ellipse(e.data(), 50, 50, 10, 10);
    Words low = rect(45, 59, 56, 61), below = rect(45, 60, 56, 62);
    EXPECT_EQ(Olvane_CompareFilledSpans(e.data(), low.data()), 1);
    EXPECT_EQ(Olvane_CompareFilledSpans(low.data(), e.data()), 1);
    EXPECT_EQ(Olvane_CompareFilledSpans(e.data(), below.data()), 0);
}

}  // namespace
}  // namespace quorb::test::collision
