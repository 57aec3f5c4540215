// Writes the seed corpus of each fuzz target with the test suite's writers:
// make_seeds DIR makes DIR/{inflate,png,bmp,tga}/.
#include <cstdio>
#include <string>

#include "writers.h"

using namespace imgtest;

namespace {

// Set by main before the first save; every path is built from it.
std::string root;
int written = 0;

// The target's folder under root must exist, as fopen makes only the file. A file that can't be
// opened ends the whole run with code 1.
void save(const char *target, const std::string &name, const Bytes &b) {
    std::string path = root + "/" + target + "/" + name;
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
    ++written;
}

// Repeatable bytes with short runs in them, so the same n and seed give the same seed file. Each
// round draws a value and a run of 1 to 9 bytes, with every third byte shifted by its index: v =
// 10 and run = 4 give 10 10 10 13 10. The last run may overshoot n, hence the final resize.
Bytes sample(size_t n, uint32_t seed) {
    Bytes b;
    Noise r(seed);
    while (b.size() < n) {
        uint8_t v = r.next();
        size_t run = r.next() % 9;
        for (size_t k = 0; k <= run; ++k) b.push_back(k % 3 ? v : uint8_t(v + k));
    }
    b.resize(n);
    return b;
}

// One dynamic block that uses lengths, distances and every repeat symbol.
Bytes dynamic_stream() {
    // Code lengths for 258 literal and 2 distance symbols, as symbol and extra bits. 65 zeros lead
    // up to 'A', whose 3 is repeated three times by symbol 16 for B to D; then 138 + 10 + 39 zeros
    // reach symbol 256. The last four entries are 256, 257 and the two distances.
    std::vector<LengthOp> ops{{18, 65 - 11}, {3, 0}, {16, 0}, {18, 138 - 11}, {17, 7}, {18, 28}, {2, 0}, {2, 0}, {1, 0}, {1, 0}};
    // Must agree with ops, since the header is written from ops and the data from these lengths.
    // Four 3-bit and two 2-bit codes fill the code space exactly: 4/8 + 2/4 = 1.
    std::vector<uint8_t> lit(258, 0);
    for (int c = 'A'; c <= 'D'; ++c) lit[c] = 3;
    lit[256] = lit[257] = 2;
    BitWriter w;
    dynamic_header(w, true, 258, 2, ops);
    Codes lc(lit), dc({1, 1});
    for (int c = 'A'; c <= 'D'; ++c) lc.put(w, c);
    // Symbol 257 is length 3 and distance symbol 0 is distance 1, so D is repeated and the block
    // decodes to ABCDDDD.
    lc.put(w, 257);
    dc.put(w, 0);
    lc.put(w, 256);
    return zlib_wrap(w.take());
}

Bytes fixed_stream() {
    Codes lit(fixed_lit_lengths()), dist(std::vector<uint8_t>(30, 5));
    BitWriter w;
    // The final-block flag, then block type 1 (fixed codes) in two bits.
    w.bits(1, 1);
    w.bits(1, 2);
    for (char c : std::string("quorb pictures")) lit.put(w, uint8_t(c));
    // The copy is longer than its distance, so it reads bytes it has just written: "ictures" comes
    // twice more, then "icture", for 34 bytes in all.
    put_length(w, lit, 20);
    put_distance(w, dist, 7);
    lit.put(w, 256);
    return zlib_wrap(w.take());
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds DIR\n");
        return 2;
    }
    root = argv[1];

    // Inflate: byte 0 output size in KiB, byte 1 piece size.
    auto inflate_seed = [](const std::string &name, const Bytes &z, uint8_t piece) {
        // The target turns 4 into 4 * 1024 + 4 = 4100 bytes of output, enough for the 3000 of the
        // stored seed. A piece of 0 hands the stream over whole; 3 splits it into three-byte
        // pieces.
        Bytes b{4, piece};
        b.insert(b.end(), z.begin(), z.end());
        save("inflate", name, b);
    };
    inflate_seed("stored", zlib_stored(sample(3000, 1), 1000), 0);
    inflate_seed("fixed", fixed_stream(), 3);
    inflate_seed("dynamic", dynamic_stream(), 0);

