// The textured span pipeline on spans with any steps: every output mode and
// routine family in every destination format, from every source format, with
// mask compression on and off, filtered and not, with and without effects,
// against the pixel-by-pixel model.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

#include "model.h"
#include "polygons/textured.h"

namespace {

using namespace model;

constexpr int32_t TW = 13, TH = 11, DW = 61, DH = 5;
constexpr uint32_t MASK = 0x00F800F8;

OlvaneSurfaceDesc desc_of(GuardedBuffer &b) {
    return {b.format(), b.pixels(), b.pitch(), 0, b.width(), b.height(), 0, 0, 0, b.width(), b.height()};
}

// A source with about a third of its texels in the mask colour.
Texture masked_texture(int32_t format, uint32_t seed) {
    Texture t(TW, TH, format, seed);
    std::mt19937 rng(seed);
    uint32_t m = to_format(MASK, format);
    for (int32_t r = 0; r < TH; ++r)
        for (int32_t c = 0; c < TW; ++c)
            if (rng() % 3 == 0) t.buf.set(c, r, m);
    t.desc.mask_colour = int32_t(MASK);
    return t;
}

// The gouraud colour of pixel i of a span, as the gouraud line has it.
uint32_t gouraud_at(const olvane::FillSpan &s, int32_t i) {
    int32_t w = s.x_right - s.x_left;
    uint32_t out = 0;
    for (int sh = 16; sh >= 0; sh -= 8) {
        int32_t l = s.left_colour >> sh & 255, r = s.right_colour >> sh & 255;
        out |= uint32_t((l * 65536 + i * ((r - l) * 65536 / w)) >> 16 & 255) << sh;
    }
    return out;
}

// Draws span s of tex onto e as the pipeline must.
void model_span(GuardedBuffer &e, const Texture &tex, const olvane::FillSpan &s, const OlvaneSpriteDrawMode &rec) {
    const int32_t width = s.x_right - s.x_left, sf = tex.desc.format, df = e.format();
    const uint32_t mask = uint32_t(tex.desc.mask_colour), rmask = reduced(mask, sf);
    if (width < 1 || rec.output_mode == 0) return;
    const bool direct = df == XRGB && sf == XRGB && rec.output_mode == 1 && !rec.filtered && rec.effect_count == 0;
    std::vector<bool> kept(static_cast<size_t>(width), true);
    std::vector<uint32_t> t(static_cast<size_t>(width));
    bool any = false;
    for (int32_t i = 0; i < width; ++i) {
        int32_t u = s.u + i * s.u_step, v = s.v + i * s.v_step;
        uint32_t raw = tex.raw(u >> 16, v >> 16);
        if (direct) {
            if (!rec.masked || raw != mask) e.set(s.x_left + i, s.y, raw);
            continue;
        }
        if (rec.mask_compression) kept[size_t(i)] = !is_mask(raw, sf, mask);
        uint32_t texel = rec.mask_compression && rec.filtered ? bilinear(tex, u, v, rmask) : texel_of(raw, sf);
        t[size_t(i)] = effects(rec, texel, rec.gouraud ? gouraud_at(s, i) : 0);
        any = any || kept[size_t(i)];
    }
    if (direct || !any) return;
    for (int32_t i = 0; i < width; ++i) {
        int32_t x = s.x_left + i;
        uint32_t d = e.get(x, s.y), ti = t[size_t(i)];
        if (!rec.masked) {
            if (!kept[size_t(i)]) e.set(x, s.y, to_format(rmask, df));
            else if (wide(df) && rec.output_mode == 3) e.set(x, s.y, masked_out(3, df, ti, d, 0));
            else e.set(x, s.y, to_format(ti, df));
        } else if (kept[size_t(i)]) {
            if (sf == ARGB) e.set(x, s.y, alpha_out(df, ti, d));
            else e.set(x, s.y, masked_out(rec.output_mode, df, ti, d, rec.blend_level));
        }
    }
}

// A span inside the destination whose samples all stay inside the texture.
olvane::FillSpan random_span(std::mt19937 &rng) {
    olvane::FillSpan s{};
    s.y = int32_t(rng() % DH);
    s.x_left = int32_t(rng() % DW);
    s.x_right = s.x_left + int32_t(rng() % (DW - s.x_left + 1));
    int32_t w = s.x_right - s.x_left;
    auto pos = [&](int32_t n) { return int32_t(rng() % uint32_t(n * 65536)); };
    int32_t u0 = pos(TW), u1 = pos(TW), v0 = pos(TH), v1 = pos(TH);
    s.u = u0, s.v = v0;
    s.u_step = w > 1 ? (u1 - u0) / (w - 1) : 0;
    s.v_step = rng() % 3 == 0 || w <= 1 ? 0 : (v1 - v0) / (w - 1);
    if (rng() % 4 == 0 && w > 0) {
        // Unit steps along one texel row, as upright textures at their own size have.
        w = std::min(w, TW - 1);
        s.x_right = s.x_left + w;
        s.u = int32_t(rng() % uint32_t((TW - w) * 65536));
        s.u_step = 65536, s.v_step = 0;
    }
    s.left_colour = int32_t(rng() & 0xFFFFFF);
    s.right_colour = int32_t(rng() & 0xFFFFFF);
    return s;
}

void add_effect(OlvaneSpriteDrawMode &rec, int32_t type, uint32_t c, int32_t p2 = 0, int32_t p3 = 0) {
    rec.effects[rec.effect_count++] = {type, nullptr, nullptr, {int32_t(c), p2, p3, 0}};
    if (type >= 5 && type <= 7) rec.gouraud = 1;
}

// No effect, one colour effect, one gouraud effect, or a chain.
void random_effects(OlvaneSpriteDrawMode &rec, std::mt19937 &rng) {
    switch (rng() % 5) {
        case 0: break;
        case 1: add_effect(rec, 1, rng()); break;
        case 2: add_effect(rec, 7, 0); break;
        case 3: add_effect(rec, 4, rng(), int32_t(1 + rng() % 254)); break;
        default:
            add_effect(rec, 2, rng() & 0x3F3F3F3F);
            add_effect(rec, 5, 0);
            add_effect(rec, 15, 0, 0, int32_t(rng()));
            break;
    }
}

class Pipeline : public ::testing::TestWithParam<std::tuple<int32_t, int32_t>> {
protected:
    static void SetUpTestSuite() { olvane::init_textured_tables(); }
};

TEST_P(Pipeline, EveryModeAndFamilyMatchesTheModel) {
    auto [df, sf] = GetParam();
    std::mt19937 rng(uint32_t(df * 31 + sf));
    for (int32_t mode = 0; mode <= 5; ++mode)
        for (int32_t flags = 0; flags < 8; ++flags)
            for (int trial = 0; trial < 12; ++trial) {
                OlvaneSpriteDrawMode rec{};
                rec.output_mode = mode;
                rec.blend_level = mode == 2 ? int32_t(1 + rng() % 253) : 0;
                rec.masked = flags & 1;
                rec.mask_compression = flags >> 1 & 1;
                rec.filtered = flags >> 2 & 1;
                if (trial % 2) random_effects(rec, rng);
                Texture tex = masked_texture(sf, rng());
                uint32_t seed = rng();
                GuardedBuffer a(DW, DH, df), e(DW, DH, df);
                a.fill_random(seed);
                e.fill_random(seed);
                OlvaneSurfaceDesc dest = desc_of(a);
                olvane::FillSpan spans[3] = {random_span(rng), random_span(rng), random_span(rng)};
                auto before = a.snapshot();
                olvane::draw_textured_spans(&dest, &tex.desc, spans, 3, &rec);
                for (const olvane::FillSpan &s : spans) model_span(e, tex, s, rec);
                SCOPED_TRACE(::testing::Message() << "mode " << mode << " masked " << rec.masked << " compression "
                                                  << rec.mask_compression << " filtered " << rec.filtered
                                                  << " effects " << rec.effect_count << " trial " << trial);
                ASSERT_TRUE(a.guards_intact());
                for (int32_t y = 0; y < DH; ++y)
                    for (int32_t x = 0; x < DW; ++x)
                        ASSERT_EQ(a.get(x, y), e.get(x, y)) << "pixel " << x << ", " << y;
            }
}

INSTANTIATE_TEST_SUITE_P(AllFormats, Pipeline,
                         ::testing::Combine(::testing::ValuesIn(all_formats), ::testing::ValuesIn(all_formats)),
                         [](const auto &info) {
                             return "dest" + std::to_string(std::get<0>(info.param)) + "_src" +
                                    std::to_string(std::get<1>(info.param));
                         });

// A span longer than the texel line is drawn whole, in pieces, and the
// gouraud line keeps its place across them.
TEST(PipelineLongSpan, WiderThanTheTexelLineDrawsEveryPixelAndNoMore) {
    olvane::init_textured_tables();
    const int32_t W = 5000;
    for (int32_t df : {F565, XRGB}) {
        Texture tex = masked_texture(F565, 7);
        GuardedBuffer a(W, 1, df), e(W, 1, df);
        a.fill_random(3);
        e.fill_random(3);
        OlvaneSpriteDrawMode rec{};
        rec.output_mode = 1;
        rec.mask_compression = 1;
        add_effect(rec, 7, 0);
        olvane::FillSpan s{0, 0, 0x00FF0000, 0, 0, W, 0x0000FF00, (TW * 65536 - 1) / W, 0};
        OlvaneSurfaceDesc dest = desc_of(a);
        olvane::draw_textured_spans(&dest, &tex.desc, &s, 1, &rec);
        model_span(e, tex, s, rec);
        ASSERT_TRUE(a.guards_intact());
        for (int32_t x = 0; x < W; ++x) ASSERT_EQ(a.get(x, 0), e.get(x, 0)) << "pixel " << x;
    }
}

// The bilinear sample at the last column and row reuses them for the missing
// taps; a masked tap gives 0.
TEST(Bilinear, EdgeTapsReuseTheLastColumnAndRow) {
    olvane::init_textured_tables();
    Texture t(2, 2, XRGB, 1);
    t.buf.set(0, 0, 0x00000000);
    t.buf.set(1, 0, 0x00FF8040);
    t.buf.set(0, 1, 0x80402010);
    t.buf.set(1, 1, 0x00FFFFFF);
    t.desc.mask_colour = 0x12345678;
    // Inside: half way on both axes.
    EXPECT_EQ(olvane::bilinear_texel(&t.desc, 0x8000, 0x8000, 0x12345678), 0x208F6753u);
    // Last column: the right taps are column 1 again, so u's fraction does nothing.
    EXPECT_EQ(olvane::bilinear_texel(&t.desc, 0x18000, 0, 0x12345678), 0x00FF8040u);
    EXPECT_EQ(olvane::bilinear_texel(&t.desc, 0x1C000, 0x8000, 0x12345678), 0x00FFBF9Fu);
    // Last row: the lower taps are row 1 again.
    EXPECT_EQ(olvane::bilinear_texel(&t.desc, 0, 0x1C000, 0x12345678), 0x80402010u);
    EXPECT_EQ(olvane::bilinear_texel(&t.desc, 0x1FFFF, 0x1FFFF, 0x12345678), 0x00FFFFFFu);
    // Any tap in the mask colour.
    EXPECT_EQ(olvane::bilinear_texel(&t.desc, 0x8000, 0x8000, 0x00FFFFFF), 0u);
    EXPECT_EQ(olvane::bilinear_texel(&t.desc, 0x18000, 0x18000, 0x00FFFFFF), 0u);
    // Even without a fraction the neighbouring taps are tested.
    EXPECT_EQ(olvane::bilinear_texel(&t.desc, 0, 0, 0x00FFFFFF), 0u);
    EXPECT_EQ(olvane::bilinear_texel(&t.desc, 0, 0x10000, 0x00FF8041), 0x80402010u);
}

// A 16-bit source compares taps converted, with the mask cut to 565.
TEST(Bilinear, SixteenBitTapsAgainstTheReducedMask) {
    olvane::init_textured_tables();
    Texture t(3, 1, F565, 1);
    t.buf.set(0, 0, 0xFFFF);
    t.buf.set(1, 0, 0x0000);
    t.buf.set(2, 0, 0xF81F);
    EXPECT_EQ(olvane::bilinear_texel(&t.desc, 0x8000, 0, 0xF800F8), 0x007C7E7Cu);
    EXPECT_EQ(olvane::bilinear_texel(&t.desc, 0x18000, 0, 0xF800F8), 0u);
}

// The texel row fetch converts; the writer converts back.
TEST(TexelRow, FetchAndWriteConvertPerFormat) {
    olvane::init_textured_tables();
    Texture t(4, 2, F555, 1);
    t.buf.set(1, 1, 0x7FFF);
    t.buf.set(3, 1, 0x7C00);
    uint32_t texels[3] = {1, 2, 3};
    olvane::fetch_texel_row(&t.desc, texels, 2, 0x18000, 0x1FFFF, 2 * 65536, 0);
    EXPECT_EQ(texels[0], 0x00F8F8F8u);
    EXPECT_EQ(texels[1], 0x00F80000u);
    EXPECT_EQ(texels[2], 3u);
    const uint32_t row[3] = {0x00F8FCF8, 0x00123456, 0x00ABCDEF};
    const uint32_t want[5][3] = {{},
                                 {0xFFFF, 0x11AA, 0xAE7D},
                                 {0x7FFF, 0x08CA, 0x573D},
                                 {0xF8FCF8, 0x123456, 0xABCDEF},
                                 {0x00F8FCF8, 0x00123456, 0x00ABCDEF}};
    for (int32_t f : {F565, F555, RGB24, XRGB}) {
        GuardedBuffer b(5, 2, f);
        b.fill(0);
        auto before = b.snapshot();
        OlvaneSurfaceDesc d = desc_of(b);
        olvane::write_texel_row(&d, row, 3, 1, 1, 0, 0);
        EXPECT_TRUE(b.unchanged_outside(before, {1, 1, 4, 2})) << "format " << f;
        for (int k = 0; k < 3; ++k) EXPECT_EQ(b.get(1 + k, 1), want[f][k]) << "format " << f << " texel " << k;
    }
}

}  // namespace

