// PNG decoding: every colour type and bit depth under each filter, against
// libpng on Linux and against our own writer everywhere; the refusals and
// their error codes.
#include <gtest/gtest.h>

#include "imageload/decode/loader.h"
#include "test_memory.h"
#include "writers.h"

#ifdef QUORB_HAVE_REFERENCE_CODECS
#include <png.h>
#endif

namespace qi = quorb::imageload;
using namespace imgtest;

namespace {

// What is left of a decode once its memory is gone: the words are a copy, filled on success only,
// and the pixel block in pic has already been released, so tests may use only its plain fields
// such as width and height.
struct Decoded {
    bool ok;
    std::vector<uint32_t> words;
    std::vector<int32_t> errors;
    qi::Picture pic;
};

// Runs one decode and gives its block back before returning. Because it ends by checking that
// nothing is held, mem must hold no blocks on entry; a test may then pass the same mem to several
// decodes in a row.
Decoded decode(const Bytes &file, TestMemory &mem) {
    qi::ErrorList errors;
    errors.add(99);  // cleared when decoding starts
    qi::Picture pic;
    bool ok = qi::decode_png(file.data(), file.size(), mem, errors, pic);
    Decoded d{ok, {}, std::vector<int32_t>(errors.codes, errors.codes + errors.count), pic};
    if (ok) {
        EXPECT_EQ(pic.depth, 32);
        // Four bytes a pixel with no padding between rows: a 13 x 7 picture must have a block of
        // exactly 364 bytes.
        EXPECT_EQ(mem.size_of(pic.pixels.id), uint32_t(pic.width) * pic.height * 4);
        d.words = words(pic);
        mem.release(pic.pixels);
    }
    EXPECT_EQ(mem.held(), 0u) << "blocks left behind";
    return d;
}

// A picture as samples, and the words the layout rules give for it.
struct Samples {
    uint32_t width, height, depth, colour, channels;
    std::vector<std::vector<uint32_t>> rows;  // samples per row
    std::vector<uint32_t> palette;            // 0xAARRGGBB, for colour type 3
};

// Builds a repeatable picture from the seed. Samples are kept one per element, unpacked, so that
// pack() and expected_words() can each derive their own form from the same numbers.
Samples make_samples(uint32_t w, uint32_t h, uint32_t depth, uint32_t colour, uint32_t seed) {
    Samples s{w, h, depth, colour, png_channels(colour), {}, {}};
    Noise r(seed);
    uint32_t max = (1u << depth) - 1;
    if (colour == 3) {
        // At depth 8 the palette stops at 200 entries, so a palette shorter than the index range
        // is covered too; lower depths get a full one, such as 16 entries at depth 4.
        uint32_t entries = depth == 8 ? 200 : 1u << depth;
        // Entries 0, 3, 6 and so on take their alpha from the noise, the others are opaque.
        for (uint32_t i = 0; i < entries; ++i)
            s.palette.push_back((i % 3 ? 0xFF000000u : uint32_t(r.next()) << 24) | r.next() << 16 | r.next() << 8 | r.next());
        // Keeps each index inside the palette. At depth 8 the samples are reduced modulo 200,
        // giving 0 to 199, since an index past the end would make the decoder refuse the file.
        max = entries - 1;
    }
    for (uint32_t y = 0; y < h; ++y) {
        std::vector<uint32_t> row;
        for (uint32_t i = 0; i < w * s.channels; ++i) {
            uint32_t v = r.next();
            if (depth == 16) v = v << 8 | r.next();
            // Rows 1, 4, 7 and so on become a ramp with a step of 7: row 1 starts 1, 8, 15. At
            // depth 16 the factor 0x0101 repeats the value in both bytes, so 8 becomes 0x0808. The
            // line below still reduces the result to the sample range.
            if (y % 3 == 1) v = (i * 7 + y) * (depth == 16 ? 0x0101 : 1) & (depth == 16 ? 0xFFFF : 0xFF);  // smooth rows, so filters matter
            row.push_back(v % (max + 1));
        }
        s.rows.push_back(row);
    }
    return s;
}

// Packs samples into PNG row bytes, leftmost sample in the highest bits. At depth 2 the samples 1,
// 2, 3, 0 give 01 10 11 00, which is 0x6C.
Bytes pack(const std::vector<uint32_t> &row, uint32_t depth) {
    Bytes out;
    uint32_t acc = 0, n = 0;
    for (uint32_t v : row) {
        if (depth == 16) {  // high byte first
            out.push_back(uint8_t(v >> 8));
            out.push_back(uint8_t(v));
            continue;
        }
        acc = acc << depth | v;
        n += depth;
        // Depths 1, 2, 4 and 8 all divide 8, so the count lands on 8 exactly and no sample is
        // split between two bytes.
        if (n == 8) {
            out.push_back(uint8_t(acc));
            acc = n = 0;
        }
    }
    // A row that ends inside a byte is moved up to the high bits, with zeros below. The 1-bit
    // samples 1, 0, 1 leave 5 in the accumulator and give 5 << 5 = 0xA0.
    if (n) out.push_back(uint8_t(acc << (8 - n)));
    return out;
}

// Works out the decoder's answer straight from the samples, without filters, packing or
// interlacing, so the same words hold for however the file was written.
std::vector<uint32_t> expected_words(const Samples &s) {
    std::vector<uint32_t> out;
    // 16-bit samples give their high byte; fewer than 8 bits are scaled.
    uint32_t scale = s.depth < 8 ? 255 / ((1u << s.depth) - 1) : 1;
    for (const auto &row : s.rows)
        for (uint32_t x = 0; x < s.width; ++x) {
            uint32_t p[4];
            // Only the first s.channels elements are set; each case below reads no more than its
            // colour type has.
            for (uint32_t c = 0; c < s.channels; ++c) p[c] = s.depth == 16 ? row[x * s.channels + c] >> 8 : row[x * s.channels + c];
            switch (s.colour) {
                // Grey at depth 2 has a scale of 255 / 3 = 85, so a sample of 2 becomes 170 and
                // the word 0x00AAAAAA. Without an alpha channel the top byte stays zero, as it
                // does for colour type 2.
                case 0: out.push_back(p[0] * scale * 0x010101u); break;
                case 2: out.push_back(p[0] << 16 | p[1] << 8 | p[2]); break;
                case 3: out.push_back(s.palette[p[0]]); break;
                case 4: out.push_back(p[1] << 24 | p[0] * 0x010101u); break;
                default: out.push_back(p[3] << 24 | p[0] << 16 | p[1] << 8 | p[2]); break;
            }
        }
    return out;
}

// Turns samples into a plan for the file writer. Filters, interlacing and the splitting of the
// data are left at their defaults for the caller to change.
PngPlan plan_of(const Samples &s) {
    PngPlan p;
    p.width = s.width;
    p.height = s.height;
    p.depth = uint8_t(s.depth);
    p.colour = uint8_t(s.colour);
    uint32_t bits = s.channels * s.depth;
    // The filters look back by whole bytes, at least one: 1-bit grey uses 1, 8-bit RGB uses 3 and
    // 16-bit RGBA uses 8.
    p.bpp = bits < 8 ? 1 : bits / 8;
    for (const auto &row : s.rows) p.rows.push_back(pack(row, s.depth));
    // Each 0xAARRGGBB entry is split over two chunks, three colour bytes for PLTE and one alpha
    // byte for tRNS. Other colour types have no palette here, so both stay empty.
    for (uint32_t e : s.palette) {
        p.plte.push_back(uint8_t(e >> 16));
        p.plte.push_back(uint8_t(e >> 8));
        p.plte.push_back(uint8_t(e));
        p.trns.push_back(uint8_t(e >> 24));
    }
    return p;
}

struct Format {
    uint32_t colour, depth;
};
// The fifteen pairs of colour type and bit depth that the PNG standard allows.
constexpr Format kFormats[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                               {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};

// ---- Our own writer (every platform) ---------------------------------------

class OwnWriter : public ::testing::TestWithParam<std::tuple<Format, int>> {};
TEST_P(OwnWriter, DecodesEveryFilter) {
    auto [format, filter] = GetParam();
    // A width of 13 leaves unused bits at the end of rows below 8 bits: 13 one-bit samples fill
    // one byte and five bits of the next. A width of 64 fills its bytes exactly at every depth.
    for (auto [w, h] : {std::pair{1u, 1u}, std::pair{13u, 7u}, std::pair{64u, 3u}}) {
        Samples s = make_samples(w, h, format.depth, format.colour, w * 31 + h);
        PngPlan plan = plan_of(s);
        // Parameters 0 to 4 are PNG filter types used on their own; 5 stands for a mix of all
        // five.
        plan.filters = filter < 5 ? std::vector<uint8_t>{uint8_t(filter)} : std::vector<uint8_t>{0, 1, 2, 3, 4};
        plan.stored_piece = 50;  // many stored blocks
        TestMemory mem;
        Decoded d = decode(make_png(plan), mem);
        // Fatal, because the picture fields and words below are only meaningful after a successful
        // decode.
        ASSERT_TRUE(d.ok) << w << "x" << h;
        EXPECT_EQ(d.pic.width, int32_t(w));
        EXPECT_EQ(d.pic.height, int32_t(h));
        EXPECT_EQ(d.words, expected_words(s)) << w << "x" << h;
    }
}
// Makes names such as Colour6Depth8Paeth. Test names must be unique within a suite and may hold
// only letters and digits here, so the parts are joined without separators.
std::string format_name(const ::testing::TestParamInfo<std::tuple<Format, int>> &info) {
    // Indexed by the filter parameter, so the order must follow the filter numbers, with the mix
    // last. The libpng suite shares these names and depends on the same order.
    static const char *const filters[] = {"None", "Sub", "Up", "Average", "Paeth", "Mixed"};
    Format f = std::get<0>(info.param);
    return "Colour" + std::to_string(f.colour) + "Depth" + std::to_string(f.depth) + filters[std::get<1>(info.param)];
}
// The upper end of Range is left out, so the filters run from 0 to 5, giving 15 x 6 = 90 tests.
INSTANTIATE_TEST_SUITE_P(Formats, OwnWriter, ::testing::Combine(::testing::ValuesIn(kFormats), ::testing::Range(0, 6)),
                         format_name);

// Plain pictures of every width up to 20 (row tails shorter than the
// converters' and filters' wider steps; stored rows as long as, shorter or
// longer than their words) and heights where each row's words land on the
// stored rows still to come, every filter in turn.
class PlainWidths : public ::testing::TestWithParam<Format> {};
TEST_P(PlainWidths, EveryWidthUpTo20) {
    const Format f = GetParam();
    for (uint32_t w = 1; w <= 20; ++w)
        for (uint32_t h : {1u, 2u, 9u}) {
            // Heights stay below 16, so every size gets a seed of its own.
            Samples s = make_samples(w, h, f.depth, f.colour, w * 16 + h);
            PngPlan plan = plan_of(s);
            plan.filters = {0, 1, 2, 3, 4, 2, 1};
            TestMemory mem;
            Decoded d = decode(make_png(plan), mem);
            // Fatal, so one broken width does not repeat its failure for all the sizes after it.
            ASSERT_TRUE(d.ok) << w << "x" << h;
            ASSERT_EQ(d.words, expected_words(s)) << w << "x" << h;
        }
}

// Adam7: every format at every size up to 33 x 33 (passes empty, partial
// and whole), filters taken in turn so each pass starts with a different one.
class Interlaced : public ::testing::TestWithParam<Format> {};
// In Adam7 the second pass starts at column 4, so widths up to 4 leave it empty, and the pattern
// repeats every 8 pixels. A size of 33 makes four whole repeats and one pixel more.
TEST_P(Interlaced, EverySizeUpTo33) {
    const Format f = GetParam();
    for (uint32_t w = 1; w <= 33; ++w)
        for (uint32_t h = 1; h <= 33; ++h) {
            Samples s = make_samples(w, h, f.depth, f.colour, w * 64 + h);
            PngPlan plan = plan_of(s);
            plan.interlace = true;
            plan.filters = {0, 1, 2, 3, 4, 4, 3};
            TestMemory mem;
            Decoded d = decode(make_png(plan), mem);
            ASSERT_TRUE(d.ok) << w << "x" << h;
            // The expected words take no account of interlacing: once the passes are merged, the
            // picture must be the same as a plain one.
            ASSERT_EQ(d.words, expected_words(s)) << w << "x" << h;
        }
}
// For suites that take a format alone. It leaves out the filter, as those tests go through several
// filters themselves.
std::string plain_format_name(const ::testing::TestParamInfo<Format> &info) {
    return "Colour" + std::to_string(info.param.colour) + "Depth" + std::to_string(info.param.depth);
}
INSTANTIATE_TEST_SUITE_P(Formats, Interlaced, ::testing::ValuesIn(kFormats), plain_format_name);
INSTANTIATE_TEST_SUITE_P(Formats, PlainWidths, ::testing::ValuesIn(kFormats), plain_format_name);

TEST(Png, SixteenBitSamplesGiveTheirHighByte) {
    PngPlan plan;
    plan.width = 2;
    plan.bpp = 8;
    plan.depth = 16;
    // Two RGBA pixels of eight bytes each. The low bytes are chosen to tell cutting from rounding:
    // 0x10FF must give 0x10, not 0x11, and 0x00FF must give 0.
    plan.rows = {{0x10, 0xFF, 0x20, 0x01, 0x30, 0x80, 0x40, 0x7F, 0xFE, 0x00, 0x00, 0xFF, 0x01, 0x02, 0xFF, 0xFF}};
    // On the first row Paeth has nothing above it and predicts from the pixel to the left, which
    // is right only if the step back is the full eight bytes.
    plan.filters = {4};
    TestMemory mem;
    Decoded d = decode(make_png(plan), mem);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.words, (std::vector<uint32_t>{0x40102030u, 0xFFFE0001u}));
}

TEST(Png, InterlacedAndPlainGiveTheSamePicture) {
    Samples s = make_samples(19, 11, 16, 6, 8);
    // The copy is taken before interlacing is switched on, so both plans hold the same rows.
    PngPlan plain = plan_of(s), interlaced = plain;
    interlaced.interlace = true;
    interlaced.idat_pieces = 3;
    TestMemory mem;
    Decoded a = decode(make_png(plain), mem), b = decode(make_png(interlaced), mem);
    ASSERT_TRUE(a.ok);
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(a.words, b.words);
}

TEST(Png, RgbaPixelBecomesAlphaRedGreenBlueWord) {
    PngPlan plan;
    // Alpha comes last in the file but goes to the top of the word: 10 20 30 40 becomes
    // 0x40102030.
    plan.rows = {{0x10, 0x20, 0x30, 0x40}};
    TestMemory mem;
    Decoded d = decode(make_png(plan), mem);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.words, std::vector<uint32_t>{0x40102030u});
}

