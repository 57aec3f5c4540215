// BMP files: every bit count at odd and even widths, the run-length
// encodings with each escape, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "imageload/decode/loader.h"
#include "imageload/decode/pixels.h"
#include "test_memory.h"
#include "writers.h"

namespace qi = quorb::imageload;
using namespace imgtest;

namespace {

// What one load gave: the result, the picture's description and a copy of its pixels. The pixel
// block is released before load returns, so tests compare bytes and must not follow pic.pixels.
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
    // The braces evaluate left to right, so pic is copied only after load_bmp has filled it in.
    Loaded r{qi::load_bmp(src, mem, pic), pic, {}};
    if (r.ok) {
        // Loaded rows are packed without padding. Depth 15 is stored in two bytes, which 15 / 8 =
        // 1 would get wrong; a 3 by 2 picture at depth 24 takes 3 * 2 * 3 = 18 bytes.
        size_t bytes = size_t(pic.width) * pic.height * (pic.depth == 15 ? 2 : pic.depth / 8);
        EXPECT_EQ(mem.size_of(pic.pixels.id), bytes);
        r.bytes.assign(pic.pixels.data, pic.pixels.data + bytes);
        mem.release(pic.pixels);
    } else {
        EXPECT_EQ(src.tell(), at) << "position not restored";
    }
    // Holds after a success, where the block was just released, and after a refusal, which must
    // give back whatever it took.
    EXPECT_EQ(mem.held(), 0u);
    return r;
}

// Appends the low bytes of v, lowest first: 0x7C1F as two bytes becomes 1F 7C.
void put_word(Bytes &b, uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) b.push_back(uint8_t(v >> (8 * k)));
}

class BmpPlain : public ::testing::TestWithParam<std::tuple<int, uint32_t>> {};
// Random rows and the bytes they should load as are built side by side, both top row first; the
// file is then made from the rows and its loaded bytes compared with the expected ones.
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
            // Reduced to what the bit count can hold: an index below 2, 16 or 256, or the low 16
            // or 24 bits. A 32-bit value stays whole.
            if (bits <= 8) v %= 1u << bits;
            if (bits == 16) v &= 0xFFFF;
            if (bits == 24) v &= 0xFFFFFF;
            row.push_back(v);
            if (bits <= 8) put_word(expected, palette[v], 4);
            if (bits == 16) put_word(expected, v, 2);
            // A 24-bit pixel comes out with its highest byte first, the reverse of the file's
            // order, while 16-bit and 32-bit pixels keep the file's low byte first.
            if (bits == 24) expected.insert(expected.end(), {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
            if (bits == 32) put_word(expected, v, 4);
        }
    TestMemory mem;
    Loaded l = load(bmp_file(int32_t(width), height, uint16_t(bits), 0, palette, bmp_rows(rows, uint32_t(bits))), mem);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.pic.width, int32_t(width));
    EXPECT_EQ(l.pic.height, int32_t(height));
    // Indexed pictures come out at depth 32 with their colours looked up; a plain 16-bit one is
    // reported as 15. The palette field still records the entry count, 16 for a 4-bit file.
    EXPECT_EQ(l.pic.depth, bits <= 8 ? 32 : bits == 16 ? 15 : bits);
    EXPECT_EQ(l.pic.palette, bits <= 8 ? 1 << bits : 0);
    EXPECT_EQ(l.bytes, expected);
}
// The widths end rows inside a byte as well as on its edge. Rows are padded to four bytes: 33
// pixels at 1 bit fill five bytes and take eight.
INSTANTIATE_TEST_SUITE_P(Bits, BmpPlain,
                         ::testing::Combine(::testing::Values(1, 4, 8, 16, 24, 32),
                                            ::testing::Values(1u, 2u, 3u, 5u, 7u, 8u, 9u, 13u, 33u)));

TEST(Bmp, TwoByTwoTrueColour) {
    Bytes rows{1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};  // bottom row first
    TestMemory mem;
    Loaded l = load(bmp_file(2, 2, 24, 0, {}, rows), mem);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.pic.depth, 24);
    // The file's second row is the picture's top: its first pixel 7, 8, 9 comes out as 9, 8, 7.
    // The two zero bytes that pad each row are dropped.
    EXPECT_EQ(l.bytes, (Bytes{9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}));
}

