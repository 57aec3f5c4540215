// BMP files: every bit count at odd and even widths, the run-length
// encodings with each escape, and the refusals.
#include <gtest/gtest.h>

#include "imageload/decode/loader.h"
#include "test_memory.h"
#include "writers.h"

namespace qi = quorb::imageload;
using namespace imgtest;

namespace {

struct Loaded {
    bool ok;
    qi::Picture pic;
    Bytes bytes;
};

// Loads from position `at` of the file; a refusal must leave the position there.
Loaded load(const Bytes &file, TestMemory &mem, int32_t at = 0) {
    qi::MemorySource src(file.data(), file.size());
    src.seek(at);
    qi::Picture pic;
    Loaded r{qi::load_bmp(src, mem, pic), pic, {}};
    if (r.ok) {
        size_t bytes = size_t(pic.width) * pic.height * (pic.depth == 15 ? 2 : pic.depth / 8);
        EXPECT_EQ(mem.size_of(pic.pixels.id), bytes);
        r.bytes.assign(pic.pixels.data, pic.pixels.data + bytes);
        mem.release(pic.pixels);
    } else {
        EXPECT_EQ(src.tell(), at) << "position not restored";
    }
    EXPECT_EQ(mem.held(), 0u);
    return r;
}

void put_word(Bytes &b, uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) b.push_back(uint8_t(v >> (8 * k)));
}

class BmpPlain : public ::testing::TestWithParam<std::tuple<int, uint32_t>> {};
TEST_P(BmpPlain, RowsTopFirstInTheLoadedLayout) {
    auto [bits, width] = GetParam();
    const uint32_t height = 3;
    Noise r(uint32_t(bits) * 100 + width);
    std::vector<uint32_t> palette;
    if (bits <= 8)
        for (int i = 0; i < (1 << bits); ++i) palette.push_back(r.next() << 24 | r.next() << 16 | r.next() << 8 | r.next());
    std::vector<std::vector<uint32_t>> rows(height);
    Bytes expected;
    for (auto &row : rows)
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t v = uint32_t(r.next()) << 16 | r.next() << 8 | r.next() | uint32_t(r.next()) << 24;
            if (bits <= 8) v %= 1u << bits;
            if (bits == 16) v &= 0xFFFF;
            if (bits == 24) v &= 0xFFFFFF;
            row.push_back(v);
            if (bits <= 8) put_word(expected, palette[v], 4);
            if (bits == 16) put_word(expected, v, 2);
            if (bits == 24) expected.insert(expected.end(), {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
            if (bits == 32) put_word(expected, v, 4);
        }
    TestMemory mem;
    Loaded l = load(bmp_file(int32_t(width), height, uint16_t(bits), 0, palette, bmp_rows(rows, uint32_t(bits))), mem);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.pic.width, int32_t(width));
    EXPECT_EQ(l.pic.height, int32_t(height));
    EXPECT_EQ(l.pic.depth, bits <= 8 ? 32 : bits == 16 ? 15 : bits);
    EXPECT_EQ(l.pic.palette, bits <= 8 ? 1 << bits : 0);
    EXPECT_EQ(l.bytes, expected);
}
INSTANTIATE_TEST_SUITE_P(Bits, BmpPlain,
                         ::testing::Combine(::testing::Values(1, 4, 8, 16, 24, 32),
                                            ::testing::Values(1u, 2u, 3u, 5u, 7u, 8u, 9u, 13u, 33u)));

TEST(Bmp, TwoByTwoTrueColour) {
    Bytes rows{1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};  // bottom row first
    TestMemory mem;
    Loaded l = load(bmp_file(2, 2, 24, 0, {}, rows), mem);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.pic.depth, 24);
    EXPECT_EQ(l.bytes, (Bytes{9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}));
}

TEST(Bmp, LoadsWhereTheSourceStands) {
    Bytes file{0xEE, 0xEE, 0xEE};
    Bytes bmp = bmp_file(1, 1, 32, 0, {}, {1, 2, 3, 4});
    file.insert(file.end(), bmp.begin(), bmp.end());
    TestMemory mem;
    Loaded l = load(file, mem, 3);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.bytes, (Bytes{1, 2, 3, 4}));
}

// ---- Run-length data ---------------------------------------------------------

std::vector<uint32_t> numbered_palette(int n) {
    std::vector<uint32_t> p;
    for (int i = 0; i < n; ++i) p.push_back(0x01010101u * uint32_t(i + 1));
    return p;
}

struct RleCase {
    const char *name;
    uint16_t bits;
    int32_t width, height;
    Bytes data;
    std::vector<int> top_first;  // palette index per pixel, -1 for not written
};