// Filtered spans without v step on 32-bit sources: both tap rows are fixed for
// the span, and groups of pixels are sampled together until a tap is masked
// or the right taps would leave the texture. Each case is a kind of u step;
// the spans often end on the last column, start on the last row, and cross
// stretches of masked texels of every length.
struct UprightCase {
    const char *name;
    int32_t step;   // u step, or 0 with spread set
    int32_t spread; // for steps made from the span: texels covered, signed
};

class UprightFiltered : public ::testing::TestWithParam<UprightCase> {
protected:
    static void SetUpTestSuite() { olvane::init_textured_tables(); }
};

constexpr int32_t UW = 47, UH = 4, UDW = 70;

// Masked texels as lone texels, as stretches of 1 … 12, or none.
Texture stretch_texture(int32_t format, std::mt19937 &rng) {
    Texture t(UW, UH, format, rng());
    const uint32_t density = rng() % 3;
    for (int32_t r = 0; r < UH; ++r)
        for (int32_t c = 0; c < UW; ++c) {
            if (density == 0) break;
            if (density == 1 && rng() % 9 == 0) t.buf.set(c, r, MASK);
            if (density == 2 && rng() % 16 == 0)
                for (int32_t n = int32_t(1 + rng() % 12); n > 0 && c < UW; --n, ++c) t.buf.set(c, r, MASK);
        }
    t.desc.mask_colour = int32_t(MASK);
    return t;
}