TEST(Bmp, LoadsWhereTheSourceStands) {
    Bytes file{0xEE, 0xEE, 0xEE};
    // Built on its own before the three bytes go in front, so any offset inside it counts from its
    // own first byte, at 3 in the joined file.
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
    // No entry is 0, so a written pixel can be told from an unwritten one. The last of 256 wraps
    // to 0x01010100, which still differs from entry 0, 0x01010101.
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

// In the first case the bottom row takes 1, 1, 1 and then 2, the literals 3 and 4 falling outside.
// After the row end the move goes from column 0 of the middle row to column 1 of the top row,
// where the 5s land, and the middle row stays unwritten. In the case without an end marker the
// data stops after a whole run, which still counts as a picture.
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

// ---- Files as common tools write them -----------------------------------------

// Where the case puts the pixel-data offset field.
constexpr int64_t kRightOffset = -1, kFileEnd = -2;

// One row of the table below: a file to build and the palette size to expect from it. The written
// entries, the colour-count field and the recorded size are kept apart because they may disagree:
// 20 entries at 4 bits are recorded as 16.
struct CommonCase {
    const char *name;
    uint16_t bits;
    uint32_t compression;
    uint32_t info_size;
    uint32_t entries;  // palette entries written
    uint32_t colours;  // the colour-count field
    std::vector<uint32_t> masks;
    size_t gap, profile;
    // Wider than the 32-bit field, so it holds the negative markers as well as values up to
    // 0xFFFFFFF0.
    int64_t offset;
    int32_t palette_size;  // recorded, and the entries pixels may use
};
void PrintTo(const CommonCase &c, std::ostream *os) { *os << c.name; }

// The masks go red, green, blue and then alpha. The tests compare a case's masks with k565 by
// value to choose the expected layout.
const std::vector<uint32_t> k8888{0xFF0000, 0xFF00, 0xFF, 0xFF000000}, k888{0xFF0000, 0xFF00, 0xFF},
    k565{0xF800, 0x07E0, 0x001F}, k555{0x7C00, 0x03E0, 0x001F}, k555a{0x7C00, 0x03E0, 0x001F, 0x8000};

// Some offsets worked out: with a 14-byte file header, a 40-byte info header and 12 entries of
// four bytes, the pixels start at 14 + 40 + 48 = 102, so 54 lies inside the palette. The three 565
// masks occupy 54 to 65, so 60 lies inside them. With 20 entries written at 4 bits, the right
// offset 134 passes over the four that are not kept.
std::vector<CommonCase> common_cases() {
    return {
        // Headers by their size, palettes by their colour count.
        {"V5Indexed8With252Colours", 8, 0, 124, 252, 252, {}, 0, 0, kRightOffset, 252},
        {"V4Indexed4With12Colours", 4, 0, 108, 12, 12, {}, 0, 0, kRightOffset, 12},
        {"Indexed8With2Colours", 8, 0, 40, 2, 2, {}, 0, 0, kRightOffset, 2},
        {"Indexed8With12Colours", 8, 0, 40, 12, 12, {}, 0, 0, kRightOffset, 12},
        {"Indexed1With2Colours", 1, 0, 40, 2, 2, {}, 0, 0, kRightOffset, 2},
        {"Indexed1WithOneColourKeepsWhite", 1, 0, 40, 1, 1, {}, 0, 0, kRightOffset, 1},
        {"Indexed4ColourCountZero", 4, 0, 40, 16, 0, {}, 0, 0, kRightOffset, 16},
        {"V5Indexed1", 1, 0, 124, 2, 2, {}, 0, 0, kRightOffset, 2},
        {"GapBeforeThePixels", 8, 0, 40, 12, 12, {}, 36, 0, kRightOffset, 12},
        {"V5GapAndProfile", 8, 0, 124, 20, 20, {}, 10, 600, kRightOffset, 20},
        {"Rle8With12Colours", 8, 1, 40, 12, 12, {}, 0, 0, kRightOffset, 12},
        {"Rle4With12Colours", 4, 2, 40, 12, 12, {}, 0, 0, kRightOffset, 12},
        {"V5Rle8With252ColoursAndProfile", 8, 1, 124, 252, 252, {}, 0, 300, kRightOffset, 252},
        {"V4Rle4With2ColoursAndGap", 4, 2, 108, 2, 2, {}, 6, 0, kRightOffset, 2},
        {"V5TrueColour24WithProfile", 24, 0, 124, 0, 0, {}, 0, 1000, kRightOffset, 0},
        {"V4TrueColour32", 32, 0, 108, 0, 0, {}, 0, 0, kRightOffset, 0},
        {"V5TrueColour16", 16, 0, 124, 0, 0, {}, 0, 0, kRightOffset, 0},
        {"TrueColourWithColourTable", 24, 0, 40, 16, 16, {}, 0, 0, kRightOffset, 0},
        // Bit-field masks after a 40-byte header or inside a larger one.
        {"V5BitFields8888WithProfile", 32, 3, 124, 0, 0, k8888, 0, 200, kRightOffset, 0},
        {"BitFields888", 32, 3, 40, 0, 0, k888, 0, 0, kRightOffset, 0},
        {"BitFields565", 16, 3, 40, 0, 0, k565, 0, 0, kRightOffset, 0},
        {"V4BitFields565", 16, 3, 108, 0, 0, k565, 0, 0, kRightOffset, 0},
        {"V3BitFields555WithAlpha", 16, 3, 56, 0, 0, k555a, 0, 0, kRightOffset, 0},
        {"V2BitFields555", 16, 3, 52, 0, 0, k555, 0, 0, kRightOffset, 0},
        {"BitFields555", 16, 3, 40, 0, 0, k555, 0, 0, kRightOffset, 0},
        // Inconsistent fields: the pixels are taken right after the palette.
        {"OffsetZero", 8, 0, 40, 256, 0, {}, 0, 0, 0, 256},
        {"OffsetInsideThePalette", 8, 0, 40, 12, 12, {}, 0, 0, 54, 12},
        {"V5OffsetInsideTheHeader", 8, 0, 124, 252, 252, {}, 0, 0, 14, 252},
        {"OffsetPastTheFile", 4, 0, 40, 16, 0, {}, 0, 0, 1000000, 16},
        {"OffsetAtTheFileEnd", 4, 2, 40, 12, 12, {}, 0, 0, kFileEnd, 12},
        {"OffsetNearFourGigabytes", 24, 0, 40, 0, 0, {}, 0, 0, 0xFFFFFFF0, 0},
        {"TrueColourOffsetInsideTheMasks", 16, 3, 40, 0, 0, k565, 0, 0, 60, 0},
        // A count above 2^bits: 2^bits entries, the pixels where the offset says.
        {"CountAboveTheBitsWithItsEntries", 4, 0, 40, 20, 20, {}, 0, 0, kRightOffset, 16},
        {"CountAboveTheBitsAndNoOffset", 4, 0, 108, 16, 300, {}, 0, 0, 0, 16},
    };
}

// A field of `width` bits as 8 bits: output bit 7 - i is field bit
// width - 1 - (i mod width), the field's bits repeated from the top down.
uint8_t repeated(uint32_t v, uint32_t width) {
    uint32_t out = 0;
    // For width 5 and value 16, output bits 7 and 2 both take field bit 4, giving 0x84. Bits of v
    // above the width are not looked at.
    for (uint32_t i = 0; i < 8; ++i) out |= (v >> (width - 1 - i % width) & 1) << (7 - i);
    return uint8_t(out);
}

uint32_t expected_entry(const CommonCase &c, const std::vector<uint32_t> &palette, uint32_t index) {
    // Decided by the recorded size and not by the entries written. In a 1-bit file with one
    // colour, index 1 falls back to white; elsewhere a missing entry is 0.
    if (index < uint32_t(c.palette_size)) return palette[index];
    return c.bits == 1 && index == 1 ? 0xFFFFFF : 0;  // entries left out of the file
}

class BmpCommon : public ::testing::TestWithParam<CommonCase> {};
TEST_P(BmpCommon, LoadsAsWritten) {
    const CommonCase &c = GetParam();
    // Eleven pixels leave padding at each bit count below 32: at 24 bits a row is 33 bytes, stored
    // as 36.
    const uint32_t width = 11, height = 5;
    Noise r(c.bits * 7 + c.entries + c.info_size);
    BmpPlan plan;
    plan.width = int32_t(width);
    plan.height = int32_t(height);
    plan.bits = c.bits;
    plan.compression = c.compression;
    plan.info_size = c.info_size;
    plan.colours = c.colours;
    plan.masks = c.masks;
    plan.gap = c.gap;
    for (uint32_t i = 0; i < c.entries; ++i) plan.palette.push_back(uint32_t(r.next()) << 24 | r.next() << 16 | r.next() << 8 | r.next());
    for (size_t i = 0; i < c.profile; ++i) plan.profile.push_back(r.next());
    // Indexes reach a little past the recorded entries, when there is room.
    const uint32_t indexes = c.bits <= 8 ? std::min<uint32_t>(1u << c.bits, uint32_t(c.palette_size) + 2) : 0;
    std::vector<std::vector<uint32_t>> rows(height);
    Bytes expected;
    for (auto &row : rows)
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t v = uint32_t(r.next()) | r.next() << 8 | r.next() << 16 | uint32_t(r.next()) << 24;
            if (c.bits <= 8) {
                // About two times in three a pixel repeats its left neighbour. The test of x comes
                // first because row.back() needs a pixel in the row. With 12 colours at 4 bits,
                // indexes is 14, so 12 and 13 check the entries left out.
                v = x && r.next() % 3 ? row.back() : v % indexes;  // runs for the run-length forms
                put_word(expected, expected_entry(c, plan.palette, v), 4);
            } else if (c.bits == 16) {
                v &= 0xFFFF;
                // The 565 layout is widened to three bytes, red first. Other 16-bit files keep
                // their words as stored, the top bit included.
                if (c.masks == k565)
                    expected.insert(expected.end(), {repeated(v >> 11, 5), repeated(v >> 5 & 63, 6), repeated(v & 31, 5)});
                else
                    put_word(expected, v, 2);
            } else if (c.bits == 24) {
                v &= 0xFFFFFF;
                expected.insert(expected.end(), {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
            } else {
                put_word(expected, v, 4);
            }
            // Added last, so that row.back() above is still the pixel to the left.
            row.push_back(v);
        }
    plan.pixels = c.compression == 1 || c.compression == 2 ? bmp_rle(rows, c.compression == 2) : bmp_rows(rows, c.bits);
    // The end of the file is known only once everything else is in the plan, so the file is built
    // once for its size and again with the offset set.
    plan.offset = c.offset == kFileEnd ? int64_t(bmp_file(plan).size()) : c.offset;
    TestMemory mem;
    Loaded l = load(bmp_file(plan), mem);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.pic.width, int32_t(width));
    EXPECT_EQ(l.pic.height, int32_t(height));
    EXPECT_EQ(l.pic.depth, c.bits <= 8 ? 32 : c.bits == 16 ? (c.masks == k565 ? 24 : 15) : c.bits);
    EXPECT_EQ(l.pic.palette, c.palette_size);
    EXPECT_EQ(l.bytes, expected);
}
// GoogleTest puts each case name into the test's name, so names must be unique in the list and use
// letters and digits only.
INSTANTIATE_TEST_SUITE_P(Files, BmpCommon, ::testing::ValuesIn(common_cases()),
                         [](const auto &info) { return std::string(info.param.name); });

// Files of the 40-byte kind that loaded before load the same whatever the
// colour-count field says, when it is 0 or 2^bits.
TEST(Bmp, FullColourCountAndZeroCountAgree) {
    for (uint16_t bits : {1, 4, 8}) {
        std::vector<uint32_t> palette = numbered_palette(1 << bits);
        // Indexes 0 and 1 only, so that the same rows fit 1, 4 and 8 bits.
        std::vector<std::vector<uint32_t>> rows{{0, 1, 1, 0, 1}, {1, 0, 0, 1, 1}};
        Bytes with_count = bmp_file(5, 2, bits, 0, palette, bmp_rows(rows, bits)), without = with_count;
        // The count is the little-endian field at 14 + 32 = 46. Clearing two bytes is enough, as
        // the largest count, 256, is 0x0100.
        without[46] = 0;  // the colour count
        without[47] = 0;
        TestMemory mem;
        Loaded a = load(with_count, mem), b = load(without, mem);
        ASSERT_TRUE(a.ok);
        ASSERT_TRUE(b.ok);
        EXPECT_EQ(a.bytes, b.bytes) << bits;
        EXPECT_EQ(a.pic.palette, b.pic.palette) << bits;
    }
}

TEST(Bmp, FiveSixFiveWhiteAndPrimaries) {
    BmpPlan plan;
    plan.width = 4;
    plan.bits = 16;
    plan.compression = 3;
    plan.masks = k565;
    // White, then each field full by itself. A full five-bit or six-bit field must reach 0xFF;
    // filling up with zeros would leave 0xF8 or 0xFC. The expected bytes are written out, not
    // taken from repeated().
    plan.pixels = bmp_rows({{0xFFFF, 0xF800, 0x07E0, 0x001F}}, 16);
    TestMemory mem;
    Loaded l = load(bmp_file(plan), mem);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.pic.depth, 24);
    EXPECT_EQ(l.bytes, (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF}));
}

