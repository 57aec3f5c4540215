// Picture files through the exports: files written to a fresh temporary
// folder, named by string banks, loaded into plain banks; the last-load
// record; failures that leave no bank behind.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <string>

#include "quorb_vm.h"
#include "support/temp_folder.h"
#include "writers.h"

using namespace imgtest;

namespace {

class ImageFileTest : public ::testing::Test {
protected:
    void SetUp() override { VM_OpenMemoryManager(100); }
    void TearDown() override {
        for (int i = 0; i < 8 && VM_UsedBankQuantity() > 0; ++i) VM_FreeALLBanks();
        VM_CloseMemoryManager();
    }

    std::string path(const std::string &file) const { return folder_.path(file); }

    // The file's name as a string bank, the form the file commands take.
    int32_t write(const std::string &file, const Bytes &bytes) const {
        std::ofstream(path(file), std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return name(file);
    }
    int32_t name(const std::string &file) const {
        const std::string p = path(file);
        const int32_t h = VM_NewQuorbStr(static_cast<int32_t>(p.size()));
        VM_PeekMemToStr(h, p.data(), static_cast<int32_t>(p.size()));
        return h;
    }

    static Bytes bank_bytes(int32_t h) {
        const auto *p = static_cast<const uint8_t *>(VM_BankPtr(h));
        return p ? Bytes(p, p + VM_BankSize(h)) : Bytes{};
    }
    static std::vector<int32_t> record() {
        std::vector<int32_t> r;
        for (int32_t which = 0; which < 4; ++which) r.push_back(VM_Image_QueryLastLoad(which));
        return r;
    }

private:
    quorb::test::TempFolder folder_{"quorb_images_"};
};

Bytes words(std::initializer_list<uint32_t> list) {
    Bytes b;
    for (uint32_t w : list) put32le(b, w);
    return b;
}

uint32_t palette_entry(uint32_t i) { return 0xC0000000u | i * 0x00010203u; }

Bytes bmp24_2x2() {
    return bmp_file(2, 2, 24, 0, {}, bmp_rows({{0x112233, 0x445566}, {0x778899, 0xAABBCC}}, 24));
}

Bytes png_rgba(const std::vector<Bytes> &rows, uint32_t width) {
    PngPlan p;
    p.width = width;
    p.height = uint32_t(rows.size());
    p.rows = rows;
    p.filters = {0, 4};
    return make_png(p);
}

Bytes tga32_2x2() {
    TgaPlan t;
    t.type = 2;
    t.depth = 32;
    t.width = t.height = 2;
    t.pixels = words({0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10});  // bottom row first
    return tga_file(t);
}

// ---- Loads -----------------------------------------------------------------

struct Load {
    const char *name;
    Bytes file;
    std::vector<int32_t> record;  // width, height, depth, palette size
    Bytes pixels;                 // the bank, top row first
};

void PrintTo(const Load &c, std::ostream *os) { *os << c.name; }

std::vector<Load> loads() {
    std::vector<uint32_t> palette;
    for (uint32_t i = 0; i < 256; ++i) palette.push_back(palette_entry(i));

    TgaPlan rle;
    rle.type = 10;
    rle.depth = 24;
    rle.width = rle.height = 2;
    // Stored bottom row first, blue green red; the run goes on into the top row.
    rle.pixels = tga_packets({0x33, 0x22, 0x11, 0x33, 0x22, 0x11, 0x33, 0x22, 0x11, 0x66, 0x55, 0x44}, 3);

    TgaPlan tga;
    tga.type = 2;
    tga.depth = 24;
    tga.pixels = {1, 2, 3};
    Bytes tga_then_png = tga_file(tga);
    const Bytes png = png_rgba({{0x10, 0x20, 0x30, 0x40}}, 1);
    tga_then_png.insert(tga_then_png.end(), png.begin(), png.end());

    // As common tools write them: a 124-byte header, a two-colour palette, a
    // gap and a profile after the pixels; and an offset past the file's end,
    // which the channel's reader finds and does not follow.
    BmpPlan v5;
    v5.info_size = 124;
    v5.width = 3;
    v5.bits = 8;
    v5.palette = {0x11223344, 0x55667788};
    v5.colours = 2;
    v5.gap = 8;
    v5.pixels = bmp_rows({{1, 0, 1}}, 8);
    v5.profile = Bytes(40, 0x5A);
    BmpPlan far;
    far.pixels = {0x33, 0x22, 0x11, 0};
    far.offset = 5000;

    return {
        {"BmpV5ShortPaletteGapAndProfile", bmp_file(v5), {3, 1, 32, 2}, words({0x55667788, 0x11223344, 0x55667788})},
        {"BmpOffsetPastTheFile", bmp_file(far), {1, 1, 24, 0}, {0x11, 0x22, 0x33}},
        {"Bmp24", bmp24_2x2(), {2, 2, 24, 0}, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC}},
        {"Bmp8",
         bmp_file(3, 2, 8, 0, palette, bmp_rows({{5, 0, 255}, {1, 2, 3}}, 8)),
         {3, 2, 32, 256},
         words({palette_entry(5), palette_entry(0), palette_entry(255), palette_entry(1), palette_entry(2),
                palette_entry(3)})},
        {"Bmp16", bmp_file(2, 1, 16, 0, {}, bmp_rows({{0x7C00, 0x001F}}, 16)), {2, 1, 15, 0}, {0x00, 0x7C, 0x1F, 0x00}},
        {"Tga32", tga32_2x2(), {2, 2, 32, 0}, words({0x090A0B0C, 0x0D0E0F10, 0x01020304, 0x05060708})},
        {"TgaRle24", tga_file(rle), {2, 2, 24, 0}, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x11, 0x22, 0x33, 0x11, 0x22, 0x33}},
        {"Png",
         png_rgba({{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80}, {0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xF0, 0xFF}}, 2),
         {2, 2, 32, 0},
         words({0x40102030, 0x80506070, 0xC090A0B0, 0xFFD0E0F0})},
        {"TgaFollowedByPngGivesThePng", tga_then_png, {1, 1, 32, 0}, words({0x40102030})},
    };
}

