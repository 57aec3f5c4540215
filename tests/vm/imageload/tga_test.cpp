// TGA files: colour-mapped and true-colour, plain and run-length, each
// colour-map entry size; the refusals.
#include <gtest/gtest.h>

#include "imageload/decode/loader.h"
#include "test_memory.h"
#include "writers.h"

namespace qi = quorb::imageload;
using namespace imgtest;

namespace {

// Builds small TGA files in memory, loads them through a guarded test allocator and compares the
// pixels with expectations worked out alongside the file. Every load goes through one helper,
// which also checks block size, leaks and, after a failure, the source position. One parameterized
// test covers the accepted formats at three sizes, two single tests cover colour-map placement,
// and a table of files covers the refusals.
struct Loaded {
    bool ok;
    qi::Picture pic;
    Bytes bytes;
};

Loaded load(const Bytes &file, TestMemory &mem) {
    qi::MemorySource src(file.data(), file.size());
    qi::Picture pic;
    // Braced initializers run left to right, so pic is copied only after load_tga has filled it
    // in.
    Loaded r{qi::load_tga(src, mem, pic), pic, {}};
    if (r.ok) {
        // Depth 15 needs its own case: its pixels take two bytes, but 15 / 8 gives 1.
        size_t bytes = size_t(pic.width) * pic.height * (pic.depth == 15 ? 2 : pic.depth / 8);
        EXPECT_EQ(mem.size_of(pic.pixels.id), bytes);
        // The pixels are copied out before the block goes back. After that pic.pixels.data
        // dangles, so tests compare bytes instead.
        r.bytes.assign(pic.pixels.data, pic.pixels.data + bytes);
        mem.release(pic.pixels);
    } else {
        EXPECT_EQ(src.tell(), 0) << "position not restored";
    }
    // Holds on both paths: a failed load must have given back whatever it acquired.
    EXPECT_EQ(mem.held(), 0u);
    return r;
}

// Appends the low bytes of v, lowest first, and drops the rest: 0x010203 with 3 bytes becomes 03
// 02 01. At most 4 bytes, or the shift would exceed the word.
void put_word(Bytes &b, uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) b.push_back(uint8_t(v >> (8 * k)));
}

struct Variant {
    uint8_t type, depth, map_bits;
};
// Types 2 and 10 are true colour, 1 and 9 colour-mapped; 9 and 10 are the run-length forms. A
// map_bits of 0 means no colour map.
constexpr Variant kVariants[] = {{2, 16, 0},  {2, 24, 0},  {2, 32, 0},  {10, 16, 0}, {10, 24, 0}, {10, 32, 0},
                                 {1, 8, 15},  {1, 8, 16},  {1, 8, 24},  {1, 8, 32},  {9, 8, 15},  {9, 8, 16},
                                 {9, 8, 24},  {9, 8, 32}};

