// Textured triangles and quads: which pixels a polygon covers, which texel
// each shows, vertex clamping, gouraud-lit rows, and clipping against every
// viewport edge compared with the same polygon drawn unclipped.
#include <gtest/gtest.h>

#include <random>

#include "model.h"

namespace {

using namespace model;

struct Rec {
    OlvaneSpriteDrawMode *p;
    explicit Rec(OlvaneSpriteDrawMode *r) : p(r) {}
    ~Rec() { TPD_Free(p); }
};

class TexturedPolygon : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Olvane_Init_Lib(); }
};

// Each texel of a 16×16 source tells its own position: 0x00CCRR00.
Texture position_texture() {
    Texture t(16, 16, XRGB, 1);
    for (int32_t r = 0; r < 16; ++r)
        for (int32_t c = 0; c < 16; ++c) t.buf.set(c, r, uint32_t(c) << 16 | uint32_t(r) << 8 | 0x80);
    return t;
}

TEST_F(TexturedPolygon, QuadCoversItsBottomRowAndMapsColumnsToTexels) {
    Texture t = position_texture();
    Rec r(TPD_Alloc());
    for (int32_t df : {XRGB, F565}) {
        GuardedBuffer d(16, 16, df);
        d.fill(0);
        d.bind();
        auto before = d.snapshot();
        Olvane_QuadT(&t.desc, 0, 0, 0, 0, 10, 0, 9, 0, 10, 10, 9, 9, 0, 10, 0, 9, r.p);
        ASSERT_TRUE(d.unchanged_outside(before, {0, 0, 10, 11}));
        for (int32_t y = 0; y <= 10; ++y)
            for (int32_t x = 0; x < 10; ++x) {
                // The left edge steps 9/10 of a texel row per row from the texel centre.
                int32_t row = (32768 + y * (9 * 65536 / 10)) >> 16;
                ASSERT_EQ(d.get(x, y), to_format(uint32_t(x) << 16 | uint32_t(row) << 8 | 0x80, df)) << x << ", " << y;
            }
    }
}

// The same corners given the other way round cover the same pixels.
TEST_F(TexturedPolygon, WindingDoesNotChangeTheCover) {
    Texture t = position_texture();
    Rec r(TPD_Alloc());
    GuardedBuffer a(16, 16, XRGB), b(16, 16, XRGB);
    a.fill(0), b.fill(0);
    a.bind();
    Olvane_QuadT(&t.desc, 0, 0, 0, 0, 10, 0, 9, 0, 10, 10, 9, 9, 0, 10, 0, 9, r.p);
    b.bind();
    Olvane_QuadT(&t.desc, 0, 0, 0, 0, 0, 10, 0, 9, 10, 10, 9, 9, 10, 0, 9, 0, r.p);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(a.get(x, y) != 0, b.get(x, y) != 0) << x << ", " << y;
}

// Rows narrower than two pixels are dropped: the apex row stays untouched.
TEST_F(TexturedPolygon, TriangleDropsItsNarrowRows) {
    Texture t = position_texture();
    Rec r(TPD_Alloc());
    GuardedBuffer d(16, 16, XRGB);
    d.fill(0);
    d.bind();
    Olvane_TriT(&t.desc, 5, 0, 5, 0, 10, 10, 10, 10, 0, 10, 0, 10, r.p);
    for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(d.get(x, 0), 0u) << x;
    int32_t drawn = 0;
    for (int32_t y = 0; y < 16; ++y) {
        int32_t l = 16, rr = -1;
        for (int32_t x = 0; x < 16; ++x) {
            if (d.get(x, y)) l = std::min(l, x), rr = x, ++drawn;
        }
        if (rr >= 0) {
            EXPECT_GE(rr - l + 1, 2) << "row " << y;
        }
    }
    EXPECT_GT(drawn, 40);
}

// Vertex texel coordinates are cut to the source and stay cut in the vertex
// buffer, which DrawTexturedPoly draws again.
TEST_F(TexturedPolygon, TexelCoordinatesAreClampedInTheVertexBuffer) {
    Texture t = position_texture();
    Rec r(TPD_Alloc());
    GuardedBuffer a(20, 20, XRGB), b(20, 20, XRGB), c(20, 20, XRGB);
    a.fill(0), b.fill(0), c.fill(0);
    a.bind();
    Olvane_TriT(&t.desc, 0, 0, -5, -7, 15, 2, 40, 3, 3, 17, 2, 99, r.p);
    b.bind();
    Olvane_TriT(&t.desc, 0, 0, 0, 0, 15, 2, 15, 3, 3, 17, 2, 15, r.p);
    c.bind();
    Olvane_DrawTexturedPoly(&t.desc, 3, r.p);
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 20; ++x) {
            ASSERT_EQ(a.get(x, y), b.get(x, y)) << x << ", " << y;
            ASSERT_EQ(c.get(x, y), b.get(x, y)) << x << ", " << y;
        }
}