// The IDAT chunks of a PNG form one stream when joined, so a chunk may end anywhere, even in the
// middle of a row. Splitting must therefore not change a single word.
TEST(Png, ImageDataSplitOverChunksDecodesTheSame) {
    Samples s = make_samples(9, 5, 8, 2, 3);
    PngPlan one = plan_of(s), three = one;
    three.idat_pieces = 3;
    TestMemory mem;
    Decoded a = decode(make_png(one), mem), b = decode(make_png(three), mem);
    ASSERT_TRUE(a.ok);
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(a.words, b.words);
    EXPECT_EQ(a.words, expected_words(s));
}

TEST(Png, TransparencyGoesToPaletteEntriesOnly) {
    PngPlan plan;
    plan.colour = 3;
    plan.bpp = 1;
    plan.width = 3;
    plan.rows = {{0, 1, 2}};
    // Nine bytes make three entries. Index 1 takes the colour 04 05 06 and the second alpha 0x22,
    // which gives 0x22040506.
    plan.plte = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    plan.trns = {0x11, 0x22};  // the third entry stays opaque
    TestMemory mem;
    Decoded d = decode(make_png(plan), mem);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.words, (std::vector<uint32_t>{0x11010203u, 0x22040506u, 0xFF070809u}));
}

TEST(Png, ExtraImageDataIsIgnored) {
    PngPlan plan;
    // Only the rows are set here, so the header still states the default height, and the second
    // row must not appear in the words.
    plan.rows = {{1, 2, 3, 4}, {5, 6, 7, 8}};  // two rows for a one-row picture
    TestMemory mem;
    Decoded d = decode(make_png(plan), mem);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.words, std::vector<uint32_t>{0x04010203u});
}