    // PNG: each colour type and depth, mixed filters; then 16-bit samples
    // and Adam7 at each depth, on sizes that leave some passes empty.
    const uint8_t formats[][3] = {{0, 1, 0},  {0, 4, 0},  {0, 8, 0}, {2, 8, 0}, {3, 2, 0}, {3, 8, 0},
                                  {4, 8, 0},  {6, 8, 0},  {0, 16, 0}, {2, 16, 0}, {4, 16, 0}, {6, 16, 0},
                                  {0, 1, 1},  {0, 2, 1},  {3, 4, 1}, {3, 8, 1}, {2, 8, 1}, {6, 8, 1},
                                  {4, 16, 1}, {6, 16, 1}};
    for (auto &f : formats) {
        PngPlan s;
        s.interlace = f[2];
        // Depth 1 with colour type 0 gives 4 x 2, where Adam7 passes 2, 3 and 5 hold no pixels.
        s.width = f[2] ? 3 + f[1] % 5 : 5;
        s.height = f[2] ? 2 + f[0] : 4;
        s.colour = f[0];
        s.depth = f[1];
        uint32_t channels = f[0] == 2 ? 3 : f[0] == 4 ? 2 : f[0] == 6 ? 4 : 1;
        uint32_t bits = channels * f[1];
        // Filters look back by whole bytes, at least one: 4 bits per pixel give 1, four 16-bit
        // channels give 8.
        s.bpp = bits < 8 ? 1 : bits / 8;
        // Rows are rounded up to whole bytes: 5 pixels of 4 bits take 3.
        for (uint32_t y = 0; y < s.height; ++y) s.rows.push_back(sample((s.width * bits + 7) / 8, y + f[0] * 10u));
        if (f[0] == 3) {
            // Three bytes for each of the 2^depth entries, so no index can pass the palette. Only
            // the first two entries get an alpha of their own.
            s.plte = sample(3u << f[1], 5);
            s.trns = {0, 128};
            for (auto &row : s.rows)
                for (auto &v : row) v &= f[1] == 8 ? 0x7F : 0xFF;
        }
        s.filters = {0, 1, 2, 3, 4};
        s.idat_pieces = 2;
        // The "i" keeps an interlaced seed from overwriting the plain one of the same colour type
        // and depth, such as c3d8.
        save("png", "c" + std::to_string(f[0]) + "d" + std::to_string(f[1]) + (f[2] ? "i" : ""), make_png(s));
    }

    // BMP: each bit count, and both run-length forms.
    std::vector<uint32_t> pal16(16, 0x00FF8040), pal256(256, 0x11223344), pal2{0, 0xFFFFFF};
    for (uint16_t bits : {1, 4, 8, 16, 24, 32}) {
        auto &pal = bits == 1 ? pal2 : bits == 4 ? pal16 : pal256;
        std::vector<std::vector<uint32_t>> rows(3, std::vector<uint32_t>(5));
        for (size_t y = 0; y < 3; ++y)
            for (size_t x = 0; x < 5; ++x) rows[y][x] = uint32_t(x * 7 + y) % (bits <= 8 ? 1u << bits : 0xFFFFFFu);
        save("bmp", "b" + std::to_string(bits), bmp_file(5, 3, bits, 0, bits <= 8 ? pal : std::vector<uint32_t>{}, bmp_rows(rows, bits)));
        // and stored top row first
        save("bmp", "t" + std::to_string(bits), bmp_file(5, -3, bits, 0, bits <= 8 ? pal : std::vector<uint32_t>{}, bmp_rows(rows, bits)));
    }
    // A run of three, three literals with a pad byte to an even count, end of line, a move one
    // right and one up, a run of two, end of bitmap.
    save("bmp", "rle8", bmp_file(4, 3, 8, 1, pal256, {3, 1, 0, 3, 2, 3, 4, 0, 0, 0, 0, 2, 1, 1, 2, 5, 0, 1}));
    // A run alternates the two halves of its byte: 5, 0x12 gives 1 2 1 2 1. Three literals fill
    // two bytes, so they need no pad.
    save("bmp", "rle4", bmp_file(5, 2, 4, 2, pal16, {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 3, 0x67, 0, 1}));