// A picture with runs and noise, stored bottom row first; the expected
// bytes top row first.
class TgaVariant : public ::testing::TestWithParam<std::tuple<Variant, int>> {};
TEST_P(TgaVariant, RowsTopFirstInTheLoadedLayout) {
    auto [v, size] = GetParam();
    // At 130 pixels wide, the noise row can outgrow the 128 pixels one packet may hold.
    static const std::pair<uint16_t, uint16_t> sizes[] = {{1, 1}, {7, 3}, {130, 3}};
    auto [w, h] = sizes[size];
    bool indexed = v.type == 1 || v.type == 9;
    Noise r(v.type * 7u + v.depth + v.map_bits);
    TgaPlan plan;
    plan.type = v.type;
    plan.depth = v.depth;
    plan.width = w;
    plan.height = h;
    std::vector<uint32_t> map;
    if (indexed) {
        plan.map_type = 1;
        plan.map_first = 0;
        plan.map_length = 100;
        plan.map_bits = v.map_bits;
        for (int i = 0; i < 100; ++i) {
            uint32_t e = uint32_t(r.next()) << 24 | r.next() << 16 | r.next() << 8 | r.next();
            // A 15-bit entry still occupies two bytes, which 15 / 8 would not give.
            put_word(plan.map, e, v.map_bits == 15 ? 2 : v.map_bits / 8);
            // Each 5-bit field moves to the top of its byte and bit 15 is lost: 0x7FFF becomes
            // 0xF8F8F8.
            if (v.map_bits <= 16) e = (e >> 10 & 31) << 19 | (e >> 5 & 31) << 11 | (e & 31) << 3;  // 5-5-5, low bits zero
            if (v.map_bits == 24) e &= 0xFFFFFF;
            map.push_back(e);
        }
    }
    uint32_t in_bytes = v.depth / 8;
    std::vector<Bytes> top_first(h);
    std::vector<Bytes> expected_rows(h);
    // Generated in file order (bottom row first) so that runs go on across
    // row ends; the middle stored row is noise.
    uint32_t value = 0;
    for (uint32_t i = 0; i < h; ++i) {
        uint32_t y = h - 1 - i;
        for (uint32_t x = 0; x < w; ++x) {
            // Between changes the value carries over, even into the next row. At width 7 the last
            // noise pixel of the middle row repeats in the first three of the next stored row, a
            // run of four across the row end.
            if (i == 1 || x % 5 == 3) value = uint32_t(r.next()) << 24 | r.next() << 16 | r.next() << 8 | r.next();
            // Keeps the index inside the 100 map entries; a carried-over value is already below
            // 100 and stays the same.
            if (indexed) value %= 100;
            put_word(top_first[y], value, int(in_bytes));
            Bytes &e = expected_rows[y];
            if (indexed) put_word(e, map[value], 4);
            else if (v.depth == 24) e.insert(e.end(), {uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)});
            else put_word(e, value, int(in_bytes));
        }
    }
    Bytes stored, expected;
    for (uint32_t y = h; y-- > 0;) stored.insert(stored.end(), top_first[y].begin(), top_first[y].end());
    for (auto &row : expected_rows) expected.insert(expected.end(), row.begin(), row.end());
    // Packed as one sequence rather than row by row, so packets may span rows.
    plan.pixels = v.type >= 9 ? tga_packets(stored, in_bytes) : stored;
    TestMemory mem;
    Loaded l = load(tga_file(plan), mem);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.pic.width, w);
    EXPECT_EQ(l.pic.height, h);
    // Colour-mapped pictures are expected already expanded to 32 bits, and 16-bit ones reported as
    // depth 15.
    EXPECT_EQ(l.pic.depth, indexed || v.depth == 32 ? 32 : v.depth == 16 ? 15 : 24);
    EXPECT_EQ(l.pic.palette, 0);
    EXPECT_EQ(l.bytes, expected);
}
// Test names may hold only letters and digits, hence joined words such as Type9Depth8Map15Size2.
std::string variant_name(const ::testing::TestParamInfo<std::tuple<Variant, int>> &info) {
    Variant v = std::get<0>(info.param);
    return "Type" + std::to_string(v.type) + "Depth" + std::to_string(v.depth) + "Map" + std::to_string(v.map_bits) +
           "Size" + std::to_string(std::get<1>(info.param));
}
INSTANTIATE_TEST_SUITE_P(Variants, TgaVariant, ::testing::Combine(::testing::ValuesIn(kVariants), ::testing::Range(0, 3)),
                         variant_name);

// A picture one row high with one byte per pixel. Entry i of the map is 0x010203 * (i + 1), so a
// result shows which entry was used. The map holds just length entries; none are written for the
// indexes below first.
TgaPlan indexed_plan(uint16_t first, uint16_t length, Bytes pixels) {
    TgaPlan s;
    s.type = 1;
    s.depth = 8;
    s.map_type = 1;
    s.map_first = first;
    s.map_length = length;
    s.map_bits = 24;
    for (uint32_t i = 0; i < length; ++i) put_word(s.map, 0x010203u * (i + 1), 3);
    // Must come before the move below, which empties pixels.
    s.width = uint16_t(pixels.size());
    s.pixels = std::move(pixels);
    return s;
}

TEST(Tga, MapStartingPastZeroServesIndexesFromItsFirstEntry) {
    TestMemory mem;
    // The map covers indexes 10 to 12, so 10 takes its first entry and 12 its third, 0x030609.
    Loaded l = load(tga_file(indexed_plan(10, 3, {10, 12})), mem);
    ASSERT_TRUE(l.ok);
    Bytes expected;
    put_word(expected, 0x010203u, 4);
    put_word(expected, 0x030609u, 4);
    EXPECT_EQ(l.bytes, expected);
}

