// Scaling between descriptors of any two formats, preparing per-pixel-alpha
// copies and copying map blocks.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/effects/model.h"

namespace {

using namespace effects_model;

// One source sample of destination pixel (i, j), written per channel.
uint32_t sample(const Picture &src, int32_t dw, int32_t dh, int32_t i, int32_t j, int32_t mode) {
    const OlvaneSurfaceDesc &s = src.desc;
    // The steps are 16.16 fixed point, cut down. From 20 to 40 columns the step is 32768, so
    // column 3 has u = 98304: source column 1 and a fraction of one half.
    const int64_t xs = (int64_t(s.width) << 16) / dw, ys = (int64_t(s.height) << 16) / dh;
    const int64_t u = i * xs, v = j * ys;
    const int32_t c0 = int32_t(u >> 16), r0 = int32_t(v >> 16);
    auto at = [&](int32_t c, int32_t r) -> uint32_t {
        // A sample outside the source viewport reads as 0 and is not moved to the nearest visible
        // pixel. Positions count from the picture's corner, not the viewport's.
        if (c < s.vp_left || c >= s.vp_right || r < s.vp_top || r >= s.vp_bottom) return 0;
        return src.colour(c, r);
    };
    if (mode == 0) return at(c0, r0);
    // The second neighbour stops at the picture's edge, not the viewport's. The last picture
    // column thus blends with itself, while the last column of a narrower viewport blends with 0.
    const int32_t c1 = c0 + 1 < s.width ? c0 + 1 : c0, r1 = r0 + 1 < s.height ? r0 + 1 : r0;
    // Of the 16 fraction bits the upper 8 are used, so the weights run from 0 to 255 and the
    // second neighbour never counts in full.
    const int64_t fx = u >> 8 & 255, fy = v >> 8 & 255;
    const uint32_t p00 = at(c0, r0), p10 = at(c1, r0), p01 = at(c0, r1), p11 = at(c1, r1);
    if (mode == 1111) {
        // Each weight is cut on its own, so the four may add up to less than 256. With fx = fy = 1
        // they are 254, 0, 0 and 0, and four equal samples of 255 come out as 255 × 254 >> 8 =
        // 253.
        const int64_t w[4] = {(256 - fx) * (256 - fy) >> 8, fx * (256 - fy) >> 8, (256 - fx) * fy >> 8, fx * fy >> 8};
        uint32_t out = 0;
        // This mode blends three channels and leaves the top byte 0, unlike mode 1.
        for (int k = 0; k < 3; ++k) {
            const int64_t sum = channel(p00, k) * w[0] + channel(p10, k) * w[1] + channel(p01, k) * w[2] +
                                channel(p11, k) * w[3];
            out |= uint32_t(sum >> 8) << (8 * k);
        }
        return out;
    }
    // Mode 1: a + (b − a) × f >> 8 on the words 0x00RR00BB and 0x00AA00GG,
    // modulo 2^32 and masked back to their channels.
    auto pairs = [](uint32_t a, uint32_t b, uint32_t f) {
        uint32_t out = 0;
        for (int shift : {0, 8}) {
            // Two channels share a word with eight empty bits between them. A falling channel
            // borrows from the bits above, and the final mask removes them: from 0x10 to 0 with f
            // = 128, the sum is 0x01000008, which masks to 8.
            const uint32_t pa = a >> shift & 0xFF00FF, pb = b >> shift & 0xFF00FF;
            out |= ((pa + ((pb - pa) * f >> 8)) & 0xFF00FF) << shift;
        }
        return out;
    };
    // Columns are blended first, then the two rows. Both stages drop their fractions, so keep this
    // order when comparing exact values.
    return pairs(pairs(p00, p10, uint32_t(fx)), pairs(p01, p11, uint32_t(fx)), uint32_t(fy));
}

struct ScaleCase {
    int32_t sw, sh, dw, dh;
};

TEST(ScaleTest, EveryModeAndFormatPairAgainstTheSampleRule) {
    Olvane_Init_Lib();
    const ScaleCase sizes[] = {{20, 12, 40, 24}, {20, 12, 10, 6}, {17, 9, 31, 5}, {7, 5, 1, 1}, {3, 3, 70, 2}};
    // Each pair gives the source format first, then the destination format.
    const int32_t pairs[][2] = {{4, 4}, {5, 5}, {1, 4}, {4, 1}, {3, 2}, {2, 3}, {5, 1}, {1, 1}};
    for (const ScaleCase &sz : sizes)
        for (const auto &fp : pairs)
            for (int32_t mode : {0, 1, 1111}) {
                Picture src(sz.sw, sz.sh, fp[0], 3 + sz.dw, Rect{0, 0, sz.sw, sz.sh});
                // The destination viewport leaves a margin where the size allows it, so stray
                // writes show up. For 40 by 24 it is 1 … 40 × 1 … 23. A 1 by 1 picture gets none,
                // because its viewport would be empty.
                const Rect dvp{sz.dw > 2 ? 1 : 0, sz.dh > 2 ? 1 : 0, sz.dw, sz.dh > 3 ? sz.dh - 1 : sz.dh};
                Picture dst(sz.dw, sz.dh, fp[1], 9, dvp);
                const Picture before = dst;
                Olvane_ScaleSurface(&src.desc, &dst.desc, mode);
                // The ratio comes from the full destination size, and i and j are picture
                // coordinates. The viewport restricts what is written and does not shift or
                // rescale the image.
                EXPECT_TRUE(changed_as(before, dst, dvp, [&](int32_t i, int32_t j, uint32_t) {
                    return sample(src, sz.dw, sz.dh, i, j, mode);
                })) << "mode " << mode << " formats " << fp[0] << "->" << fp[1] << " size " << sz.dw << "x" << sz.dh;
            }
}

TEST(ScaleTest, SourceViewportLimitsTheSamplesAndOddModesDoNothing) {
    Olvane_Init_Lib();
    for (int32_t mode : {0, 1, 1111}) {
        // With 16 columns spread over 24 the step is 43690. Destination column 4 starts at source
        // column 2, outside the viewport, and column 5 at column 3, the first one inside.
        Picture src(16, 10, fm::XRGB, 4, Rect{3, 2, 12, 8});
        Picture dst(24, 15, fm::F565, 5, Rect{0, 0, 24, 15});
        const Picture before = dst;
        Olvane_ScaleSurface(&src.desc, &dst.desc, mode);
        EXPECT_TRUE(changed_as(before, dst, Rect{0, 0, 24, 15},
                               [&](int32_t i, int32_t j, uint32_t) { return sample(src, 24, 15, i, j, mode); }));
    }
    Picture src(8, 8, fm::XRGB, 4, Rect{0, 0, 8, 8});
    Picture dst(8, 8, fm::XRGB, 5, Rect{0, 0, 8, 8});
    const auto before = dst.buf.snapshot();
    // Modes other than 0, 1 and 1111 must leave the destination alone, as must a null descriptor
    // on either side. The single comparison at the end covers all six calls.
    for (int32_t mode : {2, -1, 1110, 11})
        Olvane_ScaleSurface(&src.desc, &dst.desc, mode);
    Olvane_ScaleSurface(nullptr, &dst.desc, 0);
    Olvane_ScaleSurface(&src.desc, nullptr, 0);
    EXPECT_TRUE(dst.buf.unchanged(before));
}

TEST(ScaleTest, TwoByTwoToFourByFourRepeatsEachPixelInABlock) {
    Olvane_Init_Lib();
    Picture src(2, 2, fm::XRGB, 1, Rect{0, 0, 2, 2});
    // The top bytes differ too, because mode 0 between two XRGB pictures carries the whole 32-bit
    // word.
    const uint32_t px[4] = {0x11223344, 0x55667788, 0x99AABBCC, 0x00DDEEFF};
    for (int k = 0; k < 4; ++k) src.buf.set(k % 2, k / 2, px[k]);
    Picture dst(4, 4, fm::XRGB, 2, Rect{0, 0, 4, 4});
    Olvane_ScaleSurface(&src.desc, &dst.desc, 0);
    // The step is half a pixel, so two columns and two rows share a source pixel: (3, 2) reads
    // px[1 × 2 + 1], the last entry.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(dst.buf.get(x, y), px[(y / 2) * 2 + x / 2]);
    // Equal neighbours come through the linear sampler whole, top byte too.
    Picture flat(3, 3, fm::ARGB, 1, Rect{0, 0, 3, 3});
    flat.buf.fill(0x80402010);
    Picture big(7, 7, fm::ARGB, 2, Rect{0, 0, 7, 7});
    // In mode 1 equal neighbours have a difference of 0, so nothing is lost to rounding. Mode 1111
    // would clear the top byte and could darken the rest.
    Olvane_ScaleSurface(&flat.desc, &big.desc, 1);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 7; ++x) EXPECT_EQ(big.buf.get(x, y), 0x80402010u);
}

