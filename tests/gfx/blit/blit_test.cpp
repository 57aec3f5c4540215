// Olvane_Blit: every pair of formats on small pictures, the mask colour of
// each pair, alpha sources, and clipping against every viewport edge.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pictures.h"

namespace {

using namespace pic;

// How a pair tests the mask colour: against the source pixel as stored, or
// against the pixel converted to the destination; and how the mask is taken:
// as passed, or as 0x00RRGGBB converted to the destination's or the source's
// format. Strict pairs draw nothing when the mode has bits besides bit 0.
enum Cmp { NONE, SRC, CONV };
enum As { RAW, TO_DEST, TO_SRC };
struct PairRule {
    int32_t dest, src;
    Cmp cmp;
    As as;
    bool strict;
};

const PairRule pair_rules[] = {
    {F565, F565, SRC, TO_DEST, true},   {F555, F555, SRC, TO_DEST, true},   {RGB24, RGB24, SRC, TO_DEST, true},
    {XRGB, XRGB, SRC, RAW, true},       {ARGB, ARGB, SRC, RAW, true},       {XRGB, ARGB, SRC, TO_DEST, true},
    {RGB24, ARGB, SRC, TO_DEST, true},  {F565, ARGB, SRC, TO_DEST, true},   {F555, ARGB, SRC, TO_DEST, true},
    {XRGB, F565, SRC, TO_SRC, false},   {XRGB, F555, SRC, TO_SRC, false},   {RGB24, F565, SRC, RAW, false},
    {RGB24, F555, SRC, RAW, false},     {RGB24, XRGB, SRC, RAW, false},     {F565, XRGB, SRC, RAW, false},
    {F555, XRGB, SRC, RAW, false},      {F565, RGB24, CONV, RAW, false},    {F555, RGB24, CONV, RAW, false},
    {XRGB, RGB24, CONV, RAW, false},    {F565, F555, NONE, RAW, false},     {F555, F565, NONE, RAW, false},
};

int32_t floor_div(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// An alpha-source pixel s over destination value d.
uint32_t alpha_over(uint32_t s, uint32_t d, int32_t dest) {
    int32_t a = int32_t(s >> 24);
    int32_t level = a, scale = 256;
    if (is16(dest)) {
        level = a >> 2, scale = 64;
        if (level == 0) return d;
        if (level == 63) return to_format(s, dest);
    } else {
        if (a == 0) return d;
        if (a >= 254) return dest == RGB24 ? s & 0xFFFFFF : s;
    }
    uint32_t sv = to_format(s & 0xFFFFFF, dest), r = 0;
    for (Field f : fields_of(dest).f) {
        int32_t m = (1 << f.bits) - 1, sc = int32_t(sv >> f.shift) & m, dc = int32_t(d >> f.shift) & m;
        r |= uint32_t(dc + floor_div((sc - dc) * level, scale)) << f.shift;
    }
    return r;
}

uint32_t compare_value(const PairRule &r, uint32_t mask) {
    switch (r.as) {
        case TO_DEST: return to_format(mask, r.dest);
        case TO_SRC: return to_format(mask, r.src);
        default: return mask;
    }
}

uint32_t expected(const PairRule &r, uint32_t s, uint32_t d, bool transparent, uint32_t mask) {
    uint32_t cmp = compare_value(r, mask);
    if (transparent && r.cmp == SRC && s == cmp) return d;
    if (r.src == ARGB && r.dest != ARGB) return alpha_over(s, d, r.dest);
    uint32_t c = r.dest == r.src ? s : to_format(to_rgb(s, r.src), r.dest);
    if (transparent && r.cmp == CONV && c == cmp) return d;
    return c;
}

class Blit : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Olvane_Init_Lib(); }
    void TearDown() override { Olvane_SetMMXState(CPU_CheckMMX()); }
};

// A source picture with every fourth pixel in the pair's mask value and,
// for alpha sources, alphas at and around each threshold.
struct Source {
    GuardedBuffer buf;
    uint32_t mask;
};