TEST(Tga, TrueColourFileStepsOverItsColourMap) {
    TgaPlan s;
    s.type = 2;
    s.depth = 24;
    s.map_type = 1;
    s.map_length = 2;
    s.map_bits = 16;
    // Two 16-bit entries, four bytes in all. If they were not skipped, 0xAA would turn up in the
    // pixel.
    s.map = {0xAA, 0xAA, 0xBB, 0xBB};
    s.pixels = {1, 2, 3};
    TestMemory mem;
    Loaded l = load(tga_file(s), mem);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.bytes, (Bytes{3, 2, 1}));
}

struct Refusal {
    // Also becomes the test's name, so it must be unique and made of letters and digits.
    const char *name;
    Bytes file;
};

std::vector<Refusal> refusals() {
    // The plan's default size is 1 by 1, so px stands for a single pixel.
    auto plain = [](uint8_t type, uint8_t depth, Bytes px) {
        TgaPlan s;
        s.type = type;
        s.depth = depth;
        s.pixels = std::move(px);
        return s;
    };
    std::vector<Refusal> r;
    TgaPlan id = plain(2, 24, {1, 2, 3});
    id.id_length = 7;
    id.id = Bytes(7, 'x');
    r.push_back({"IdField", tga_file(id)});
    r.push_back({"TypeThree", tga_file(plain(3, 8, {1}))});
    r.push_back({"TrueColour15", tga_file(plain(2, 15, {1, 2}))});
    r.push_back({"TrueColour8", tga_file(plain(2, 8, {1}))});
    TgaPlan wide = indexed_plan(0, 2, {0, 0});
    wide.depth = 16;
    r.push_back({"ColourMappedAt16Bits", tga_file(wide)});
    TgaPlan nomap = indexed_plan(0, 2, {0});
    nomap.map_type = 0;
    r.push_back({"ColourMappedWithoutMap", tga_file(nomap)});
    TgaPlan entry8 = indexed_plan(0, 2, {0});
    entry8.map_bits = 8;
    r.push_back({"MapEntriesOf8Bits", tga_file(entry8)});
    // Three entries from 0 serve indexes 0 to 2, so 3 is the first one outside.
    r.push_back({"IndexPastTheMap", tga_file(indexed_plan(0, 3, {0, 3}))});
    // The map starts at 10, so 9 falls just below it.
    r.push_back({"IndexBeforeTheMap", tga_file(indexed_plan(10, 3, {9}))});
    TgaPlan run = plain(10, 24, {0x81, 1, 2, 3});  // two pixels for one
    r.push_back({"PacketPastThePicture", tga_file(run)});
    TgaPlan lit = plain(10, 24, {0x01, 1, 2, 3});
    r.push_back({"LiteralPacketPastThePicture", tga_file(lit)});
    TgaPlan cut = plain(2, 32, {1, 2, 3});
    r.push_back({"PixelsCutShort", tga_file(cut)});
    // 0x80 announces one repeated pixel, which needs four bytes at this depth; two follow.
    TgaPlan rcut = plain(10, 32, {0x80, 1, 2});
    r.push_back({"PacketCutShort", tga_file(rcut)});
    TgaPlan mcut = indexed_plan(0, 3, {});
    mcut.map.resize(5);
    r.push_back({"MapCutShort", tga_file(mcut)});
    TgaPlan zero = plain(2, 24, {});
    zero.width = 0;
    r.push_back({"ZeroWidth", tga_file(zero)});
    TgaPlan big = plain(2, 32, {1, 2, 3, 4});
    // 65535 * 65535 * 4 is about 17 billion bytes, more than the 32-bit size of acquire can
    // express.
    big.width = big.height = 65535;
    r.push_back({"BeyondBlockSize", tga_file(big)});
    // Five bytes of the 18 that tga_file writes as a header.
    r.push_back({"HeaderCutShort", Bytes{0, 0, 2, 0, 0}});
    return r;
}

class TgaRefusal : public ::testing::TestWithParam<Refusal> {};
TEST_P(TgaRefusal, FailsAndRestoresThePosition) {
    TestMemory mem;
    // The position and leak checks are made inside load.
    EXPECT_FALSE(load(GetParam().file, mem).ok);
}
INSTANTIATE_TEST_SUITE_P(Files, TgaRefusal, ::testing::ValuesIn(refusals()),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