TEST_F(TexturedPolygon, NothingWithoutRecordSourceOrRoom) {
    Texture t = position_texture();
    Rec r(TPD_Alloc());
    GuardedBuffer d(16, 16, XRGB);
    d.fill(0);
    d.bind();
    auto before = d.snapshot();
    Olvane_QuadT(&t.desc, 0, 0, 0, 0, 10, 0, 9, 0, 10, 10, 9, 9, 0, 10, 0, 9, nullptr);
    Olvane_QuadT(nullptr, 0, 0, 0, 0, 10, 0, 9, 0, 10, 10, 9, 9, 0, 10, 0, 9, r.p);
    Olvane_DrawTexturedPoly(&t.desc, 9, r.p);
    Olvane_DrawTexturedPoly(&t.desc, 1, r.p);
    Olvane_QuadT(&t.desc, 0, 20, 0, 0, 10, 20, 9, 0, 10, 30, 9, 9, 0, 30, 0, 9, r.p);
    EXPECT_TRUE(d.unchanged(before));
}

// Gouraud-lit: the vertex colours set by QuadSetGouraud reach the texels
// through the gouraud line (added onto a black texture, they show as they are).
TEST_F(TexturedPolygon, GouraudLitRowsCarryTheVertexColours) {
    Texture t(16, 16, XRGB, 1);
    t.buf.fill(0);
    t.desc.mask_colour = 0xFF00FF;
    Rec r(TPD_BuildSpriteDrawMode(0x200, 0xFFFFFF, 0, 0));
    ASSERT_EQ(TPD_GetGouruaudState(r.p), 1);
    GuardedBuffer d(16, 16, XRGB);
    d.fill(0x00123456);
    d.bind();
    Olvane_QuadSetGouraud(0, 0xFF0000, 0xFF0000, 0);
    Olvane_QuadT(&t.desc, 0, 0, 0, 0, 10, 0, 9, 0, 10, 10, 9, 9, 0, 10, 0, 9, r.p);
    for (int32_t y = 0; y <= 10; ++y)
        for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(d.get(x, y), uint32_t(x * (255 * 65536 / 10) >> 16) << 16) << x;
    // Clipped on the left, the row starts with the colour it has reached there.
    d.fill(0x00123456);
    d.bind({3, 0, 16, 16});
    Olvane_QuadT(&t.desc, 0, 0, 0, 0, 10, 0, 9, 0, 10, 10, 9, 9, 0, 10, 0, 9, r.p);
    EXPECT_EQ(d.get(2, 4), 0x00123456u);
    EXPECT_EQ(d.get(3, 4), uint32_t(3 * (255 * 65536 / 10) >> 16) << 16);
}

// A polygon drawn through a small viewport gives, inside it, exactly the
// pixels of the same polygon drawn through the whole buffer, and touches
// nothing outside it.
TEST_F(TexturedPolygon, ClippingOnEveryEdgeKeepsThePixels) {
    Texture t(32, 32, F565, 5);
    t.desc.mask_colour = 0xF800F8;
    const quorb::test::Rect vp{20, 15, 60, 45};
    std::mt19937 rng(11);
    struct Kind {
        int32_t mode, output, compression;
    };
    const Kind kinds[] = {{1, 1, 1}, {int32_t(0x80000001u), 1, 1}, {1, 3, 1}, {0, 1, 0}, {0x1001, 4, 1}};
    for (const Kind &k : kinds)
        for (int trial = 0; trial < 60; ++trial) {
            Rec r(TPD_BuildSpriteDrawMode(k.mode, 0xFFFFFF, 0x102030, 0));
            TPD_SetOutputEffect(r.p, k.output, 0, 0);
            TPD_SetMaskCompression(r.p, k.compression);
            int32_t x[4], y[4], u[4], v[4];
            // Corners around the viewport, so that every edge is crossed.
            for (int c = 0; c < 4; ++c) {
                x[c] = int32_t(rng() % 80), y[c] = int32_t(rng() % 60);
                u[c] = int32_t(rng() % 32), v[c] = int32_t(rng() % 32);
            }
            for (int32_t df : {F565, XRGB}) {
                GuardedBuffer whole(80, 60, df), clipped(80, 60, df);
                whole.fill_random(uint32_t(trial));
                clipped.fill_random(uint32_t(trial));
                whole.bind();
                Olvane_QuadT(&t.desc, x[0], y[0], u[0], v[0], x[1], y[1], u[1], v[1], x[2], y[2], u[2], v[2], x[3],
                             y[3], u[3], v[3], r.p);
                clipped.bind(vp);
                auto before = clipped.snapshot();
                Olvane_QuadT(&t.desc, x[0], y[0], u[0], v[0], x[1], y[1], u[1], v[1], x[2], y[2], u[2], v[2], x[3],
                             y[3], u[3], v[3], r.p);
                SCOPED_TRACE(::testing::Message() << "kind " << k.mode << "/" << k.output << " trial " << trial);
                ASSERT_TRUE(clipped.unchanged_outside(before, vp));
                for (int32_t py = vp.top; py < vp.bottom; ++py)
                    for (int32_t px = vp.left; px < vp.right; ++px)
                        ASSERT_EQ(clipped.get(px, py), whole.get(px, py)) << px << ", " << py;
            }
        }
}

}  // namespace