// Every field of every mask set read, at its extremes: all clear, all set,
// and only its top or only its bottom bit set, the other fields at the
// opposite value. A widened field spans 0 to 0xFF; the layouts loaded as
// the file's words keep them as stored.
struct MaskSet {
    const char *name;
    uint16_t bits;
    std::vector<uint32_t> masks;
    uint32_t info_size;
};

TEST(Bmp, BitFieldsAtTheExtremesOfEveryField) {
    const MaskSet sets[] = {
        {"565", 16, k565, 40},       {"565in108", 16, k565, 108}, {"555", 16, k555, 40},
        {"555alpha", 16, k555a, 56}, {"888", 32, k888, 40},       {"8888", 32, k8888, 124},
    };
    for (const MaskSet &set : sets) {
        std::vector<uint32_t> words;
        for (uint32_t mask : set.masks) {
            // The 32-bit case is apart because shifting a 32-bit value by 32 is undefined. For the
            // mask 0x07E0, low is 0x0020 and high 0x0400; this relies on a mask's bits being
            // adjacent.
            const uint32_t all = set.bits == 32 ? 0xFFFFFFFFu : (1u << set.bits) - 1, low = mask & ~(mask - 1), high = mask & ~(mask >> 1);
            for (uint32_t value : {0u, mask, low, high}) {
                words.push_back(value);
                // For 555 and 888 this also sets the bits that no mask covers, and they must come
                // out as stored: 0xFFFF without 0x7C00 is 0x83FF.
                words.push_back((all & ~mask) | value);  // the others all set
            }
        }
        BmpPlan plan;
        plan.width = int32_t(words.size());
        plan.bits = set.bits;
        plan.compression = 3;
        plan.info_size = set.info_size;
        plan.masks = set.masks;
        plan.pixels = bmp_rows({words}, set.bits);
        TestMemory mem;
        Loaded l = load(bmp_file(plan), mem);
        ASSERT_TRUE(l.ok) << set.name;
        Bytes expected;
        for (uint32_t w : words) {
            if (set.masks == k565) {
                // each widened field: 0 -> 0, all set -> 0xFF, top bit alone
                // -> 0x80 plus its repeats, bottom bit alone -> its repeats
                expected.insert(expected.end(), {repeated(w >> 11, 5), repeated(w >> 5 & 63, 6), repeated(w & 31, 5)});
            } else {
                put_word(expected, w, set.bits / 8);
            }
        }
        EXPECT_EQ(l.pic.depth, set.masks == k565 ? 24 : set.bits == 16 ? 15 : 32) << set.name;
        EXPECT_EQ(l.bytes, expected) << set.name;
        if (set.masks == k565) {
            // The extremes spelt out: field f clear with the others full
            // (pixel 8f + 1), and full with the others clear (pixel 8f + 2).
            for (size_t f = 0; f < 3; ++f)
                for (size_t c = 0; c < 3; ++c) {
                    // For green, f is 1: pixel 9 starts at byte 27, and byte 28 is the one that
                    // must be 0.
                    EXPECT_EQ(l.bytes[(f * 8 + 1) * 3 + c], c == f ? 0x00 : 0xFF) << "field " << f << " byte " << c;
                    EXPECT_EQ(l.bytes[(f * 8 + 2) * 3 + c], c == f ? 0xFF : 0x00) << "field " << f << " byte " << c;
                }
        }
    }
}