// ---- Refusals ------------------------------------------------------------

struct Refusal {
    const char *name;
    Bytes file;
    // The complete list that decoding must leave behind, so an additional code fails the test just
    // as a wrong one does.
    std::vector<int32_t> errors;
};

// Appends the chunks in the order given, which lets a case leave one out or repeat it. The start
// is taken by value, so the caller's bytes are not changed.
Bytes with_chunks(const std::vector<std::pair<const char *, Bytes>> &chunks, Bytes start = png_signature()) {
    for (auto &[type, data] : chunks) chunk(start, type, data);
    return start;
}

std::vector<Refusal> refusals() {
    // A filter byte of 0 and one RGBA pixel: exactly the data that a 1 x 1 picture at 8 bits
    // needs.
    Bytes rgba_data = zlib_stored({0, 1, 2, 3, 4});
    Bytes header = ihdr(1, 1, 8, 6);
    // Wraps a header and its data in an otherwise complete file, so that each case differs from a
    // good one in a single respect. The header may state a size other than one pixel.
    auto one_pixel = [&](const Bytes &hdr, const Bytes &idat) {
        return with_chunks({{"IHDR", hdr}, {"IDAT", idat}, {"IEND", {}}});
    };
    std::vector<Refusal> r;
    Bytes sig = one_pixel(header, rgba_data);
    // Index 3 is the letter G of the signature.
    sig[3] = 'X';
    r.push_back({"Signature", sig, {qi::kPngSignature}});
    // These three bytes are right, but the signature has eight.
    r.push_back({"ShortFile", Bytes{137, 80, 78}, {qi::kPngSignature}});
    r.push_back({"InterlaceMethodTwo", one_pixel(ihdr(1, 1, 8, 6, 2), rgba_data), {qi::kPngHeader}});
    r.push_back({"SixteenBitPalette", one_pixel(ihdr(1, 1, 16, 3), rgba_data), {qi::kPngHeader}});
    r.push_back({"BitDepthThirtyTwo", one_pixel(ihdr(1, 1, 32, 0), rgba_data), {qi::kPngHeader}});
    // Sixteen-bit RGBA takes eight bytes a pixel; the data holds four.
    r.push_back({"SixteenBitRowsMissing", one_pixel(ihdr(1, 1, 16, 6), rgba_data), {qi::kPngData}});
    // A 2 x 1 interlaced picture has pixels in passes 1 and 2; only the first is there.
    r.push_back({"InterlacedPassMissing", one_pixel(ihdr(2, 1, 8, 6, 1), rgba_data), {qi::kPngData}});
    r.push_back({"BitDepthThree", one_pixel(ihdr(1, 1, 3, 0), rgba_data), {qi::kPngHeader}});
    r.push_back({"ColourTypeFive", one_pixel(ihdr(1, 1, 8, 5), rgba_data), {qi::kPngHeader}});
    r.push_back({"TrueColourAtFourBits", one_pixel(ihdr(1, 1, 4, 2), rgba_data), {qi::kPngHeader}});
    r.push_back({"ZeroWidth", one_pixel(ihdr(0, 1, 8, 6), rgba_data), {qi::kPngHeader}});
    Bytes method = ihdr(1, 1, 8, 6);
    // The header data holds width and height in bytes 0 to 7, then depth, colour type,
    // compression, filter and interlace methods. Byte 10 is the compression method and byte 11,
    // changed below, the filter method; PNG defines only 0 for either.
    method[10] = 1;
    r.push_back({"CompressionMethod", one_pixel(method, rgba_data), {qi::kPngHeader}});
    method = ihdr(1, 1, 8, 6);
    method[11] = 1;
    r.push_back({"FilterMethod", one_pixel(method, rgba_data), {qi::kPngHeader}});
    // Header data is 13 bytes long; this one lacks the last, the interlace method.
    r.push_back({"HeaderCutShort", one_pixel(Bytes(header.begin(), header.begin() + 12), rgba_data), {qi::kPngHeader}});
    r.push_back({"NoHeader", with_chunks({{"IDAT", rgba_data}, {"IEND", {}}}), {qi::kPngChunks}});
    r.push_back({"SecondHeader", with_chunks({{"IHDR", header}, {"IHDR", header}, {"IDAT", rgba_data}}), {qi::kPngChunks}});
    r.push_back({"NoImageData", with_chunks({{"IHDR", header}, {"IEND", {}}}), {qi::kPngChunks}});
    // The data is enough for one 8-bit index, so the missing PLTE chunk is the only reason to
    // refuse.
    r.push_back({"NoPalette", one_pixel(ihdr(1, 1, 8, 3), zlib_stored({0, 0})), {qi::kPngChunks}});
    // Six PLTE bytes make two entries, 0 and 1. The row holds the indexes 1 and 2, so the first is
    // the last one allowed and the second is just past the end.
    r.push_back({"IndexPastPalette", with_chunks({{"IHDR", ihdr(2, 1, 8, 3)}, {"PLTE", {1, 2, 3, 4, 5, 6}}, {"IDAT", zlib_stored({0, 1, 2})}}), {qi::kPngPaletteIndex}});
    // The byte 0x01 unpacks to seven indexes of 0 and then a 1, with only entry 0 in the palette.
    // The bad index is in the last pixel, so the check has to cover the whole row.
    r.push_back({"LowDepthIndexPastPalette", with_chunks({{"IHDR", ihdr(8, 1, 1, 3)}, {"PLTE", {1, 2, 3}}, {"IDAT", zlib_stored({0, 0x01})}}), {qi::kPngPaletteIndex}});
    {
        Bytes z = zlib_stored({0, 1, 2, 3, 4});
        // Two zlib header bytes, one block header byte and two length bytes come first, so index 5
        // begins the copy of the length with its bits inverted. After the flip the two no longer
        // match.
        z[5] ^= 1;  // NLEN
        r.push_back({"StoredLength", one_pixel(header, z), {qi::kPngStoredLength}});
    }
    // The header asks for two rows and the data ends after one.
    r.push_back({"RowsMissing", one_pixel(ihdr(1, 2, 8, 6), rgba_data), {qi::kPngData}});
    // PNG filter types end at 4.
    r.push_back({"FilterTypeFive", one_pixel(header, zlib_stored({5, 1, 2, 3, 4})), {qi::kPngData}});
    {
        Bytes z = zlib_stored({0, 1, 2, 3, 4});
        // Seven bytes precede the stored data, so only its first byte, the row's filter type, is
        // left.
        z.resize(8);  // in the middle of the stored bytes
        r.push_back({"DataCutShort", one_pixel(header, z), {qi::kPngData}});
    }
    // The first two bytes are a valid zlib header. The low three bits of 0xFF then announce a last
    // block of type 3, which deflate reserves as an error.
    r.push_back({"BadCompressedData", one_pixel(header, Bytes{0x78, 0x01, 0xFF, 0xFF, 0xFF}), {qi::kPngData}});
    // 65536 x 65536 pixels at four bytes each are 2^34 bytes, which would wrap to 0 in 32-bit
    // arithmetic and ask for an empty block.
    r.push_back({"WordsBeyond32Bits", one_pixel(ihdr(65536, 65536, 8, 6), rgba_data), {qi::kPngTooLarge}});
    // The pixel count still fits in 31 bits, but four bytes a pixel make 0x1FFFFFFFC. The packed
    // 1-bit row would be far smaller, so the size check must be on the words.
    r.push_back({"WordsBeyondBlockSize", one_pixel(ihdr(0x7FFFFFFF, 1, 1, 0), rgba_data), {qi::kPngTooLarge}});
    return r;
}