Source make_source(const PairRule &r, int32_t w, int32_t h, uint32_t seed) {
    Source s{GuardedBuffer(w, h, r.src, w * bytes_of(r.src) + 12), 0};
    fill_random(s.buf, seed);
    Rng rng{seed * 7 + 1};
    uint32_t hit = 0;
    switch (r.cmp) {
        case CONV: {
            uint32_t x = rng.next() & 0xFFFFFF;
            s.mask = to_format(to_rgb(x, r.src), r.dest);
            hit = x;
            break;
        }
        default:
            s.mask = r.as == RAW ? rng.next() & value_mask(r.src) : rng.next();
            hit = compare_value(r, s.mask);
    }
    static const uint32_t alphas[] = {0, 1, 3, 4, 127, 128, 200, 251, 252, 253, 254, 255};
    int32_t n = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x, ++n) {
            if (r.src == ARGB) s.buf.set(x, y, (s.buf.get(x, y) & 0xFFFFFF) | alphas[(n * 5) % 12] << 24);
            if (n % 4 == 1) s.buf.set(x, y, hit);
        }
    return s;
}

// Every supported pair, opaque and transparent, with and without other mode
// bits, on both paths; rows long enough for the wide steps and their tails,
// at an odd destination column.
TEST_F(Blit, EveryFormatPair) {
    for (const PairRule &r : pair_rules)
        for (int32_t mmx : mmx_states())
            for (int32_t mode : {0, 1, 2, 3}) {
                Olvane_SetMMXState(mmx);
                Source src = make_source(r, 26, 5, uint32_t(r.dest * 31 + r.src));
                GuardedBuffer dest(30, 6, r.dest, -(30 * 4 + 8));
                fill_random(dest, 99);
                dest.bind();
                Olvane_SetSrcBuffer(src.buf.pixels(), src.buf.pitch(), r.src);
                Picture want = picture_of(dest), sp = picture_of(src.buf);
                bool draws = !(r.strict && (mode & ~1));
                if (draws)
                    for (int32_t y = 0; y < 3; ++y)
                        for (int32_t x = 0; x < 21; ++x)
                            want.at(3 + x, 2 + y) = expected(r, sp.at(1 + x, 1 + y), want.at(3 + x, 2 + y),
                                                              mode & 1, src.mask);
                auto before = dest.snapshot(), source_before = src.buf.snapshot();
                Olvane_Blit(1, 1, 22, 4, 3, 2, src.mask, mode);
                EXPECT_TRUE(same(dest, want)) << r.dest << " <- " << r.src << " mode " << mode << " mmx " << mmx;
                EXPECT_TRUE(dest.unchanged_outside(before, {3, 2, 24, 5}));
                EXPECT_TRUE(src.buf.unchanged(source_before));
            }
}

// Opaque copies within one format: every row length from one pixel to past
// the short-row copies and the 32-byte steps of rows up to 256 bytes, at
// destination columns of every alignment.
TEST_F(Blit, OpaqueCopiesOfEveryRowLength) {
    for (int32_t f : all_formats)
        for (int32_t mmx : mmx_states())
            for (int32_t w = 1; w <= 130; ++w)
                for (int32_t dx : {0, 1, 3}) {
                    Olvane_SetMMXState(mmx);
                    GuardedBuffer src(w + 2, 3, f), dest(w + 4, 3, f);
                    fill_random(src, uint32_t(w * 7 + f));
                    fill_random(dest, uint32_t(w + 100));
                    dest.bind();
                    Olvane_SetSrcBuffer(src.pixels(), src.pitch(), f);
                    Picture want = picture_of(dest), sp = picture_of(src);
                    for (int32_t y = 0; y < 2; ++y)
                        for (int32_t x = 0; x < w; ++x) want.at(dx + x, 1 + y) = sp.at(2 + x, y);
                    auto before = dest.snapshot();
                    Olvane_Blit(2, 0, 2 + w, 2, dx, 1, 0, 0);
                    ASSERT_TRUE(same(dest, want)) << "format " << f << " width " << w << " at " << dx << " mmx " << mmx;
                    ASSERT_TRUE(dest.unchanged_outside(before, {dx, 1, dx + w, 3}));
                }
}

// A picture blitted onto itself along its own rows: each row comes out as if
// the source row had been read whole before any pixel was written.
TEST_F(Blit, OpaqueCopyOntoItselfAlongTheRow) {
    for (int32_t f : all_formats)
        for (int32_t mmx : mmx_states())
            for (int32_t w : {3, 8, 16, 21, 40, 33, 64, 65, 100, 128})
                for (int32_t shift : {-5, -1, 1, 2, 7}) {
                    Olvane_SetMMXState(mmx);
                    GuardedBuffer buf(w + 14, 2, f);
                    fill_random(buf, uint32_t(w * 3 + shift + 50));
                    buf.bind();
                    Olvane_SetSrcBuffer(buf.pixels(), buf.pitch(), f);
                    Picture want = picture_of(buf), before = want;
                    for (int32_t y = 0; y < 2; ++y)
                        for (int32_t x = 0; x < w; ++x) want.at(6 + shift + x, y) = before.at(6 + x, y);
                    Olvane_Blit(6, 0, 6 + w, 2, 6 + shift, 0, 0, 0);
                    ASSERT_TRUE(same(buf, want)) << "format " << f << " width " << w << " shift " << shift;
                    ASSERT_TRUE(buf.guards_intact());
                }
}

