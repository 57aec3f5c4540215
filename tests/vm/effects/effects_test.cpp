// The image effects on FX images, on stand-in DirectDraw images and on the
// screen: pixels read back, lock and unlock counts, viewports away from the
// origin, invalid handles.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "vm/surfaces/fixture.h"

namespace quorb::surfaces::test {
namespace {

constexpr int32_t kFx = 2, kVideo = 1, kTexture = 4, kSysVideo = 0x101;
[[maybe_unused]] constexpr int32_t kImageKinds[] = {kFx, kVideo, kTexture, kSysVideo};

// Byte 0 is the lowest: byte_of(0x112233, 0) is 0x33 and byte_of(0x112233, 2) is 0x11. The shift
// binds tighter than the &.
uint32_t byte_of(uint32_t w, int k) { return w >> (8 * k) & 255; }

class EffectsTest : public SurfaceTest {
protected:
    // Kind 0 in picture draws on the screen, so one is opened for every test, larger than the
    // pictures used here.
    void SetUp() override {
        SurfaceTest::SetUp();
        open_screen(4, 640, 480);
    }
    // A surface (kind 0: the screen's top-left part) of w x h in random
    // colours with top byte 0, its viewport v.
    int32_t picture(int32_t kind, int32_t w, int32_t h, const QuorbViewport &v, uint32_t seed) {
        const int32_t s = kind ? image(w, h, kind) : screen_;
        EXPECT_GT(s, 0);
        // A fixed seed gives the same picture on each run, so a failing pixel can be reproduced.
        std::mt19937 rng(seed);
        // The whole w x h area is filled, not just the viewport, so that a stray write beside the
        // viewport changes a random colour and is noticed.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) set_px(s, x, y, rng() & 0xFFFFFF);
        Quorb_SurfaceSetViewport(s, v.left, v.top, v.right, v.bottom);
        return s;
    }
    // Stored row by row: the pixel at (x, y) is element y * w + x, the order that the expectations
    // index by.
    std::vector<uint32_t> pixels(int32_t s, int32_t w, int32_t h) {
        std::vector<uint32_t> out;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) out.push_back(px(s, x, y));
        return out;
    }
    // Every pixel of the w x h corner is expect(x, y) inside v and as it was outside.
    ::testing::AssertionResult matches(int32_t s, int32_t w, int32_t h, const QuorbViewport &v,
                                       const std::vector<uint32_t> &old,
                                       const std::function<uint32_t(int32_t, int32_t)> &expect) {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                // The right and bottom edges are exclusive: a viewport from 5 to 27 covers columns
                // 5 to 26.
                const bool in = x >= v.left && x < v.right && y >= v.top && y < v.bottom;
                const uint32_t want = in ? expect(x, y) : old[size_t(y * w + x)];
                if (px(s, x, y) != want)
                    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex
                                                         << px(s, x, y) << ", want " << want;
            }
        return ::testing::AssertionSuccess();
    }
    static constexpr QuorbViewport vp{5, 3, 27, 17};
    // The expectations in the table below and in blurred use a literal 32 as the row length, so a
    // change of W has to be made there too.
    static constexpr int32_t W = 32, H = 20;
};

// run gets the surface handle. expect gets the untouched old picture, so it can read any source
// pixel even where the effect overwrites in place.
struct ViewportEffect {
    const char *name;
    std::function<void(int32_t)> run;
    // The new pixel from the old picture (read by position).
    std::function<uint32_t(const std::vector<uint32_t> &, int32_t, int32_t)> expect;
};