TEST(PrepareFxTest, MaskColourBecomesTransparentInAnAlphaCopy) {
    Olvane_Init_Lib();
    for (int32_t f : {fm::F565, fm::F555, fm::RGB24, fm::XRGB, fm::ARGB}) {
        Picture src(12, 6, f, 40 + f, Rect{0, 0, 12, 6});
        const uint32_t mask = 0xFF00FF;
        src.desc.mask_colour = int32_t(mask);
        // Random pixels can't be relied on to contain the mask, so it is planted in columns 0, 3,
        // 6 and 9 of row 2. Column 0 lies outside the destination viewport and has to stay
        // unwritten.
        for (int32_t x = 0; x < 12; x += 3) src.buf.set(x, 2, fm::to_format(mask, f));
        Picture dst(12, 6, fm::ARGB, 1, Rect{1, 1, 11, 6});
        const Picture before = dst;
        Olvane_PrepareFXSurface(&src.desc, &dst.desc, 0);
        EXPECT_TRUE(changed_as(before, dst, Rect{1, 1, 11, 6}, [&](int32_t x, int32_t y, uint32_t) {
            const uint32_t c = src.colour(x, y);
            // An ARGB source already has its own alpha, so its words are copied whole and the mask
            // colour is not looked at.
            if (f == fm::ARGB) return c;
            // The comparison uses stored values, with the mask first converted to the source
            // format. For XRGB the top byte is dropped from the pixel, so whatever it holds cannot
            // hide a match.
            const uint32_t raw = src.buf.get(x, y) & (f == fm::XRGB ? 0xFFFFFF : 0xFFFFFFFF);
            const uint32_t key = f == fm::XRGB ? mask : fm::to_format(mask, f);
            return (c & 0xFFFFFF) | (raw == key ? 0 : 0xFF000000);
        })) << "format " << f;
    }
    // The worked example: 565 mask 0xF81F.
    Picture s565(4, 1, fm::F565, 1, Rect{0, 0, 4, 1});
    // 0xFF00FF becomes 31 << 11 | 31 = 0xF81F. The last word differs from it in the lowest blue
    // bit alone, and that is enough to make it opaque.
    const uint16_t words[4] = {0xF81F, 0x1234, 0xF81F, 0xF81E};
    for (int x = 0; x < 4; ++x) s565.buf.set(x, 0, words[x]);
    s565.desc.mask_colour = 0xFF00FF;
    Picture argb(4, 1, fm::ARGB, 1, Rect{0, 0, 4, 1});
    Olvane_PrepareFXSurface(&s565.desc, &argb.desc, 0);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(argb.buf.get(x, 0) >> 24, words[x] == 0xF81F ? 0u : 0xFFu) << x;
}