// The repeated bits against the values they stand for: every width from 1 to
// 8 bits maps 0 to 0 and its largest value to 0xFF, rising, and stays within
// one of the exact fraction of 0xFF.
TEST(Bmp, RepeatedBitsSpanTheFullRange) {
    for (uint32_t width = 1; width <= 8; ++width) {
        const uint32_t top = (1u << width) - 1;
        EXPECT_EQ(qi::pixels::widen(0, width), 0u) << width;
        EXPECT_EQ(qi::pixels::widen(top, width), 0xFFu) << width;
        for (uint32_t v = 0; v <= top; ++v) {
            EXPECT_EQ(qi::pixels::widen(v, width), repeated(v, width)) << width << ": " << v;
            EXPECT_EQ(qi::pixels::widen(v, width) >> (8 - width), v) << "dropping the low bits gives it back";
            // Value 16 at five bits is about 131.6, and widen must give 132, within the allowed 1.
            const double exact = v * 255.0 / top;
            EXPECT_NEAR(double(qi::pixels::widen(v, width)), exact, 1.0) << width << ": " << v;
        }
    }
}

// ---- Top-down files -----------------------------------------------------------

// A kind of file that may be stored top row first.
struct TopDownKind {
    const char *name;
    uint16_t bits;
    uint32_t compression;
    std::vector<uint32_t> masks;
    uint32_t info_size;
};