// The arguments are picked so that the result has a simple closed form. A light of 255 with a
// falloff of 0 is at full strength at every distance and must leave the picture alone, while the
// white light map must give all four bytes as 255.
const ViewportEffect kViewportEffects[] = {
    {"fade", [](int32_t s) { Quorb_ImageFade(s, 50); },
     [](const std::vector<uint32_t> &o, int32_t x, int32_t y) {
         const uint32_t c = o[size_t(y * 32 + x)];
         // Halves the bytes in one shift. The mask removes the bit that each byte drops into its
         // lower neighbour: 0x030303 >> 1 is 0x018181, and masked it is 0x010101.
         return (c >> 1) & 0x7F7F7F7F;
     }},
    {"grey", [](int32_t s) { Quorb_ImageGreyScale(s); },
     [](const std::vector<uint32_t> &o, int32_t x, int32_t y) {
         const uint32_t c = o[size_t(y * 32 + x)];
         // The weights add up to 1024, so the shift by 10 brings the sum back to 0 to 255 and
         // white stays 255. The product copies the grey into the three low bytes.
         return ((byte_of(c, 1) * 723 + byte_of(c, 2) * 225 + byte_of(c, 0) * 76) >> 10) * 0x010101u;
     }},
    {"mirror", [](int32_t s) { Quorb_ImageMirror(s, 1, 1); },
     [](const std::vector<uint32_t> &o, int32_t x, int32_t y) {
         // Mirrors within the viewport: the two positions add up to first + end - 1, so row 3
         // swaps with row 16 and column 5 with column 26.
         return o[size_t((3 + 17 - 1 - y) * 32 + (5 + 27 - 1 - x))];
     }},
    {"mirror left to right", [](int32_t s) { Quorb_ImageMirror(s, 1, 0); },
     [](const std::vector<uint32_t> &o, int32_t x, int32_t y) { return o[size_t(y * 32 + (5 + 27 - 1 - x))]; }},
    {"rgb mask", [](int32_t s) { Quorb_ImageRGBMask(s, 0x00FF00, 256 + 2); },
     [](const std::vector<uint32_t> &o, int32_t x, int32_t y) { return o[size_t(y * 32 + x)] & 0x00FF00; }},
    {"light", [](int32_t s) { Quorb_ImageLight(s, 16, 10, 255, 0); },
     [](const std::vector<uint32_t> &o, int32_t x, int32_t y) { return o[size_t(y * 32 + x)]; }},
    {"light map", [](int32_t s) { Quorb_ImagePhongMap(s, 16, 10, 0xFFFFFF, 255, 0); },
     [](const std::vector<uint32_t> &, int32_t, int32_t) { return 0xFFFFFFFFu; }},
};

TEST_F(EffectsTest, ViewportEffectsOnEveryKindOfSurface) {
    for (int32_t kind : {0, kFx, kVideo, kTexture, kSysVideo})
        for (const ViewportEffect &e : kViewportEffects) {
            const int32_t s = picture(kind, W, H, vp, 17);
            const int32_t other = image(4, 4, kFx);
            // An unrelated surface is made current, so an effect that switches surfaces and does
            // not switch back is caught below.
            Quorb_SetCurrentSurface(other);
            const std::vector<uint32_t> old = pixels(s, W, H);
            // Reset after the set-up, so that the counts hold no calls made while the picture was
            // being prepared.
            si::reset_calls();
            e.run(s);
            EXPECT_TRUE(matches(s, W, H, vp, old, [&](int32_t x, int32_t y) { return e.expect(old, x, y); }))
                << e.name << " on kind " << kind;
            // DirectDraw pictures are touched only while locked, once.
            const int32_t locks = kind == kFx ? 0 : 1;
            EXPECT_EQ(si::calls(nullptr, si::Method::Lock), locks) << e.name << " on kind " << kind;
            EXPECT_EQ(si::calls(nullptr, si::Method::Unlock), locks) << e.name << " on kind " << kind;
            EXPECT_EQ(Quorb_GetCurrentSurface(), other);
            EXPECT_EQ(Quorb_GetLockBufferPtr(s)->locked, 0);
            // The screen is not an image to delete. It stays open, and picture fills its corner
            // afresh for the next effect.
            if (kind) {
                Quorb_ImageDelete(s);
                forget(s);
            }
            Quorb_ImageDelete(other);
            forget(other);
        }
}