class PngRefusal : public ::testing::TestWithParam<Refusal> {};
// The helper also checks that no block is held, so every refusal is tested for leftovers as well.
TEST_P(PngRefusal, FailsWithItsError) {
    TestMemory mem;
    Decoded d = decode(GetParam().file, mem);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.errors, GetParam().errors);
}
INSTANTIATE_TEST_SUITE_P(Files, PngRefusal, ::testing::ValuesIn(refusals()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Png, MemoryRefusedFailsWithTooLarge) {
    Samples s = make_samples(4, 4, 8, 6, 1);
    // The file itself is well formed, which leaves the refused memory as the only cause of
    // failure.
    Bytes file = make_png(plan_of(s));
    TestMemory mem;
    mem.refuse_after = 0;
    Decoded d = decode(file, mem);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.errors, std::vector<int32_t>{qi::kPngTooLarge});
}

TEST(Png, ErrorListKeepsSixtyFour) {
    qi::ErrorList list;
    // The codes start at 1, so slot 63 holds 64 if the first 64 are kept and the 65th is dropped;
    // a list that overwrote its last slot would show 65.
    for (int i = 1; i <= 65; ++i) list.add(i);
    EXPECT_EQ(list.count, 64);
    EXPECT_EQ(list.codes[63], 64);
}