class ImageLoad : public ImageFileTest, public ::testing::WithParamInterface<Load> {};

TEST_P(ImageLoad, PixelsInAPlainBankAndTheRecord) {
    const Load &c = GetParam();
    const int32_t file = write("picture", c.file);
    const int32_t before = VM_UsedBankQuantity();
    const int32_t h = VM_Image_Load(file);
    ASSERT_GT(h, 0);
    EXPECT_EQ(VM_UsedBankQuantity(), before + 1) << "only the picture is kept";
    EXPECT_EQ(VM_BankType(h), 0);
    EXPECT_EQ(bank_bytes(h), c.pixels);
    EXPECT_EQ(record(), c.record);
    for (int32_t which : {-1, 4, INT_MAX, INT_MIN}) EXPECT_EQ(VM_Image_QueryLastLoad(which), 0) << which;
    VM_Free(h);
    EXPECT_EQ(VM_UsedBankQuantity(), before);
}
INSTANTIATE_TEST_SUITE_P(Files, ImageLoad, ::testing::ValuesIn(loads()),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Failures ----------------------------------------------------------------

enum class Name { kFile, kMissing, kNone, kPlainBank };

struct Failure {
    const char *name;
    Name kind;
    Bytes file;
};

void PrintTo(const Failure &c, std::ostream *os) { *os << c.name; }

Bytes cut(const Bytes &b, size_t drop) { return Bytes(b.begin(), b.end() - std::ptrdiff_t(drop)); }

std::vector<Failure> failures() {
    const Bytes png = png_rgba({Bytes(8, 0x55), Bytes(8, 0x66)}, 2);
    return {
        {"MissingFile", Name::kMissing, {}},
        {"NoName", Name::kNone, {}},
        {"NameInAPlainBank", Name::kPlainBank, bmp24_2x2()},
        {"EmptyFile", Name::kFile, {}},
        {"TruncatedBmp", Name::kFile, cut(bmp24_2x2(), 1)},
        {"TruncatedTga", Name::kFile, cut(tga32_2x2(), 4)},
        {"TruncatedPng", Name::kFile, cut(png, 30)},  // inside the stored image data
        {"TopDownRle4Bmp", Name::kFile, bmp_file(2, -2, 4, 2, std::vector<uint32_t>(16, 7), {2, 0x11, 0, 1})},
        {"NoKnownFormat", Name::kFile, Bytes(64, 0x37)},
    };
}

class ImageLoadFailure : public ImageFileTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(ImageLoadFailure, NothingLoadedNothingLeftAndTheRecordCleared) {
    const Failure &c = GetParam();
    const int32_t good = VM_Image_Load(write("good.bmp", bmp24_2x2()));
    ASSERT_GT(good, 0);
    VM_Free(good);
    ASSERT_EQ(record(), (std::vector<int32_t>{2, 2, 24, 0}));

    int32_t file = 0;
    if (c.kind == Name::kFile) file = write("picture", c.file);
    if (c.kind == Name::kMissing) file = name("absent.bmp");
    if (c.kind == Name::kPlainBank) {
        // The bytes of a good file's name, but not in a string bank.
        const std::string p = path("picture");
        write("picture", c.file);
        file = VM_Alloc(static_cast<int32_t>(p.size()) + 1);
        std::memcpy(VM_BankPtr(file), p.data(), p.size());
    }
    const int32_t before = VM_UsedBankQuantity();
    EXPECT_EQ(VM_Image_Load(file), 0);
    EXPECT_EQ(VM_UsedBankQuantity(), before) << "a failed load leaves no bank";
    EXPECT_EQ(record(), (std::vector<int32_t>{0, 0, 0, 0}));
}
INSTANTIATE_TEST_SUITE_P(Files, ImageLoadFailure, ::testing::ValuesIn(failures()),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- The memory manager and the file ----------------------------------------

TEST_F(ImageFileTest, NothingLoadsWhileTheMemoryManagerIsClosed) {
    const int32_t file = write("good.bmp", bmp24_2x2());
    ASSERT_GT(VM_Image_Load(file), 0);
    VM_FreeALLBanks();
    VM_CloseMemoryManager();
    // The name's handle died with the table; whatever number is passed, nothing is read.
    for (int32_t n : {file, 0, 1}) EXPECT_EQ(VM_Image_Load(n), 0) << n;
    EXPECT_EQ(record(), (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(VM_UsedBankQuantity(), 0);
}

// The name fills a table of one handle, so the table grows inside the load:
// the TGA's bank, the PNG's file copy and its pixels all need new handles.
TEST_F(ImageFileTest, LoadsWhileTheTableGrows) {
    VM_CloseMemoryManager();
    VM_OpenMemoryManager(2);
    TgaPlan tga;
    tga.type = 2;
    tga.depth = 24;
    tga.pixels = {1, 2, 3};
    Bytes file = tga_file(tga);
    const Bytes png = png_rgba({{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80}}, 2);
    file.insert(file.end(), png.begin(), png.end());
    const int32_t n = write("picture", file);
    ASSERT_EQ(VM_MMCacheSize(), 2);
    const int32_t h = VM_Image_Load(n);
    ASSERT_GT(h, 0);
    EXPECT_GT(VM_MMCacheSize(), 2);
    EXPECT_EQ(bank_bytes(h), words({0x40102030, 0x80506070}));
    EXPECT_EQ(VM_UsedBankQuantity(), 2) << "the name and the picture";
}

// Each load closes its file, refused or not: more loads than the C runtime
// has streams (512 on Windows) all still work.
TEST_F(ImageFileTest, EveryLoadClosesItsFile) {
    const int32_t good = write("good.bmp", bmp24_2x2());
    const int32_t bad = write("bad.bmp", cut(bmp24_2x2(), 1));
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(VM_Image_Load(bad), 0);
        const int32_t h = VM_Image_Load(good);
        ASSERT_GT(h, 0) << "load " << i;
        VM_Free(h);
    }
}

}  // namespace