// The same rows are loaded twice, stored bottom-up and top-down, and must agree in size, depth,
// palette count and pixels. Both loads can share one TestMemory because load releases its block
// each time.
TEST(Bmp, TopDownFilesLoadAsTheSamePictureStoredBottomUp) {
    const TopDownKind kinds[] = {
        {"Indexed1", 1, 0, {}, 40},          {"Indexed4", 4, 0, {}, 40},
        {"Indexed8", 8, 0, {}, 124},         {"TrueColour16", 16, 0, {}, 40},
        {"TrueColour24", 24, 0, {}, 40},     {"TrueColour32", 32, 0, {}, 108},
        {"BitFields555", 16, 3, k555, 40},   {"BitFields555Alpha", 16, 3, k555a, 56},
        {"BitFields565", 16, 3, k565, 40},   {"BitFields565In124", 16, 3, k565, 124},
        {"BitFields888", 32, 3, k888, 40},   {"BitFields8888", 32, 3, k8888, 108},
    };
    for (const TopDownKind &kind : kinds) {
        const uint32_t width = 7, height = 4;  // odd rows: padding in every kind
        Noise r(kind.bits * 31 + kind.compression + kind.info_size);
        BmpPlan plan;
        plan.width = int32_t(width);
        plan.height = int32_t(height);
        plan.bits = kind.bits;
        plan.compression = kind.compression;
        plan.info_size = kind.info_size;
        plan.masks = kind.masks;
        if (kind.bits <= 8)
            for (int i = 0; i < (1 << kind.bits); ++i) plan.palette.push_back(uint32_t(r.next()) << 16 | r.next() << 8 | r.next());
        std::vector<std::vector<uint32_t>> rows(height);
        for (auto &row : rows)
            for (uint32_t x = 0; x < width; ++x) {
                uint32_t v = uint32_t(r.next()) | r.next() << 8 | r.next() << 16 | uint32_t(r.next()) << 24;
                row.push_back(kind.bits < 32 ? v & ((1u << kind.bits) - 1) : v);
            }
        TestMemory mem;
        plan.pixels = bmp_rows(rows, kind.bits);
        Loaded up = load(bmp_file(plan), mem);
        // The same rows stored top first under a negative height.
        plan.height = -int32_t(height);
        // bmp_rows stores the last row it is given first, so handing it the rows reversed puts the
        // top row at the start of the pixel data.
        plan.pixels = bmp_rows(std::vector<std::vector<uint32_t>>(rows.rbegin(), rows.rend()), kind.bits);
        Loaded down = load(bmp_file(plan), mem);
        ASSERT_TRUE(up.ok) << kind.name;
        ASSERT_TRUE(down.ok) << kind.name;
        EXPECT_EQ(down.pic.width, int32_t(width)) << kind.name;
        EXPECT_EQ(down.pic.height, int32_t(height)) << kind.name << ": the height's magnitude";
        EXPECT_EQ(down.pic.depth, up.pic.depth) << kind.name;
        EXPECT_EQ(down.pic.palette, up.pic.palette) << kind.name;
        EXPECT_EQ(down.bytes, up.bytes) << kind.name;
        // and the top row is the file's first
        const size_t row_bytes = up.bytes.size() / height;
        // Two pictures that are both upside down would still match each other. A file with just
        // rows[0] settles which row is the top, and its height of -1 tries the smallest top-down
        // picture.
        TestMemory one;
        plan.height = -1;
        plan.pixels = bmp_rows({rows[0]}, kind.bits);
        Loaded top = load(bmp_file(plan), one);
        ASSERT_TRUE(top.ok) << kind.name;
        EXPECT_EQ(top.bytes, Bytes(up.bytes.begin(), up.bytes.begin() + std::ptrdiff_t(row_bytes))) << kind.name;
    }
}