TEST(PrepareFxTest, OtherFormatsCopyWithTheTopByteCleared) {
    Olvane_Init_Lib();
    for (int32_t f : fm::all_formats)
        for (int32_t d : {fm::F565, fm::RGB24, fm::XRGB}) {
            Picture src(9, 5, f, 3, Rect{0, 0, 7, 5});
            Picture dst(9, 5, d, 4, Rect{0, 1, 9, 5});
            const Picture before = dst;
            Olvane_PrepareFXSurface(&src.desc, &dst.desc, 0);
            EXPECT_TRUE(changed_as(before, dst, Rect{0, 1, 9, 5}, [&](int32_t x, int32_t y, uint32_t) {
                // The copy is one to one, not scaled. Columns 7 and 8 lie beyond the source
                // viewport and are written as 0 instead of keeping their old pixels.
                return x < 7 ? src.colour(x, y) & 0xFFFFFF : 0;
            }));
            const auto kept = dst.buf.snapshot();
            // With a third argument of 1 the call leaves the destination as it was.
            Olvane_PrepareFXSurface(&src.desc, &dst.desc, 1);
            EXPECT_TRUE(dst.buf.unchanged(kept));
        }
}

TEST(MapBlockTest, CopiesTheBlockAndTellsWhetherTheColourWasMet) {
    Olvane_Init_Lib();
    for (int32_t sf : fm::all_formats)
        for (int32_t df : {fm::F565, fm::RGB24, fm::ARGB}) {
            Picture src(16, 10, sf, 2, Rect{0, 0, 16, 10});
            Picture dst(20, 14, df, 3, Rect{0, 0, 20, 14});
            // The low bits of each channel are zero, so this colour survives storing in 565 or 555
            // and reads back equal. It is placed at (9, 6), inside the first block but one column
            // and one row past the second, which covers 0 … 8 × 0 … 5.
            const uint32_t colour = 0x20C040;
            src.set_colour(9, 6, colour);
            const Picture before = dst;
            std::vector<uint32_t> row(16, 0xDEADBEEF);
            // Block 4 … 11 × 3 … 7 to (2, 5): the colour lies inside.
            EXPECT_EQ(Olvane_CopyRect_MoveMapBlk(&src.desc, 4, 3, 12, 8, &dst.desc, 2, 5, row.data(), colour), 1);
            EXPECT_TRUE(changed_as(before, dst, Rect{2, 5, 10, 10},
                                   [&](int32_t x, int32_t y, uint32_t) { return src.colour(x + 2, y - 2); }));
            // The row buffer ends up holding the last source row of the block, row 7, as colours
            // that read back from the source format.
            for (int32_t k = 0; k < 8; ++k) EXPECT_EQ(row[size_t(k)], src.colour(4 + k, 7));
            // A block that misses it.
            EXPECT_EQ(Olvane_CopyRect_MoveMapBlk(&src.desc, 0, 0, 9, 6, &dst.desc, 0, 0, row.data(), colour), 0);
        }
    Picture src(8, 8, fm::XRGB, 1, Rect{0, 0, 8, 8});
    Picture dst(8, 8, fm::XRGB, 2, Rect{2, 2, 6, 6});
    // The uncut block below runs from -6 to 14, and the buffer has room for all 20 columns.
    std::vector<uint32_t> row(20, 0);
    const Picture before = dst;
    src.buf.set(7, 7, 0x123456);
    // Nothing for an empty row range; the block is cut to both pictures.
    EXPECT_EQ(Olvane_CopyRect_MoveMapBlk(&src.desc, 0, 5, 8, 5, &dst.desc, 0, 0, row.data(), 0x123456), 0);
    // The colour at (7, 7) would land at (10, 10), outside the destination, yet the result is 1.
    // The search covers the block as cut to the source, including pixels that are not written.
    EXPECT_EQ(Olvane_CopyRect_MoveMapBlk(&src.desc, -6, -6, 14, 14, &dst.desc, -3, -3, row.data(), 0x123456), 1);
    // Source pixel c lands at c + 3: the viewport's first column and row would
    // come from outside the source and stay.
    EXPECT_TRUE(changed_as(before, dst, Rect{3, 3, 6, 6},
                           [&](int32_t x, int32_t y, uint32_t) { return src.colour(x - 3, y - 3); }));
    // Without a row buffer the call reports 0, even for a block that lies within both pictures.
    EXPECT_EQ(Olvane_CopyRect_MoveMapBlk(&src.desc, 0, 0, 4, 4, &dst.desc, 0, 0, nullptr, 0), 0);
}

}  // namespace