TEST_F(EffectsTest, APreLockedSurfaceStaysLockedAndIsDrawnInPlace) {
    const int32_t s = picture(kVideo, W, H, vp, 3);
    const std::vector<uint32_t> old = pixels(s, W, H);
    // The caller's own lock has to survive: the effect may neither lock again nor release it, and
    // draws through the lock that is already there.
    ASSERT_EQ(Quorb_LockSurface(s), 1);
    si::reset_calls();
    Quorb_ImageFade(s, 0);
    EXPECT_EQ(si::calls(nullptr, si::Method::Lock), 0);
    EXPECT_EQ(si::calls(nullptr, si::Method::Unlock), 0);
    EXPECT_EQ(Quorb_GetLockBufferPtr(s)->locked, 1);
    Quorb_UnLockSurface(s);
    EXPECT_TRUE(matches(s, W, H, vp, old, [](int32_t, int32_t) { return 0u; }));
    // A lock that fails leaves the picture as it was.
    si::fail_next(nullptr, si::Method::Lock, dx::DDERR_GENERIC);
    Quorb_ImageGreyScale(s);
    EXPECT_TRUE(matches(s, W, H, vp, old, [](int32_t, int32_t) { return 0u; }));
}

TEST_F(EffectsTest, LightCountsDistanceFromTheImageOrigin) {
    const int32_t s = picture(kFx, W, H, vp, 8);
    const std::vector<uint32_t> old = pixels(s, W, H);
    Quorb_ImageLight(s, 6, 4, 255, 85);  // black from distance 3 on
    EXPECT_TRUE(matches(s, W, H, vp, old, [&](int32_t x, int32_t y) -> uint32_t {
        // x and y count from the image's corner and not from the viewport's, so the light at (6,
        // 4) sits one pixel right of and below the viewport's corner.
        const double d = std::sqrt(double((x - 6) * (x - 6) + (y - 4) * (y - 4)));
        // 1/255 is taken as a float first and then widened, which is slightly more than the exact
        // quotient. This keeps the centre at a factor of 65536 after truncation, so its colour is
        // unchanged.
        const double f = (255.0 - d * 85.0) * double(1.0f / 255.0f);
        if (!(f > 0)) return 0;
        // The factor becomes 16.16 fixed point. At distance 1 it is 170 / 255, so k = 43690 and a
        // byte of 200 becomes 200 * 43690 >> 16 = 133.
        const int64_t k = int64_t(f * 65536);
        const uint32_t c = old[size_t(y * W + x)];
        uint32_t out = 0;
        for (int ch = 0; ch < 3; ++ch) out |= uint32_t(std::min<int64_t>((byte_of(c, ch) * k) >> 16, 255)) << (8 * ch);
        return out;
    }));
}

// The blur, written out: nine samples wrapping round the viewport.
uint32_t blurred(const std::vector<uint32_t> &o, const QuorbViewport &v, int32_t x, int32_t y, double d) {
    const int32_t w = v.right - v.left, h = v.bottom - v.top;
    uint32_t out = 0;
    for (int k = 0; k < 3; ++k) {
        int32_t sum = 0;
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx) {
                // Adding w and h keeps the left side of % non-negative. At the viewport's first
                // column, dx = -1 gives (0 - 1 + 22) % 22 = 21, which is column 26.
                const int32_t sx = v.left + (x - v.left + dx + w) % w, sy = v.top + (y - v.top + dy + h) % h;
                sum += int32_t(byte_of(o[size_t(sy * 32 + sx)], k));
            }
        const double q = std::trunc(sum / d);
        // Clamped before the shift so that a channel cannot spill into the next. Nine bytes of 255
        // over 4.5 give 510, stored as 255; a negative divisor gives 0.
        out |= uint32_t(q <= 0 ? 0 : q >= 255 ? 255 : q) << (8 * k);
    }
    return out;
}