// ---- Refusals ------------------------------------------------------------

struct Refusal {
    const char *name;
    Bytes file;
};

// px is enough for one row of a 1 by 1 picture at 24 or 32 bits, so a 1 by 1 case built on it is
// refused for its headers and not for short pixels.
std::vector<Refusal> refusals() {
    Bytes px{1, 2, 3, 0};
    std::vector<Refusal> r;
    // Run-length data has no top-down form; nor has a height of -2^31 a magnitude.
    r.push_back({"TopDownRle8", bmp_file(2, -2, 8, 1, numbered_palette(256), {2, 1, 0, 0, 2, 1, 0, 1})});
    r.push_back({"TopDownRle4", bmp_file(2, -2, 4, 2, numbered_palette(16), {2, 0x11, 0, 0, 2, 0x11, 0, 1})});
    r.push_back({"HeightMostNegative", bmp_file(1, INT32_MIN, 24, 0, {}, px)});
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
    // The two headers take 14 + 40 = 54 bytes; 40 ends inside the second.
    header.resize(40);
    r.push_back({"HeaderCutShort", header});
    Bytes palette = bmp_file(1, 1, 8, 0, numbered_palette(256), px);
    palette.resize(54 + 100);
    r.push_back({"PaletteCutShort", palette});
    Bytes rows = bmp_file(3, 2, 24, 0, {}, Bytes(24, 7));
    // A row of three pixels is 9 bytes padded to 12. The byte removed is only padding, and the
    // file is refused all the same.
    rows.pop_back();
    r.push_back({"LastRowCutShort", rows});
    // Nine 4-bit pixels take five bytes, padded to eight: two rows need 16.
    r.push_back({"OddWidthFourBitRowsAreWholeBytes", bmp_file(9, 2, 4, 0, numbered_palette(16), Bytes(8, 0x11))});
    // A count without its value, then a move without its second number, then three literals where
    // four are announced. Data that stops between whole runs is accepted above; stopping inside
    // one is not.
    r.push_back({"RunCutShort", bmp_file(2, 2, 8, 1, numbered_palette(256), {2, 1, 3})});
    r.push_back({"DeltaCutShort", bmp_file(2, 2, 8, 1, numbered_palette(256), {0, 2, 1})});
    r.push_back({"LiteralCutShort", bmp_file(4, 2, 8, 1, numbered_palette(256), {0, 4, 1, 2, 3})});
    // OS/2 headers: a 12-byte one (16-bit sizes, 3-byte palette entries)
    // and the 64-byte one; and a size no writer uses.
    Bytes core{'B', 'M', 38, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0, 0, 12, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0,
               0, 0, 0, 255, 255, 255, 0x80, 0, 0, 0};
    r.push_back({"Os2CoreHeader", core});
    for (auto [size, name] : {std::pair{16u, "Os2ShortHeader"}, std::pair{64u, "Os2Version2Header"},
                              std::pair{44u, "HeaderSize44"}, std::pair{100u, "HeaderSize100"},
                              std::pair{128u, "HeaderSize128"}}) {
        BmpPlan os2;
        os2.info_size = size;
        os2.pixels = px;
        r.push_back({name, bmp_file(os2)});
    }
    auto masked = [&px](uint16_t bits, std::vector<uint32_t> masks, uint32_t info_size = 40, uint32_t compression = 3) {
        BmpPlan m;
        m.bits = bits;
        m.compression = compression;
        m.masks = masks;
        m.info_size = info_size;
        m.pixels = px;
        return bmp_file(m);
    };
    r.push_back({"BitFieldsByteSwapped", masked(32, {0xFF000000, 0xFF0000, 0xFF00})});
    r.push_back({"BitFieldsBlueFirst", masked(32, {0xFF, 0xFF00, 0xFF0000})});
    r.push_back({"BitFields4444", masked(16, {0xF00, 0xF0, 0xF, 0xF000}, 124)});
    // The colour masks are accepted ones; only the alpha mask differs, here lying on the lowest
    // blue bit and next on the whole blue byte.
    r.push_back({"BitFields565WithAlpha", masked(16, {0xF800, 0x07E0, 0x001F, 0x0001}, 108)});
    r.push_back({"BitFields8888OtherAlpha", masked(32, {0xFF0000, 0xFF00, 0xFF, 0xFF}, 124)});
    r.push_back({"BitFieldsAt24Bits", masked(24, k888)});
    r.push_back({"BitFieldsAt8Bits", masked(8, k888)});
    r.push_back({"EmbeddedJpeg", masked(0, {}, 124, 4)});
    r.push_back({"EmbeddedPng", masked(0, {}, 124, 5)});
    r.push_back({"AlphaBitFields", masked(32, k8888, 40, 6)});
    Bytes v5 = masked(32, k8888, 124);
    v5.resize(14 + 80);
    r.push_back({"V5HeaderCutShort", v5});
    Bytes masks = masked(16, k565);
    // Leaves one and a half of the three four-byte masks.
    masks.resize(54 + 6);
    r.push_back({"MasksCutShort", masks});
    {
        // A short palette read where the offset is not believed: the
        // pixels after it are then too few.
        BmpPlan p;
        p.bits = 8;
        p.width = 4;
        p.palette = numbered_palette(12);
        p.colours = 12;
        p.pixels = {1, 2, 3};
        p.offset = 0;
        r.push_back({"PixelsCutShortAfterAShortPalette", bmp_file(p)});
    }
    // 70000 * 70000 * 3 is 14,700,000,000 bytes. Cut to 32 bits that would be 1,815,098,112, a
    // believable size, so the limit has to be tested on a product that has not wrapped.
    r.push_back({"Beyond32Bits", bmp_file(70000, 70000, 24, 0, {}, px)});
    // Two rows of 0x7FFFFFFF pixels at four bytes each come to 2^34 - 8 bytes, though width and
    // height both fit their fields.
    r.push_back({"BeyondBlockSize", bmp_file(0x7FFFFFFF, 2, 8, 0, numbered_palette(256), px)});
    return r;
}

class BmpRefusal : public ::testing::TestWithParam<Refusal> {};
TEST_P(BmpRefusal, FailsAndRestoresThePosition) {
    TestMemory mem;
    // load itself checks that the position is back and no memory is held, so only the result is
    // tested here.
    EXPECT_FALSE(load(GetParam().file, mem).ok);
}
INSTANTIATE_TEST_SUITE_P(Files, BmpRefusal, ::testing::ValuesIn(refusals()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Bmp, MemoryRefused) {
    TestMemory mem;
    // The file is a plain 24-bit one with nothing removed, so the refusal has to come from the
    // memory; load then checks that nothing is held and the position is back.
    mem.refuse_after = 0;
    EXPECT_FALSE(load(bmp_file(1, 1, 24, 0, {}, {1, 2, 3, 0}), mem).ok);
}

}  // namespace