// Alpha sources onto every other format: all 256 alphas over random
// colours, with and without the mask colour, on rows whose lengths leave
// every kind of tail, against the rule pixel by pixel.
TEST_F(Blit, AlphaSourcesAtEveryAlpha) {
    for (int32_t d : {F565, F555, RGB24, XRGB})
        for (int32_t mmx : mmx_states())
            for (int32_t mode : {0, 1})
                for (int32_t w : {64, 67, 70}) {
                    Olvane_SetMMXState(mmx);
                    const int32_t h = 6;
                    GuardedBuffer src(w, h, ARGB), dest(w + 1, h, d);
                    fill_random(src, uint32_t(d * 13 + w));
                    fill_random(dest, uint32_t(d + w));
                    Rng rng{uint32_t(w + mode)};
                    const uint32_t mask = rng.next() & 0xFFFFFF;
                    const PairRule r{d, ARGB, SRC, TO_DEST, true};
                    const uint32_t hit = compare_value(r, mask);
                    for (int32_t y = 0; y < h; ++y)
                        for (int32_t x = 0; x < w; ++x) {
                            const uint32_t a = uint32_t(y * w + x) * 7 % 256;
                            src.set(x, y, (src.get(x, y) & 0xFFFFFF) | a << 24);
                            // Whole groups of one kind too: all left out, all copied.
                            if (y == 3) src.set(x, y, src.get(x, y) & 0xFFFFFF);
                            if (y == 4) src.set(x, y, src.get(x, y) | 0xFF000000);
                            if ((x + y) % 5 == 2) src.set(x, y, hit);
                        }
                    dest.bind();
                    Olvane_SetSrcBuffer(src.pixels(), src.pitch(), ARGB);
                    Picture want = picture_of(dest), sp = picture_of(src);
                    for (int32_t y = 0; y < h; ++y)
                        for (int32_t x = 0; x < w; ++x)
                            want.at(1 + x, y) = expected(r, sp.at(x, y), want.at(1 + x, y), mode & 1, mask);
                    auto before = dest.snapshot();
                    Olvane_Blit(0, 0, w, h, 1, 0, mask, mode);
                    ASSERT_TRUE(same(dest, want)) << "dest " << d << " width " << w << " mode " << mode << " mmx " << mmx;
                    ASSERT_TRUE(dest.unchanged_outside(before, {1, 0, 1 + w, h}));
                }
}

TEST_F(Blit, AlphaDestinationsTakeOnlyAlphaSources) {
    for (int32_t s : {F565, F555, RGB24, XRGB, 0, 6})
        for (int32_t mode : {0, 1}) {
            GuardedBuffer src(8, 4, s == 0 || s == 6 ? XRGB : s), dest(8, 4, ARGB);
            fill_random(src, 3);
            fill_random(dest, 4);
            dest.bind();
            Olvane_SetSrcBuffer(src.pixels(), src.pitch(), s);
            auto before = dest.snapshot();
            Olvane_Blit(0, 0, 8, 4, 0, 0, 0, mode);
            EXPECT_TRUE(dest.unchanged(before)) << s;
        }
}

TEST_F(Blit, InvalidFormatsDrawNothing) {
    for (auto [d, s] : {std::pair{0, XRGB}, std::pair{6, XRGB}, std::pair{XRGB, 0}, std::pair{XRGB, -1}}) {
        GuardedBuffer src(8, 4, XRGB), dest(8, 4, XRGB);
        fill_random(src, 3);
        fill_random(dest, 4);
        Olvane_SetBuffer(dest.pixels(), dest.pitch(), d);
        Olvane_SetBufferViewPort(0, 0, 8, 4);
        Olvane_SetSrcBuffer(src.pixels(), src.pitch(), s);
        auto before = dest.snapshot();
        Olvane_Blit(0, 0, 8, 4, 0, 0, 0, 0);
        EXPECT_TRUE(dest.unchanged(before)) << d << " <- " << s;
    }
}