// A span on row 0 whose samples stay inside the texture; about half end
// on the last column.
olvane::FillSpan upright_span(const UprightCase &k, std::mt19937 &rng) {
    olvane::FillSpan s{};
    const int32_t limit = UW * 65536;
    s.x_left = int32_t(rng() % 8);
    int32_t w = int32_t(1 + rng() % (UDW - 8));
    int32_t step = k.step;
    if (k.spread != 0) step = k.spread * 65536 / w;
    // The first and last sample positions, |step| × (w − 1) apart.
    const int64_t reach = int64_t(step < 0 ? -step : step) * (w - 1);
    if (reach >= limit) w = int32_t((limit - 1) / (step < 0 ? -step : step)) + 1;
    const int32_t extent = int32_t(int64_t(step < 0 ? -step : step) * (w - 1));
    const int32_t room = limit - extent;
    int32_t low = rng() % 2 ? room - 1 - int32_t(rng() % 65536) : int32_t(rng() % uint32_t(room));
    if (low < 0) low = int32_t(rng() % uint32_t(room));
    s.x_right = s.x_left + w;
    s.u = step < 0 ? low + extent : low;
    s.u_step = step;
    s.v = int32_t(rng() % uint32_t(UH * 65536));
    if (rng() % 4 == 0) s.v = (UH - 1) * 65536 + int32_t(rng() % 65536);
    s.v_step = 0;
    s.left_colour = int32_t(rng() & 0xFFFFFF);
    s.right_colour = int32_t(rng() & 0xFFFFFF);
    return s;
}

