// Fills and copies without stretching take the graphics library's row
// routines; the general per-pixel way must give the same pixels. Every case
// is drawn twice, once each way, onto two surfaces that start out alike:
// every pixel size, row starts across a 16-byte step, widths around the
// 16- and 32-byte steps and the short-row copies, padded and odd pitches,
// single keys, key ranges, and copies within one surface.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "helpers.h"

namespace quorb::standin::test {
namespace {

class FastBlits : public StandinTest {
protected:
    void TearDown() override {
        set_fast_blits(true);
        StandinTest::TearDown();
    }
};

constexpr uint32_t W = 150, H = 5;

int32_t bytes_of(int32_t format) { return format <= 2 ? 2 : format == 3 ? 3 : 4; }

// Random pixels, a third of them in the key colour (or near it).
void fill_random(dx::IDirectDrawSurface7 *s, uint32_t seed, uint32_t key) {
    std::mt19937 rng(seed);
    const int32_t bytes = bytes_of(surface_format(s));
    const uint32_t mask = bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) {
            const uint32_t r = rng();
            poke(s, int(x), int(y), (r % 3 == 0 ? key + (r >> 8) % 3 : r) & mask);
        }
}

// The whole block of a surface's pixels, padding included.
std::vector<uint8_t> block(dx::IDirectDrawSurface7 *s) {
    int32_t pitch = 0;
    const uint8_t *bits = surface_bits(s, &pitch);
    return std::vector<uint8_t>(bits, bits + size_t(pitch) * H);
}

struct Pair {
    dx::IDirectDrawSurface7 *general, *fast;
};

enum class Op { Fill, Copy, Keyed, KeyRange, KeyOverride, FastCopy, FastKeyed, SelfCopy };

// Draws op both ways (general then fast) and checks the two surfaces agree.
void check(dx::IDirectDraw7 *dd, int32_t format, Op op, int32_t left, int32_t width, uint32_t seed) {
    const uint32_t key = format <= 2 ? 0x1234 : 0x00563412;
    dx::IDirectDrawSurface7 *src = make_surface(dd, W, H);
    Pair dst{make_surface(dd, W, H), make_surface(dd, W, H)};
    fill_random(src, seed, key);
    fill_random(dst.general, seed + 1, key);
    std::memcpy(surface_bits(dst.fast, nullptr), surface_bits(dst.general, nullptr), block(dst.general).size());
    dx::DDCOLORKEY ck{key, op == Op::KeyRange ? key + 2 : key};
    ASSERT_EQ(src->SetColorKey(op == Op::KeyRange ? dx::DDCKEY_SRCBLT | dx::DDCKEY_COLORSPACE : dx::DDCKEY_SRCBLT, &ck),
              dx::DD_OK);
    const int32_t sx = (left * 7 + 3) % 5;
    dx::Rect from{sx, 1, sx + width, 4}, to{left, 0, left + width, 3};
    for (bool fast : {false, true}) {
        set_fast_blits(fast);
        dx::IDirectDrawSurface7 *d = fast ? dst.fast : dst.general;
        dx::DDBLTFX fx{};
        fx.size = sizeof fx;
        fx.fill_color = 0xA5C3E1F7u;
        fx.ck_src_colorkey = dx::DDCOLORKEY{key + 1, key + 1};
        dx::HResult r = dx::DD_OK;
        switch (op) {
            case Op::Fill: r = d->Blt(&to, nullptr, nullptr, dx::DDBLT_COLORFILL | dx::DDBLT_WAIT, &fx); break;
            case Op::Copy: r = d->Blt(&to, src, &from, dx::DDBLT_WAIT, nullptr); break;
            case Op::Keyed:
            case Op::KeyRange: r = d->Blt(&to, src, &from, dx::DDBLT_KEYSRC | dx::DDBLT_WAIT, nullptr); break;
            case Op::KeyOverride: r = d->Blt(&to, src, &from, dx::DDBLT_KEYSRCOVERRIDE, &fx); break;
            case Op::FastCopy: r = d->BltFast(uint32_t(left), 0, src, &from, dx::DDBLTFAST_WAIT); break;
            case Op::FastKeyed: r = d->BltFast(uint32_t(left), 0, src, &from, dx::DDBLTFAST_SRCCOLORKEY); break;
            case Op::SelfCopy: {
                // Overlapping rectangles of one surface, shifted along the row.
                dx::Rect self{left, 1, left + width, 4};
                r = d->BltFast(uint32_t(sx), 0, d, &self, dx::DDBLTFAST_WAIT);
                break;
            }
        }
        ASSERT_EQ(r, dx::DD_OK) << "fast " << fast;
    }
    EXPECT_EQ(block(dst.general), block(dst.fast))
        << "format " << format << " op " << int(op) << " left " << left << " width " << width;
    src->Release();
    dst.general->Release();
    dst.fast->Release();
}

TEST_F(FastBlits, GiveThePixelsOfTheGeneralWay) {
    const int32_t widths[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 43, 63, 64, 65, 127, 128, 129, 140};
    for (int32_t format : {1, 2, 3, 4})
        for (int32_t extra : {0, 5}) {
            dx::IDirectDraw7 *dd = normal_ddraw(format, 640, 480);
            ASSERT_TRUE(set_extra_pitch(dd, extra));
            for (Op op : {Op::Fill, Op::Copy, Op::Keyed, Op::KeyRange, Op::KeyOverride, Op::FastCopy, Op::FastKeyed,
                          Op::SelfCopy})
                for (int32_t left = 0; left < 16 / bytes_of(format) + 2; ++left)
                    for (int32_t width : widths) {
                        if (left + width + 5 > int32_t(W)) continue;
                        check(dd, format, op, left, width, uint32_t(format * 1000 + left * 50 + width));
                        if (HasFailure()) {
                            dd->Release();
                            return;
                        }
                    }
            dd->Release();
        }
}

// The fast cases are the plain ones only: a stretching blit still goes the
// general way, and picks its source pixels by nearest column and row.
TEST_F(FastBlits, StretchingStaysOnTheGeneralWay) {
    dx::IDirectDraw7 *dd = normal_ddraw(4, 640, 480);
    dx::IDirectDrawSurface7 *src = make_surface(dd, 4, 1), *dst = make_surface(dd, 8, 1);
    for (int x = 0; x < 4; ++x) poke(src, x, 0, 0x10u * uint32_t(x + 1));
    ASSERT_EQ(dst->Blt(nullptr, src, nullptr, dx::DDBLT_WAIT, nullptr), dx::DD_OK);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(peek(dst, x, 0), 0x10u * uint32_t(x / 2 + 1)) << x;
    src->Release();
    dst->Release();
    dd->Release();
}

}  // namespace
}  // namespace quorb::standin::test