// ---- Against libpng --------------------------------------------------------

#ifdef QUORB_HAVE_REFERENCE_CODECS

Bytes libpng_write(const Samples &s, int filters, int level, bool interlace = false) {
    Bytes out;
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    PngPlan plan = plan_of(s);
    std::vector<png_bytep> rows;
    // These pointers lead into plan.rows, so the plan must stay unchanged until the image is
    // written.
    for (auto &r : plan.rows) rows.push_back(r.data());
    // libpng reports an error by jumping back to this point, so it has to be set before the calls
    // that can fail.
    if (setjmp(png_jmpbuf(p))) {
        png_destroy_write_struct(&p, &info);
        ADD_FAILURE() << "libpng could not write";
        return {};
    }
    png_set_write_fn(
        p, &out,
        [](png_structp pp, png_bytep d, png_size_t n) {
            // The pointer registered with the callback is the output vector, to which each piece
            // is appended.
            auto *o = static_cast<Bytes *>(png_get_io_ptr(pp));
            o->insert(o->end(), d, d + n);
        },
        nullptr);
    png_set_IHDR(p, info, s.width, s.height, int(s.depth), int(s.colour),
                 interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> plte;
    for (size_t i = 0; i < plan.plte.size(); i += 3) plte.push_back({plan.plte[i], plan.plte[i + 1], plan.plte[i + 2]});
    if (!plte.empty()) {
        png_set_PLTE(p, info, plte.data(), int(plte.size()));
        // One alpha for each palette entry. The last argument is a single transparent colour for
        // pictures without a palette, so it is not needed.
        png_set_tRNS(p, info, plan.trns.data(), int(plan.trns.size()), nullptr);
    }
    // A single flag forces that filter, while PNG_ALL_FILTERS lets libpng choose one for each row.
    png_set_filter(p, 0, filters);
    png_set_compression_level(p, level);
    png_write_info(p, info);
    if (interlace) png_set_interlace_handling(p);
    // Rows are already packed by pack(), as libpng expects for depths below 8 when no packing is
    // requested.
    png_write_image(p, rows.data());
    png_write_end(p, info);
    png_destroy_write_struct(&p, &info);
    return out;
}

// libpng's reading of a file as 8-bit RGBA, in our word layout: colour types
// without alpha have a zero top byte.
std::vector<uint32_t> libpng_read(const Bytes &file) {
    struct Reader {
        const Bytes *b;
        size_t pos;
    } rd{&file, 0};
    png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    std::vector<uint32_t> words;
    if (setjmp(png_jmpbuf(p))) {
        png_destroy_read_struct(&p, &info, nullptr);
        ADD_FAILURE() << "libpng could not read";
        return {};
    }
    png_set_read_fn(p, &rd, [](png_structp pp, png_bytep d, png_size_t n) {
        auto *r = static_cast<Reader *>(png_get_io_ptr(pp));
        // Running out of bytes must go through png_error, which jumps to the handler above;
        // returning normally would make libpng use bytes that were never filled in.
        if (r->pos + n > r->b->size()) png_error(pp, "short");
        std::memcpy(d, r->b->data() + r->pos, n);
        r->pos += n;
    });
    png_read_info(p, info);
    // Read before png_read_update_info, which changes the reported type to that of the converted
    // rows.
    int colour = png_get_color_type(p, info);
    // Palette indexes become colours, low-depth grey becomes 8 bits, and tRNS data becomes an
    // alpha channel.
    png_set_expand(p);
    png_set_gray_to_rgb(p);
    // Gives pixels without alpha a fourth byte, so that every format arrives as four bytes a pixel
    // and one loop can read them all.
    png_set_filler(p, 0xFF, PNG_FILLER_AFTER);
    png_set_strip_16(p);  // the high byte of each sample
    png_set_interlace_handling(p);
    // Must follow the conversions above, so that the row size checked below is that of the
    // converted rows.
    png_read_update_info(p, info);
    uint32_t w = png_get_image_width(p, info), h = png_get_image_height(p, info);
    EXPECT_EQ(png_get_rowbytes(p, info), size_t(w) * 4);
    Bytes pixels(size_t(w) * h * 4);
    std::vector<png_bytep> rows;
    for (uint32_t y = 0; y < h; ++y) rows.push_back(pixels.data() + size_t(y) * w * 4);
    png_read_image(p, rows.data());
    png_destroy_read_struct(&p, &info, nullptr);
    // Colour type 3 counts as having alpha because libpng_write gives each palette a tRNS chunk.
    // For the types without alpha the filler 0xFF is thrown away and the top byte becomes zero.
    bool alpha = colour == 3 || (colour & PNG_COLOR_MASK_ALPHA);
    for (size_t i = 0; i < pixels.size(); i += 4)
        words.push_back(uint32_t(alpha ? pixels[i + 3] : 0) << 24 | pixels[i] << 16 | pixels[i + 1] << 8 | pixels[i + 2]);
    return words;
}

class AgainstLibpng : public ::testing::TestWithParam<std::tuple<Format, int>> {};
TEST_P(AgainstLibpng, SameWords) {
    // In the same order as the names in format_name, with libpng's own choice in the place of the
    // mix.
    static const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH, PNG_ALL_FILTERS};
    auto [format, filter] = GetParam();
    int level = 0;
    for (auto [w, h] : {std::pair{1u, 1u}, std::pair{13u, 7u}, std::pair{67u, 33u}}) {
        Samples s = make_samples(w, h, format.depth, format.colour, w + h * 5);
        Bytes file = libpng_write(s, filters[filter], level);
        // The three sizes are written at levels 0, 4 and 8, so both stored and compressed data
        // reach the decoder.
        level = (level + 4) % 10;
        std::vector<uint32_t> reference = libpng_read(file);
        TestMemory mem;
        Decoded d = decode(file, mem);
        ASSERT_TRUE(d.ok) << w << "x" << h;
        EXPECT_EQ(d.words, reference) << w << "x" << h;
    }
}
INSTANTIATE_TEST_SUITE_P(Formats, AgainstLibpng, ::testing::Combine(::testing::ValuesIn(kFormats), ::testing::Range(0, 6)),
                         format_name);