TEST_P(UprightFiltered, MatchesTheModel) {
    const UprightCase k = GetParam();
    std::mt19937 rng(uint32_t(k.step * 7 + k.spread));
    for (int32_t sf : {XRGB, ARGB})
        for (int32_t df : {XRGB, F565})
            for (int32_t masked = 0; masked < 2; ++masked)
                for (int trial = 0; trial < 40; ++trial) {
                    OlvaneSpriteDrawMode rec{};
                    rec.output_mode = trial % 5 == 4 ? 4 : 1;
                    rec.masked = masked;
                    rec.mask_compression = 1;
                    rec.filtered = 1;
                    if (trial % 3 == 1) random_effects(rec, rng);
                    Texture tex = stretch_texture(sf, rng);
                    GuardedBuffer a(UDW, 1, df), e(UDW, 1, df);
                    const uint32_t seed = rng();
                    a.fill_random(seed);
                    e.fill_random(seed);
                    OlvaneSurfaceDesc dest = desc_of(a);
                    const olvane::FillSpan s = upright_span(k, rng);
                    olvane::draw_textured_spans(&dest, &tex.desc, &s, 1, &rec);
                    model_span(e, tex, s, rec);
                    SCOPED_TRACE(::testing::Message() << "src " << sf << " dest " << df << " masked " << masked
                                                      << " trial " << trial << " u " << s.u << " step " << s.u_step
                                                      << " v " << s.v << " width " << s.x_right - s.x_left);
                    ASSERT_TRUE(a.guards_intact());
                    for (int32_t x = 0; x < UDW; ++x) ASSERT_EQ(a.get(x, 0), e.get(x, 0)) << "pixel " << x;
                }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, UprightFiltered,
    ::testing::Values(UprightCase{"unit", 65536, 0}, UprightCase{"still", 0, 0}, UprightCase{"just_under", 65535, 0},
                      UprightCase{"just_over", 65537, 0}, UprightCase{"magnified", 0, 9},
                      UprightCase{"minified", 0, 40}, UprightCase{"mirrored_unit", -65536, 0},
                      UprightCase{"mirrored", 0, -30}),
    [](const auto &info) { return std::string(info.param.name); });