// ---- Worked examples ---------------------------------------------------------

struct OnePixel {
    int32_t dest, src;
    uint32_t s, d, mask;
    int32_t mode;
    uint32_t want;
};

class BlitPixel : public ::testing::TestWithParam<OnePixel> {
protected:
    static void SetUpTestSuite() { Olvane_Init_Lib(); }
};

TEST_P(BlitPixel, Gives) {
    const OnePixel &c = GetParam();
    for (int32_t mmx : mmx_states()) {
        Olvane_SetMMXState(mmx);
        // Nine copies in a row, so that the wide steps see the pixel too.
        GuardedBuffer src(9, 1, c.src), dest(9, 1, c.dest);
        src.fill(c.s);
        dest.fill(c.d);
        dest.bind();
        Olvane_SetSrcBuffer(src.pixels(), src.pitch(), c.src);
        Olvane_Blit(0, 0, 9, 1, 0, 0, c.mask, c.mode);
        for (int32_t x = 0; x < 9; ++x) EXPECT_EQ(dest.get(x, 0), c.want) << std::hex << c.s << " over " << c.d;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Examples, BlitPixel,
    ::testing::Values(
        // 565 <- 565: mask 0x00FF00FF is the pixel 0xF81F.
        OnePixel{F565, F565, 0xF81F, 0x1234, 0x00FF00FF, 1, 0x1234},
        OnePixel{F565, F565, 0xF81E, 0x1234, 0x00FF00FF, 1, 0xF81E},
        OnePixel{F565, F565, 0xF81F, 0x1234, 0x00FF00FF, 0, 0xF81F},
        // 24 <- 555: 0x7FFF reads back as F8 F8 F8.
        OnePixel{RGB24, F555, 0x7FFF, 0, 0, 0, 0xF8F8F8},
        // 32 <- ARGB by alpha.
        OnePixel{XRGB, ARGB, 0x80FF0000, 0x000000FF, 0, 0, 0x007F007F},
        OnePixel{XRGB, ARGB, 0x00FF0000, 0x000000FF, 0, 0, 0xFF},
        OnePixel{XRGB, ARGB, 0xFEFF0000, 0x000000FF, 0, 0, 0xFEFF0000},
        OnePixel{XRGB, ARGB, 0xFFFF0000, 0x000000FF, 0, 0, 0xFFFF0000},
        OnePixel{RGB24, ARGB, 0xFF102030, 0x000000FF, 0, 0, 0x102030},
        // 565 <- ARGB: alpha 0x80 is half-way on the fields, 0xFC copies.
        OnePixel{F565, ARGB, 0x80FFFFFF, 0x0000, 0, 0, 0x7BEF},
        OnePixel{F565, ARGB, 0xFC00FF00, 0xFFFF, 0, 0, 0x07E0},
        OnePixel{F565, ARGB, 0x03FFFFFF, 0x0000, 0, 0, 0x0000},
        // Mode 2: nothing on 565 <- 565, an opaque copy on 32 <- 565.
        OnePixel{F565, F565, 0xF81F, 0x1234, 0, 2, 0x1234},
        OnePixel{XRGB, F565, 0xFFFF, 0x1234, 0x00FF00FF, 2, 0xF8FCF8},
        // 565 <- 555 has no mask test.
        OnePixel{F565, F555, 0x7C1F, 0x1234, 0x00FF00FF, 1, 0xF81F},
        // 32 <- 565 compares with the mask converted to 565; 24 <- 565 with
        // the mask as given.
        OnePixel{XRGB, F565, 0xF81F, 0x1234, 0x00FF00FF, 1, 0x1234},
        OnePixel{RGB24, F565, 0xF81F, 0x1234, 0xF81F, 1, 0x1234},
        OnePixel{RGB24, F565, 0xF81F, 0x1234, 0x00FF00FF, 1, 0xF800F8},
        // 565 <- 24 compares the converted pixel with the mask as given.
        OnePixel{F565, RGB24, 0xFF00FF, 0x1234, 0xF81F, 1, 0x1234},
        OnePixel{F565, RGB24, 0xFF00FF, 0x1234, 0xFF00FF, 1, 0xF81F},
        // ARGB <- ARGB copies the words, alpha included.
        OnePixel{ARGB, ARGB, 0x40123456, 0x11111111, 0, 0, 0x40123456}));

// ---- Clipping ---------------------------------------------------------------

struct ClipCase {
    const char *what;
    int32_t dx, dy;
};

class BlitClip : public ::testing::TestWithParam<ClipCase> {
protected:
    static void SetUpTestSuite() { Olvane_Init_Lib(); }
};

// A 10 × 6 piece (columns 2 … 11, rows 1 … 6 of a 14 × 8 source) into the
// viewport 4, 3 … 28, 20 of a 32 × 24 destination.
TEST_P(BlitClip, ShowsExactlyThePartInsideTheViewport) {
    const ClipCase &c = GetParam();
    const Rect view{4, 3, 28, 20};
    for (auto [d, s] : {std::pair{F565, F565}, std::pair{XRGB, F565}, std::pair{RGB24, XRGB}, std::pair{XRGB, ARGB},
                        std::pair{F555, RGB24}})
        for (int32_t mode : {0, 1})
            for (int32_t mmx : mmx_states()) {
                Olvane_SetMMXState(mmx);
                GuardedBuffer src(14, 8, s), dest(32, 24, d);
                fill_random(src, 5);
                fill_random(dest, 6);
                dest.bind(view);
                Olvane_SetSrcBuffer(src.pixels(), src.pitch(), s);
                PairRule r{};
                for (const PairRule &p : pair_rules)
                    if (p.dest == d && p.src == s) r = p;
                Picture want = picture_of(dest), sp = picture_of(src);
                for (int32_t y = view.top; y < view.bottom; ++y)
                    for (int32_t x = view.left; x < view.right; ++x) {
                        int32_t u = x - c.dx, v = y - c.dy;
                        if (u >= 0 && u < 10 && v >= 0 && v < 6)
                            want.at(x, y) = expected(r, sp.at(2 + u, 1 + v), want.at(x, y), mode, 0x00FF00FF);
                    }
                auto before = dest.snapshot();
                Olvane_Blit(2, 1, 12, 7, c.dx, c.dy, 0x00FF00FF, mode);
                EXPECT_TRUE(same(dest, want)) << c.what << ", " << d << " <- " << s;
                EXPECT_TRUE(dest.unchanged_outside(before, view)) << c.what;
            }
}

INSTANTIATE_TEST_SUITE_P(
    EveryEdge, BlitClip,
    ::testing::Values(ClipCase{"inside", 10, 8}, ClipCase{"left", -1, 8}, ClipCase{"three left of the edge", 1, 8},
                      ClipCase{"right", 22, 8}, ClipCase{"top", 10, 0}, ClipCase{"bottom", 10, 17},
                      ClipCase{"top left", -3, -2}, ClipCase{"bottom right", 25, 18},
                      ClipCase{"at the right edge", 28, 8},
                      ClipCase{"at the bottom edge", 10, 20}, ClipCase{"ending at the left edge", -6, 8},
                      ClipCase{"ending at the top edge", 10, -3}, ClipCase{"past the right edge", 29, 8},
                      ClipCase{"past the left edge", -7, 8}, ClipCase{"far away", 500, -400}));

TEST_F(Blit, LeftEdgeWorkedExample) {
    // Ten pixels at left - 3: the viewport's first column shows source
    // column sx1 + 3, and seven pixels are drawn.
    GuardedBuffer src(12, 1, XRGB), dest(20, 1, XRGB);
    for (int32_t x = 0; x < 12; ++x) src.set(x, 0, 0x100 + x);
    dest.fill(0);
    dest.bind({5, 0, 20, 1});
    Olvane_SetSrcBuffer(src.pixels(), src.pitch(), XRGB);
    Olvane_Blit(1, 0, 11, 1, 2, 0, 0, 0);
    for (int32_t x = 0; x < 20; ++x) EXPECT_EQ(dest.get(x, 0), x >= 5 && x < 12 ? 0x100u + 1 + 3 + (x - 5) : 0u) << x;
}

TEST_F(Blit, EmptyAndInvertedRectanglesDrawNothing) {
    GuardedBuffer src(8, 8, F565), dest(8, 8, F565);
    fill_random(src, 1);
    fill_random(dest, 2);
    dest.bind();
    Olvane_SetSrcBuffer(src.pixels(), src.pitch(), F565);
    auto before = dest.snapshot();
    Olvane_Blit(4, 0, 4, 8, 0, 0, 0, 0);
    Olvane_Blit(0, 4, 8, 4, 0, 0, 0, 0);
    Olvane_Blit(0, 6, 8, 2, 0, 0, 0, 0);
    EXPECT_TRUE(dest.unchanged(before));
}

}  // namespace