TEST_F(EffectsTest, BlurReadsEveryColumnWhereverTheViewportStarts) {
    for (int32_t kind : {0, kFx, kVideo})
        for (float d : {9.0f, 4.5f, -2.0f, 1000.0f}) {
            const int32_t s = picture(kind, W, H, vp, 23);
            const std::vector<uint32_t> old = pixels(s, W, H);
            si::reset_calls();
            Quorb_ImageBlur(s, d);
            // Divisors above 255 act as 255, so 1000 still leaves up to 2295 / 255 = 9 per channel
            // instead of 2.
            const double used = d > 255 ? 255 : d;
            EXPECT_TRUE(matches(s, W, H, vp, old, [&](int32_t x, int32_t y) { return blurred(old, vp, x, y, used); }))
                << "kind " << kind << " divisor " << d;
            EXPECT_EQ(si::calls(nullptr, si::Method::Lock), kind == kFx ? 0 : 1);
            EXPECT_EQ(si::calls(nullptr, si::Method::Unlock), kind == kFx ? 0 : 1);
        }
    const int32_t s = picture(kFx, W, H, vp, 2);
    const std::vector<uint32_t> old = pixels(s, W, H);
    // A divisor of 0 leaves the picture as it is, with no division attempted on the pixels.
    Quorb_ImageBlur(s, 0);
    EXPECT_EQ(pixels(s, W, H), old);
    // The plain average keeps a picture of one colour.
    fill(s, 0x00405060);
    Quorb_ImageBlur(s, 9);
    EXPECT_EQ(count_not(s, 0x00405060), 0);
}

TEST_F(EffectsTest, ColourMaskNeedsTheFilledBit) {
    const int32_t s = picture(kFx, W, H, vp, 6);
    const std::vector<uint32_t> old = pixels(s, W, H);
    // 256 alone draws nothing. The table's mask case passes 256 + 2 with the same colour and does
    // change the picture.
    Quorb_ImageRGBMask(s, 0x00FF00, 256);
    EXPECT_EQ(pixels(s, W, H), old);
    // Another draw mode on the whole viewport: half of colour and pixel.
    Quorb_ImageRGBMask(s, 0x000000, 32 + 2);
    // The colour is black, so the half-and-half blend comes down to halving each channel of the
    // old pixel.
    EXPECT_TRUE(matches(s, W, H, vp, old, [&](int32_t x, int32_t y) { return (old[size_t(y * W + x)] >> 1) & 0x7F7F7F; }));
}

TEST_F(EffectsTest, InvalidHandlesDoNothing) {
    const int32_t s = picture(kFx, W, H, vp, 5);
    const std::vector<uint32_t> old = pixels(s, W, H);
    const int32_t text = VM_NewQuorbStr(0);
    const int32_t freed = image(8, 8, kFx);
    Quorb_ImageDelete(freed);
    forget(freed);
    // The valid picture is made current, so a call that fell back to the current surface on a bad
    // handle would alter it and fail the last check.
    Quorb_SetCurrentSurface(s);
    // Zero, a negative number, a handle of a string, a deleted image and a number never handed
    // out.
    for (int32_t h : {0, -1, text, freed, 99999}) {
        Quorb_ImageFade(h, 0);
        Quorb_ImageGreyScale(h);
        Quorb_ImageMirror(h, 1, 1);
        Quorb_ImageBlur(h, 1);
        Quorb_ImageRGBMask(h, 0, 258);
        Quorb_ImagePhongMap(h, 0, 0, 0, 0, 0);
        Quorb_ImageLight(h, 0, 0, 0, 0);
        EXPECT_EQ(Quorb_ImageScale(h, 2, 2, 0), 0);
        Quorb_ImageScroll(h, 3, 3, 0);
        EXPECT_EQ(Quorb_GetCurrentSurface(), s);
    }
    // Scale and scroll take images only.
    EXPECT_EQ(Quorb_ImageScale(screen_, 2, 2, 0), 0);
    EXPECT_EQ(Quorb_SurfaceWidth(screen_), 640);
    EXPECT_EQ(pixels(s, W, H), old);
}

}  // namespace
}  // namespace quorb::surfaces::test
