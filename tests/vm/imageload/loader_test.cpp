// The whole load: which loader wins, the last-load record, and that a
// failed load leaves nothing behind.
#include <gtest/gtest.h>

#include "imageload/decode/loader.h"
#include "test_memory.h"
#include "writers.h"

namespace qi = quorb::imageload;
using namespace imgtest;

namespace {

struct Case {
    const char *name;
    Bytes file;
    int32_t record[4];  // width, height, depth, palette; all 0 for no picture
    // Size of the picture block in bytes. Zero marks a file that no loader takes, and sends the
    // test down its failure checks.
    size_t bytes;
};

// Three bytes of 9 are stored for each pixel, so the 4 x 3 picture carries 36 pixel bytes, the
// same size as the block expected for it.
Bytes tga24(uint16_t w, uint16_t h) {
    TgaPlan s;
    s.type = 2;
    s.depth = 24;
    s.width = w;
    s.height = h;
    s.pixels = Bytes(size_t(w) * h * 3, 9);
    return tga_file(s);
}
Bytes png_rgba(uint32_t w, uint32_t h) {
    PngPlan p;
    p.width = w;
    p.height = h;
    p.rows.assign(h, Bytes(size_t(w) * 4, 0x40));
    return make_png(p);
}

std::vector<Case> cases() {
    std::vector<uint32_t> pal16(16, 0x123456), pal256(256, 0x654321);
    // The two joined pictures differ in size, 2 x 1 against 3 x 2, so the recorded width and
    // height tell which of them was loaded.
    Bytes tga_then_png = tga24(2, 1);
    Bytes png = png_rgba(3, 2);
    tga_then_png.insert(tga_then_png.end(), png.begin(), png.end());
    // A Bmp24 row of 2 x 3 = 6 bytes is padded to 8 in the file, which makes 16 bytes for two
    // rows; the picture block has no padding and takes 2 x 2 x 3 = 12. Palette pictures come out
    // at depth 32, so three pixels take 12 bytes as well.
    return {
        {"Bmp24", bmp_file(2, 2, 24, 0, {}, Bytes(16, 1)), {2, 2, 24, 0}, 12},
        {"Bmp8", bmp_file(3, 1, 8, 0, pal256, Bytes(4, 1)), {3, 1, 32, 256}, 12},
        {"Bmp4", bmp_file(3, 1, 4, 0, pal16, Bytes(4, 1)), {3, 1, 32, 16}, 12},
        {"Bmp16", bmp_file(1, 1, 16, 0, {}, Bytes(4, 1)), {1, 1, 15, 0}, 2},
        {"Tga", tga24(4, 3), {4, 3, 24, 0}, 36},
        {"Png", png, {3, 2, 32, 0}, 24},
        {"TgaFollowedByPngGivesThePng", tga_then_png, {3, 2, 32, 0}, 24},
        {"TopDownBmp", bmp_file(2, -2, 24, 0, {}, Bytes(16, 1)), {2, 2, 24, 0}, 12},
        // Run-length data is bottom-up only; the other loaders refuse it too.
        {"TopDownRle8BmpRefusedByAll", bmp_file(2, -2, 8, 1, pal256, {2, 1, 0, 0, 2, 1, 0, 1}), {0, 0, 0, 0}, 0},
        {"Garbage", Bytes(100, 0x37), {0, 0, 0, 0}, 0},
        {"Empty", Bytes{}, {0, 0, 0, 0}, 0},
    };
}

class LoadImage : public ::testing::TestWithParam<Case> {};
TEST_P(LoadImage, PicksTheLoaderAndRecordsTheLoad) {
    const Case &c = GetParam();
    TestMemory mem;
    qi::ImageLoadState state;
    for (int32_t &v : state.last_load) v = 77;  // cleared by every load
    qi::MemorySource src(c.file.data(), c.file.size());
    qi::Block b = qi::load_image(src, int32_t(c.file.size()), mem, state);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(qi::query_last_load(state, i), c.record[i]) << "field " << i;
    // Field numbers outside 0 to 3 must read as 0 instead of reaching past the record.
    EXPECT_EQ(qi::query_last_load(state, 4), 0);
    EXPECT_EQ(qi::query_last_load(state, -1), 0);
    if (c.bytes) {
        // Fatal, because the checks after it need a block to look at.
        ASSERT_NE(b.data, nullptr);
        EXPECT_EQ(mem.size_of(b.id), c.bytes);
        EXPECT_EQ(mem.held(), 1u) << "only the picture is kept";
        EXPECT_TRUE(mem.guards_intact());
    } else {
        EXPECT_EQ(b.data, nullptr);
        EXPECT_EQ(b.id, 0);
        EXPECT_EQ(mem.held(), 0u);
    }
}
INSTANTIATE_TEST_SUITE_P(Files, LoadImage, ::testing::ValuesIn(cases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(LoadImage, FailedPngLeavesItsReasonInTheErrorList) {
    Bytes file = png_signature();
    chunk(file, "IHDR", ihdr(1, 1, 8, 6, 2));  // no such interlace method
    TestMemory mem;
    qi::ImageLoadState state;
    qi::MemorySource src(file.data(), file.size());
    EXPECT_EQ(qi::load_image(src, int32_t(file.size()), mem, state).data, nullptr);
    // Fatal, so that the next line does not read an entry that was never written.
    ASSERT_EQ(state.errors.count, 1);
    EXPECT_EQ(state.errors.codes[0], qi::kPngHeader);
    EXPECT_EQ(mem.held(), 0u);
}

TEST(LoadImage, PngFileCopyRefusedFailsCleanly) {
    Bytes file = png_rgba(2, 2);
    TestMemory mem;
    qi::ImageLoadState state;
    for (int granted : {0, 1}) {  // the file copy, then the picture refused
        mem.refuse_after = granted;
        // Each pass gets a new source, so the position checked below is the result of this load
        // alone.
        qi::MemorySource src(file.data(), file.size());
        EXPECT_EQ(qi::load_image(src, int32_t(file.size()), mem, state).data, nullptr);
        EXPECT_EQ(mem.held(), 0u);
        // A failed load must put the source back at its start, where another reader would begin.
        EXPECT_EQ(src.tell(), 0);
    }
}

}  // namespace
