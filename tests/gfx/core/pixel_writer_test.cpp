// The pixel writer: every draw mode in every pixel format, exact pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "quorb_olvane.h"
#include "support/guarded_buffer.h"
#include "support/olvane_codes.h"

namespace {

using quorb::test::GuardedBuffer;

using namespace quorb::test::formats;
using namespace quorb::test::modes;

// Draws single pixels and compares the stored value bit for bit, in two ways: against a table of
// worked examples, and against a plain per-channel model fed with random colours. The target
// buffer and the ink alpha are state inside the library, so a test binds its buffer and sets the
// alpha before it draws. Both of these groups call Olvane_Init_Lib first and put the alpha back to
// 255 afterwards. Two further tests cover invalid formats and the addressing of rows.
struct Case {
    const char *what;
    int32_t format, mode, alpha;
    uint32_t colour, dest, expected;  // stored pixel values (RGB24 as 0x00RRGGBB)
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.what; }

class PixelWriter : public ::testing::TestWithParam<Case> {
protected:
    // Runs once before the first row of the suite, not before each one.
    static void SetUpTestSuite() { Olvane_Init_Lib(); }
    // The ink alpha outlives a test, so it is reset here, which also happens when the row has
    // failed.
    void TearDown() override { Olvane_SetInkAlpha(255); }
};

// One pixel in the middle of a 3×3 buffer: only that pixel may change.
TEST_P(PixelWriter, GivesTheExactPixel) {
    const Case &c = GetParam();
    GuardedBuffer buf(3, 3, c.format);
    buf.fill_random(7);
    // This has to follow fill_random, which would otherwise overwrite the destination value.
    buf.set(1, 1, c.dest);
    buf.bind();
    Olvane_SetInkAlpha(c.alpha);
    // Taken after the setup and directly before the draw, so any difference found later comes from
    // the draw alone.
    auto before = buf.snapshot();
    Olvane_DrawPixel(1, 1, c.colour, c.mode);
    EXPECT_EQ(buf.get(1, 1), c.expected) << std::hex << "got 0x" << buf.get(1, 1) << " want 0x" << c.expected;
    // The rectangle is left, top, right, bottom with the last two exclusive, so it covers pixel
    // (1, 1) only.
    EXPECT_TRUE(buf.unchanged_outside(before, {1, 1, 2, 2}));
}

// Columns are format, mode, alpha, ink colour, old pixel and expected pixel. Two rows traced:
// black over white at alpha 128 is 255 + floor(-127.5) = 127, or 7F. White over black in 565 at
// alpha 64 gives 7, 15 and 7 from 31, 63 and 31, which packs to 39E7.
const Case cases[] = {
    // Blend: d + floor((c - d) * a / 256), floor toward minus infinity.
    {"blend black over white", XRGB, BLEND, 128, 0x000000, 0xFFFFFF, 0x7F7F7F},
    {"blend white over black", XRGB, BLEND, 128, 0xFFFFFF, 0x000000, 0x7F7F7F},
    {"blend floors negative steps", XRGB, BLEND, 1, 0x000000, 0x010101, 0x000000},
    {"blend alpha 0 changes nothing", XRGB, BLEND, 0, 0x123456, 0xABCDEF, 0xABCDEF},
    {"blend alpha 255 stores the word", XRGB, BLEND, 255, 0x80123456, 0x00ABCDEF, 0x80123456},
    {"blend 565 per channel", F565, BLEND, 64, 0xFFFF, 0x0000, 0x39E7},
    {"blend 555 clears bit 15", F555, BLEND, 128, 0x0000, 0xFFFF, 0x3DEF},
    {"blend rgb24", RGB24, BLEND, 128, 0xFF0080, 0x00FF80, 0x7F7F80},
    {"blend on argb clears alpha", ARGB, BLEND, 128, 0x00FFFFFF, 0xFF000000, 0x007F7F7F},
    // Half.
    {"half 565 white", F565, HALF, 255, 0xFFFF, 0xFFFF, 0xF7DE},
    {"half 555 white", F555, HALF, 255, 0x7FFF, 0xFFFF, 0x7BDE},
    {"half xrgb white", XRGB, HALF, 255, 0xFFFFFF, 0xFFFFFF, 0xFEFEFE},
    {"half rgb24 white", RGB24, HALF, 255, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
    {"half rgb24 rounds the sum", RGB24, HALF, 255, 0x010203, 0x010101, 0x010102},
    {"half xrgb halves each", XRGB, HALF, 255, 0x010203, 0x010101, 0x000101},
    {"half clears the top byte", XRGB, HALF, 255, 0x80123456, 0x80000000, 0x00091A2B},
    {"half on argb", ARGB, HALF, 255, 0xFF0000FF, 0xFF0000FF, 0x000000FE},
    // Add and subtract saturate each channel on its own.
    {"add 565 saturates red and blue only", F565, ADD, 255, 0x0841, 0xF81F, 0xF85F},
    {"add 555 ignores bit 15", F555, ADD, 255, 0x0001, 0x8000, 0x0001},
    {"add rgb24", RGB24, ADD, 255, 0x80FF01, 0x8001FE, 0xFFFFFF},
    {"add xrgb clears top", XRGB, ADD, 255, 0x01102030, 0x01F0F0F0, 0x00FFFFFF},
    {"add on argb changes nothing", ARGB, ADD, 255, 0x00101010, 0xFF202020, 0xFF202020},
    {"sub xrgb", XRGB, SUB, 255, 0x102030, 0x081040, 0x000010},
    {"sub 565", F565, SUB, 255, 0x0841, 0x0020, 0x0000},
    {"sub on argb changes nothing", ARGB, SUB, 255, 0x00101010, 0xFF202020, 0xFF202020},
    {"rsub xrgb", XRGB, RSUB, 255, 0x102030, 0x081040, 0x081000},
    {"rsub 565", F565, RSUB, 255, 0x0841, 0x0020, 0x0821},
    {"rsub rgb24", RGB24, RSUB, 255, 0x102030, 0x081040, 0x081000},
    {"rsub on argb", ARGB, RSUB, 255, 0xFF102030, 0xFF081040, 0x00081000},
    // Multiply loses one step at white.
    {"mult 565 white", F565, MULT, 255, 0xFFFF, 0xFFFF, 0xF7DE},
    {"mult 555 white", F555, MULT, 255, 0x7FFF, 0x7FFF, 0x7BDE},
    {"mult xrgb white", XRGB, MULT, 255, 0xFFFFFF, 0xFFFFFF, 0xFEFEFE},
    {"mult rgb24 white", RGB24, MULT, 255, 0xFFFFFF, 0xFFFFFF, 0xFEFEFE},
    {"mult rgb24", RGB24, MULT, 255, 0x804020, 0x808080, 0x402010},
    {"mult on argb", ARGB, MULT, 255, 0xFF808080, 0xFF808080, 0x00404040},
    // Logical modes take the whole value.
    {"and 555 keeps bit 15", F555, AND, 255, 0xFFFF, 0x8001, 0x8001},
    {"or xrgb top byte", XRGB, OR, 255, 0x80000001, 0x01000000, 0x81000001},
    {"xor xrgb top byte only", XRGB, XOR, 255, 0xFF000000, 0x12345678, 0xED345678},
    {"xor rgb24", RGB24, XOR, 255, 0xFF00FF, 0x123456, 0xED34A9},
    {"xor on argb", ARGB, XOR, 255, 0xFFFFFFFF, 0x12345678, 0xEDCBA987},
    {"and on argb changes nothing", ARGB, AND, 255, 0x00000000, 0x12345678, 0x12345678},
    {"or on argb changes nothing", ARGB, OR, 255, 0xFFFFFFFF, 0x12345678, 0x12345678},
    // Solid.
    {"solid mode 1", F565, 1, 255, 0x1234, 0xFFFF, 0x1234},
    {"solid mode 2", RGB24, 2, 255, 0xFF8001, 0x000000, 0xFF8001},
    {"solid 555 stores bit 15", F555, SOLID, 255, 0x8001, 0x0000, 0x8001},
    {"solid 32-bit word", XRGB, SOLID, 255, 0x80123456, 0, 0x80123456},
    {"solid argb word", ARGB, SOLID, 255, 0x80123456, 0, 0x80123456},
    // Not a mode: nothing changes.
    {"mode 48", XRGB, 48, 255, 0xFFFFFF, 0x123456, 0x123456},
    {"mode 0", F565, 0, 255, 0xFFFF, 0x1234, 0x1234},
    {"mode 8192", RGB24, 8192, 255, 0xFFFFFF, 0x123456, 0x123456},
    {"mode -1", XRGB, -1, 255, 0xFFFFFF, 0x123456, 0x123456},
    {"mode 3", XRGB, 3, 255, 0xFFFFFF, 0x123456, 0x123456},
};
INSTANTIATE_TEST_SUITE_P(Modes, PixelWriter, ::testing::ValuesIn(cases));

TEST(PixelWriterFormats, InvalidFormatTouchesNothing) {
    for (int32_t format : {0, 6, -1, 100}) {
        // The buffer is laid out as format 4 so that there is real memory to watch; only the
        // library is told the invalid format.
        GuardedBuffer buf(3, 3, 4);
        buf.fill_random(3);
        // The buffer is set directly here because the format passed must differ from the buffer's
        // own.
        Olvane_SetBuffer(buf.pixels(), buf.pitch(), format);
        auto before = buf.snapshot();
        for (int32_t mode : {1, 2, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096})
            Olvane_DrawPixel(1, 1, 0xFFFFFFFF, mode);
        EXPECT_TRUE(buf.unchanged(before)) << format;
    }
}

// Rows may run bottom-up and be padded; RGB24 pixels touch only their bytes.
TEST(PixelWriterFormats, AddressesPixelsByPitch) {
    for (int32_t format : {F565, F555, RGB24, XRGB, ARGB}) {
        // 148 bytes is far more than five pixels need in any of these formats (20 at most), so a
        // row step derived from the width would hit the wrong place. The negative pitch puts later
        // rows at lower addresses.
        for (int32_t pitch : {0, 37 * 4, -(37 * 4)}) {
            GuardedBuffer buf(5, 4, format, pitch);
            buf.fill_random(11);
            buf.bind();
            auto before = buf.snapshot();
            // XOR depends on both the ink and the old pixel and also works on ARGB, where several
            // other modes leave the pixel alone.
            Olvane_DrawPixel(3, 2, 0x00A5A5A5, XOR);
            EXPECT_TRUE(buf.unchanged_outside(before, {3, 2, 4, 3})) << format << " pitch " << pitch;
            // The same size, pitch and seed reproduce the contents from before the draw, so ref
            // supplies the old pixel value.
            GuardedBuffer ref(5, 4, format, pitch);
            ref.fill_random(11);
            // Only the bits a pixel can store are compared; in the 16-bit formats the ink counts
            // as A5A5. The test format <= F555 relies on the two 16-bit formats having the lowest
            // codes.
            uint32_t mask = format == RGB24 ? 0xFFFFFF : format <= F555 ? 0xFFFF : 0xFFFFFFFF;
            EXPECT_EQ(buf.get(3, 2), (ref.get(3, 2) ^ 0x00A5A5A5) & mask);
        }
    }
}

}  // namespace

namespace {

// The per-channel rules written out plainly, channel by channel, for random
// colours, destinations and ink alphas.
struct Layout {
    // Index 0 is red, 1 green and 2 blue.
    int shift[3], bits[3];
};
// The three remaining formats share the 8-8-8 layout. The top byte of a 32-bit pixel belongs to no
// channel, so the per-channel modes leave it 0.
Layout layout_of(int32_t format) {
    if (format == F565) return {{11, 5, 0}, {5, 6, 5}};
    if (format == F555) return {{10, 5, 0}, {5, 5, 5}};
    return {{16, 8, 0}, {8, 8, 8}};
}

// Works out the expected pixel without the library. The early returns deal with whole stored
// values and their order matters; what is left is computed channel by channel. A mode that no
// branch knows would yield 0, so callers must pass only the modes handled here.
uint32_t model(int32_t format, int32_t mode, int32_t alpha, uint32_t c, uint32_t d) {
    uint32_t width_mask = format <= F555 ? 0xFFFF : format == RGB24 ? 0xFFFFFF : 0xFFFFFFFF;
    // Full alpha needs this shortcut: the blend formula would turn white over black into floor(255
    // * 255 / 256) = 254, and it would drop the top byte.
    if (mode == 1 || mode == SOLID || (mode == BLEND && alpha == 255)) return c & width_mask;
    // The formula would keep the channels too, but would clear bit 15 in 555 and the top byte in
    // 32-bit pixels.
    if (mode == BLEND && alpha == 0) return d;
    // Must come before the AND and OR lines below, which would otherwise compute a value for ARGB.
    // XOR is not in the list because it does work there.
    if (format == ARGB && (mode == ADD || mode == SUB || mode == AND || mode == OR)) return d;
    if (mode == AND) return (c & d) & width_mask;
    if (mode == OR) return (c | d) & width_mask;
    if (mode == XOR) return (c ^ d) & width_mask;
    Layout l = layout_of(format);
    uint32_t r = 0;
    for (int k = 0; k < 3; ++k) {
        int m = (1 << l.bits[k]) - 1;
        // Signed ints, since the differences taken below can be negative.
        int cv = int(c >> l.shift[k]) & m, dv = int(d >> l.shift[k]) & m, v = 0;
        switch (mode) {
            // Floor is needed for darkening steps: from 1 to 0 at alpha 1 the step is -1/256,
            // which floors to -1, while integer division would give 0.
            case BLEND: v = dv + int(std::floor((cv - dv) * alpha / 256.0)); break;
            // RGB24 halves the sum, the others halve each value first and lose both odd bits: 1
            // and 1 give 1 in RGB24 but 0 elsewhere.
            case HALF: v = format == RGB24 ? (cv + dv) / 2 : cv / 2 + dv / 2; break;
            case ADD: v = std::min(cv + dv, m); break;
            // The ink is taken away from the old pixel; RSUB takes the old pixel away from the
            // ink.
            case SUB: v = std::max(dv - cv, 0); break;
            case RSUB: v = std::max(cv - dv, 0); break;
            // Shifting by the channel width divides by 256 rather than 255, so white times white
            // gives 254; with five bits, 31 * 31 >> 5 is 30.
            case MULT: v = (cv * dv) >> l.bits[k]; break;
        }
        r |= uint32_t(v) << l.shift[k];
    }
    return r;
}

// Covers 5 formats, 11 modes and 400 pixels for each pair, 22000 draws in all.
TEST(PixelWriterModel, RandomPixelsFollowThePerChannelRule) {
    Olvane_Init_Lib();
    uint32_t s = 12345;
    // The comma first advances the state and then returns a mixed copy of it. The low bits of such
    // a generator repeat after short periods, so higher bits are folded in; the alpha below uses
    // just the lowest eight. The seed is fixed, so a failure repeats on every run.
    auto rnd = [&] { return s = s * 1103515245u + 12345u, s ^ (s >> 15) * 2654435761u; };
    for (int32_t format : {F565, F555, RGB24, XRGB, ARGB})
        for (int32_t mode : std::initializer_list<int32_t>{1, SOLID, BLEND, HALF, ADD, SUB, AND, OR, XOR, MULT, RSUB})
            for (int i = 0; i < 400; ++i) {
                GuardedBuffer buf(1, 1, format);
                uint32_t mask = format <= F555 ? 0xFFFF : format == RGB24 ? 0xFFFFFF : 0xFFFFFFFF;
                // Both values are cut to the pixel's width, so that what is stored and read back
                // can be compared directly with the model.
                uint32_t c = rnd() & mask, d = rnd() & mask;
                // The range 0 to 255 includes both ends, where blending takes its shortcuts.
                int32_t alpha = int32_t(rnd() % 256);
                buf.set(0, 0, d);
                buf.bind();
                Olvane_SetInkAlpha(alpha);
                Olvane_DrawPixel(0, 0, c, mode);
                ASSERT_EQ(buf.get(0, 0), model(format, mode, alpha, c, d))
                    << std::hex << "format " << format << " mode " << std::dec << mode << " alpha " << alpha << std::hex
                    << " c 0x" << c << " d 0x" << d;
                // With a single pixel there are no neighbours to compare, so the guards around the
                // buffer show whether the draw wrote too many bytes.
                ASSERT_TRUE(buf.guards_intact());
            }
    // Tests that run later in the same process would otherwise inherit the last random alpha.
    Olvane_SetInkAlpha(255);
}

}  // namespace