    // BMP as common tools write them: large headers with a profile after
    // the pixels, short palettes, a gap before the pixels, bit fields.
    struct Common {
        const char *name;
        uint16_t bits;
        uint32_t compression, info_size, colours;
        size_t gap, profile;
        std::vector<uint32_t> masks;
    };
    const Common common[] = {
        {"v5_8_252", 8, 0, 124, 252, 0, 64, {}},  {"v4_4_12", 4, 0, 108, 12, 0, 0, {}},
        {"gap_8_2", 8, 0, 40, 2, 20, 0, {}},      {"v5_rle8_12", 8, 1, 124, 12, 0, 32, {}},
        {"rle4_12", 4, 2, 40, 12, 4, 0, {}},      {"v5_8888", 32, 3, 124, 0, 0, 16, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
        {"fields_565", 16, 3, 40, 0, 0, 0, {0xF800, 0x07E0, 0x001F}}, {"v3_555", 16, 3, 56, 0, 0, 0, {0x7C00, 0x03E0, 0x001F, 0x8000}},
    };
    for (const Common &c : common) {
        for (int32_t height : {3, -3}) {
            if (height < 0 && (c.compression == 1 || c.compression == 2)) continue;  // bottom-up only
            BmpPlan p;
            p.width = 7;
            p.height = height;
            p.bits = c.bits;
            p.compression = c.compression;
            p.info_size = c.info_size;
            p.colours = c.colours;
            p.gap = c.gap;
            p.masks = c.masks;
            p.palette = std::vector<uint32_t>(c.colours, 0x00405060);
            p.profile = sample(c.profile, 3);
            std::vector<std::vector<uint32_t>> rows(3, std::vector<uint32_t>(7));
            // Dividing x by 3 makes runs for the run-length forms. The modulus is one more than
            // the palette size, so gap_8_2 also holds index 2, just past its two entries.
            for (size_t y = 0; y < 3; ++y)
                for (size_t x = 0; x < 7; ++x) rows[y][x] = c.bits <= 8 ? uint32_t(x / 3 + y) % (c.colours + 1) : uint32_t(x * 0x1234567 + y);
            p.pixels = c.compression == 1 || c.compression == 2 ? bmp_rle(rows, c.compression == 2) : bmp_rows(rows, c.bits);
            save("bmp", std::string(height < 0 ? "top_" : "") + c.name, bmp_file(p));
        }
    }

    // TGA: each type.
    for (uint8_t type : {1, 2, 9, 10}) {
        TgaPlan s;
        s.type = type;
        s.width = 6;
        s.height = 3;
        bool indexed = type == 1 || type == 9;
        s.depth = indexed ? 8 : 24;
        if (indexed) {
            s.map_type = 1;
            s.map_length = 8;
            s.map_bits = 24;
            // Eight entries of 24 bits make 24 bytes.
            s.map = sample(24, 9);
        }
        Bytes px = sample(size_t(s.width) * s.height * (s.depth / 8), type);
        // Keeps each index inside the eight-entry map. It has to happen before packing, because
        // the packet headers must not be masked.
        if (indexed)
            for (auto &v : px) v &= 7;
        s.pixels = type >= 9 ? tga_packets(px, s.depth / 8) : px;
        save("tga", "t" + std::to_string(type), tga_file(s));
    }
    std::printf("%d seeds in %s\n", written, root.c_str());
    return 0;
}