std::vector<RleCase> rle_cases() {
    return {
        {"Rle8EveryEscape", 8, 4, 3,
         {3, 1,                 // run of three
          0, 3, 2, 3, 4, 0,     // three literals padded to four bytes; two fall outside
          0, 0,                 // end of row
          0, 2, 1, 1,           // move right 1, up 1
          2, 5,                 // run of two
          0, 1},                // end of bitmap
         {-1, 5, 5, -1, /**/ -1, -1, -1, -1, /**/ 1, 1, 1, 2}},
        {"Rle4EveryEscape", 4, 5, 2,
         {5, 0x12,               // alternating high and low nibble
          0, 0,                  //
          0, 3, 0x34, 0x50,      // three nibbles in two bytes
          3, 0x67,               // the third falls outside
          0, 1},
         {3, 4, 5, 6, 7, /**/ 1, 2, 1, 2, 1}},
        {"Rle4OddLiteralPadding", 4, 6, 1,
         {0, 5, 0x12, 0x34, 0x50, 0xEE,  // five nibbles in three bytes, one pad byte
          1, 0x99, 0, 1},
         {1, 2, 3, 4, 5, 9}},
        {"DeltaPastTheTopWritesNothing", 8, 2, 2,
         {2, 7, 0, 2, 0, 5, 2, 8, 0, 0, 2, 9, 0, 1},
         {-1, -1, /**/ 7, 7}},
        {"EndOfDataWithoutEndMarker", 8, 2, 2,
         {2, 3, 0, 0, 1, 4},
         {4, -1, /**/ 3, 3}},
        {"RunLongerThanTheRow", 8, 3, 2,
         {255, 6, 0, 0, 1, 2, 0, 1},
         {2, -1, -1, /**/ 6, 6, 6}},
    };
}

class BmpRle : public ::testing::TestWithParam<RleCase> {};
TEST_P(BmpRle, DecodesIntoThePicture) {
    const RleCase &c = GetParam();
    auto palette = numbered_palette(1 << c.bits);
    TestMemory mem;
    Loaded l = load(bmp_file(c.width, c.height, c.bits, c.bits == 8 ? 1 : 2, palette, c.data), mem);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.pic.depth, 32);
    Bytes expected;
    for (int i : c.top_first) put_word(expected, i < 0 ? 0 : palette[size_t(i)], 4);
    EXPECT_EQ(l.bytes, expected);
}
INSTANTIATE_TEST_SUITE_P(Streams, BmpRle, ::testing::ValuesIn(rle_cases()),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Refusals ------------------------------------------------------------

struct Refusal {
    const char *name;
    Bytes file;
};

std::vector<Refusal> refusals() {
    Bytes px{1, 2, 3, 0};
    std::vector<Refusal> r;
    r.push_back({"TopDown", bmp_file(1, -1, 24, 0, {}, px)});
    r.push_back({"ZeroWidth", bmp_file(0, 1, 24, 0, {}, px)});
    Bytes magic = bmp_file(1, 1, 24, 0, {}, px);
    magic[1] = 'A';
    r.push_back({"Magic", magic});
    r.push_back({"TwoBits", bmp_file(1, 1, 2, 0, numbered_palette(4), px)});
    r.push_back({"BitFields", bmp_file(1, 1, 32, 3, {}, px)});
    r.push_back({"Rle8AtFourBits", bmp_file(1, 1, 4, 1, numbered_palette(16), {0, 1})});
    r.push_back({"Rle4AtEightBits", bmp_file(1, 1, 8, 2, numbered_palette(256), {0, 1})});
    r.push_back({"Rle8TrueColour", bmp_file(1, 1, 24, 1, {}, {0, 1})});
    Bytes header = bmp_file(1, 1, 24, 0, {}, px);
    header.resize(40);
    r.push_back({"HeaderCutShort", header});
    Bytes palette = bmp_file(1, 1, 8, 0, numbered_palette(256), px);
    palette.resize(54 + 100);
    r.push_back({"PaletteCutShort", palette});
    Bytes rows = bmp_file(3, 2, 24, 0, {}, Bytes(24, 7));
    rows.pop_back();
    r.push_back({"LastRowCutShort", rows});
    // Nine 4-bit pixels take five bytes, padded to eight: two rows need 16.
    r.push_back({"OddWidthFourBitRowsAreWholeBytes", bmp_file(9, 2, 4, 0, numbered_palette(16), Bytes(8, 0x11))});
    r.push_back({"RunCutShort", bmp_file(2, 2, 8, 1, numbered_palette(256), {2, 1, 3})});
    r.push_back({"DeltaCutShort", bmp_file(2, 2, 8, 1, numbered_palette(256), {0, 2, 1})});
    r.push_back({"LiteralCutShort", bmp_file(4, 2, 8, 1, numbered_palette(256), {0, 4, 1, 2, 3})});
    r.push_back({"Beyond32Bits", bmp_file(70000, 70000, 24, 0, {}, px)});
    r.push_back({"BeyondBlockSize", bmp_file(0x7FFFFFFF, 2, 8, 0, numbered_palette(256), px)});
    return r;
}

class BmpRefusal : public ::testing::TestWithParam<Refusal> {};
TEST_P(BmpRefusal, FailsAndRestoresThePosition) {
    TestMemory mem;
    EXPECT_FALSE(load(GetParam().file, mem).ok);
}
INSTANTIATE_TEST_SUITE_P(Files, BmpRefusal, ::testing::ValuesIn(refusals()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Bmp, MemoryRefused) {
    TestMemory mem;
    mem.refuse_after = 0;
    EXPECT_FALSE(load(bmp_file(1, 1, 24, 0, {}, {1, 2, 3, 0}), mem).ok);
}

}  // namespace