// Interlaced files as libpng writes them: every format, every size up to
// 33 x 33, its own filter choice and a range of compression levels.
class AgainstLibpngInterlaced : public ::testing::TestWithParam<Format> {};
TEST_P(AgainstLibpngInterlaced, SameWords) {
    const Format f = GetParam();
    int level = 0;
    for (uint32_t w = 1; w <= 33; ++w)
        for (uint32_t h = 1; h <= 33; ++h) {
            Samples s = make_samples(w, h, f.depth, f.colour, w * 33 + h);
            Bytes file = libpng_write(s, PNG_ALL_FILTERS, level, true);
            // Goes through levels 0 to 9 again and again over the 33 x 33 = 1089 files of each
            // format.
            level = (level + 1) % 10;
            std::vector<uint32_t> reference = libpng_read(file);
            // libpng's reading is compared with the samples first, so a mistake in the writing or
            // reading helpers is not taken for one in the decoder.
            ASSERT_EQ(reference, expected_words(s)) << "reference disagrees at " << w << "x" << h;
            TestMemory mem;
            Decoded d = decode(file, mem);
            ASSERT_TRUE(d.ok) << w << "x" << h;
            ASSERT_EQ(d.words, reference) << w << "x" << h;
        }
}
INSTANTIATE_TEST_SUITE_P(Formats, AgainstLibpngInterlaced, ::testing::ValuesIn(kFormats), plain_format_name);

#endif

}  // namespace
