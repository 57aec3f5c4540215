// Small writers of the files the picture loaders read: DEFLATE bit
// streams, PNG chunks, BMP and TGA files. Header-only and free of the test
// framework, so that the fuzz seed maker builds from it too.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace imgtest {

using Bytes = std::vector<uint8_t>;

inline void put16le(Bytes &b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void put32le(Bytes &b, uint32_t v) {
    put16le(b, v & 0xFFFF);
    put16le(b, v >> 16);
}
inline void put32be(Bytes &b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}

// ---- DEFLATE ---------------------------------------------------------------

// Bits least significant first, as DEFLATE packs them.
class BitWriter {
public:
    void bits(uint32_t value, int count) {
        for (int i = 0; i < count; ++i) bit((value >> i) & 1);
    }
    // A Huffman code, most significant bit first.
    void code(uint32_t code, int length) {
        for (int i = length - 1; i >= 0; --i) bit((code >> i) & 1);
    }
    void align() {
        while (n_) bit(0);
    }
    void byte(uint8_t v) {
        align();
        out_.push_back(v);
    }
    Bytes take() {
        align();
        return std::move(out_);
    }

private:
    void bit(uint32_t b) {
        if (n_ == 0) out_.push_back(0);
        out_.back() |= uint8_t(b << n_);
        n_ = (n_ + 1) & 7;
    }
    Bytes out_;
    int n_ = 0;
};

// Canonical codes of a list of code lengths.
struct Codes {
    std::vector<uint32_t> code;
    std::vector<uint8_t> length;
    explicit Codes(const std::vector<uint8_t> &lengths) : code(lengths.size()), length(lengths) {
        uint32_t count[16] = {}, next[16] = {};
        for (uint8_t l : lengths) count[l]++;
        count[0] = 0;
        uint32_t c = 0;
        for (int l = 1; l < 16; ++l) next[l] = c = (c + count[l - 1]) << 1;
        for (size_t s = 0; s < lengths.size(); ++s)
            if (lengths[s]) code[s] = next[lengths[s]]++;
    }
    void put(BitWriter &w, uint32_t sym) const { w.code(code[sym], length[sym]); }
};

inline std::vector<uint8_t> fixed_lit_lengths() {
    std::vector<uint8_t> l(288, 8);
    for (int i = 144; i < 256; ++i) l[i] = 9;
    for (int i = 256; i < 280; ++i) l[i] = 7;
    return l;
}

// One instruction of a code-length description: a symbol 0..18 and the
// value of its extra bits (16: 2 bits, 17: 3, 18: 7).
struct LengthOp {
    uint32_t symbol, extra;
};

// The code-length code the writer uses: symbols 0..12 get 4 bits, 13..18
// get 5 bits (a complete code).
inline Codes code_length_code() {
    std::vector<uint8_t> l(19, 4);
    for (int i = 13; i < 19; ++i) l[i] = 5;
    return Codes(l);
}

// A dynamic block header: BFINAL, BTYPE 2, the counts, the code-length
// code and the given description.
inline void dynamic_header(BitWriter &w, bool final_block, uint32_t nlit, uint32_t ndist,
                           const std::vector<LengthOp> &ops) {
    static const uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    Codes cl = code_length_code();
    w.bits(final_block, 1);
    w.bits(2, 2);
    w.bits(nlit - 257, 5);
    w.bits(ndist - 1, 5);
    w.bits(19 - 4, 4);
    for (uint8_t s : order) w.bits(cl.length[s], 3);
    for (const LengthOp &op : ops) {
        cl.put(w, op.symbol);
        if (op.symbol == 16) w.bits(op.extra, 2);
        if (op.symbol == 17) w.bits(op.extra, 3);
        if (op.symbol == 18) w.bits(op.extra, 7);
    }
}
inline std::vector<LengthOp> plain_ops(const std::vector<uint8_t> &lit, const std::vector<uint8_t> &dist) {
    std::vector<LengthOp> ops;
    for (uint8_t l : lit) ops.push_back({l, 0});
    for (uint8_t l : dist) ops.push_back({l, 0});
    return ops;
}

// DEFLATE length and distance symbols with their extra bits.
inline void put_length(BitWriter &w, const Codes &lit, uint32_t len) {
    static const uint16_t base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const uint8_t extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    int s = 28;
    while (base[s] > len) --s;
    lit.put(w, 257 + s);
    w.bits(len - base[s], extra[s]);
}
inline void put_distance(BitWriter &w, const Codes &dist, uint32_t d) {
    static const uint16_t base[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,    65,    97,    129,
                                      193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static const uint8_t extra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                      6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    int s = 29;
    while (base[s] > d) --s;
    dist.put(w, s);
    w.bits(d - base[s], extra[s]);
}

inline Bytes zlib_wrap(const Bytes &deflate, uint32_t adler = 0) {
    Bytes z{0x78, 0x01};
    z.insert(z.end(), deflate.begin(), deflate.end());
    put32be(z, adler);
    return z;
}

inline uint32_t adler32(const Bytes &data) {
    uint32_t a = 1, b = 0;
    for (uint8_t v : data) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

// A zlib stream of stored blocks of at most `piece` bytes each.
inline Bytes zlib_stored(const Bytes &data, size_t piece = 65535) {
    BitWriter w;
    size_t pos = 0;
    do {
        size_t n = data.size() - pos < piece ? data.size() - pos : piece;
        bool last = pos + n == data.size();
        w.bits(last, 1);
        w.bits(0, 2);
        w.align();
        Bytes hdr;
        put16le(hdr, uint32_t(n));
        put16le(hdr, uint32_t(~n & 0xFFFF));
        for (uint8_t v : hdr) w.byte(v);
        for (size_t i = 0; i < n; ++i) w.byte(data[pos + i]);
        pos += n;
    } while (pos < data.size());
    return zlib_wrap(w.take(), adler32(data));
}

// ---- PNG -----------------------------------------------------------------

inline uint32_t crc32(const uint8_t *p, size_t n, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

inline void chunk(Bytes &png, const char *type, const Bytes &data) {
    put32be(png, uint32_t(data.size()));
    size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    put32be(png, crc32(png.data() + start, png.size() - start));
}

inline Bytes png_signature() { return {137, 80, 78, 71, 13, 10, 26, 10}; }

inline Bytes ihdr(uint32_t w, uint32_t h, uint8_t depth, uint8_t colour, uint8_t interlace = 0) {
    Bytes d;
    put32be(d, w);
    put32be(d, h);
    d.push_back(depth);
    d.push_back(colour);
    d.push_back(0);
    d.push_back(0);
    d.push_back(interlace);
    return d;
}

// Applies PNG filter `type` to one unfiltered row (bpp bytes per pixel,
// `above` the unfiltered row above or null) and returns filter byte + row.
inline Bytes filter_row(const Bytes &row, const Bytes *above, uint32_t bpp, uint8_t type) {
    Bytes out{type};
    auto at = [](const Bytes *r, size_t i) -> int { return r ? (*r)[i] : 0; };
    for (size_t i = 0; i < row.size(); ++i) {
        int a = i >= bpp ? row[i - bpp] : 0, b = at(above, i), c = i >= bpp ? at(above, i - bpp) : 0;
        int pred = 0;
        if (type == 1) pred = a;
        if (type == 2) pred = b;
        if (type == 3) pred = (a + b) / 2;
        if (type == 4) {
            int p = a + b - c, pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
            pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        }
        out.push_back(uint8_t(row[i] - pred));
    }
    return out;
}

inline uint32_t png_channels(uint32_t colour) { return colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1; }

// The seven Adam7 sub-images of a picture given as packed rows of
// `bits`-bit pixels, each as packed rows; empty passes have no rows.
inline std::vector<std::vector<Bytes>> adam7_passes(const std::vector<Bytes> &rows, uint32_t width, uint32_t bits) {
    static const uint32_t pass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                        {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::vector<std::vector<Bytes>> out(7);
    for (int p = 0; p < 7; ++p) {
        auto [x0, y0, dx, dy] = pass[p];
        if (x0 >= width) continue;
        for (uint32_t y = y0; y < rows.size(); y += dy) {
            Bytes row;
            uint32_t n = 0;  // bits in the row so far
            for (uint32_t x = x0; x < width; x += dx, n += bits) {
                if (n % 8 == 0 && bits < 8) row.push_back(0);
                if (bits >= 8) {
                    row.insert(row.end(), rows[y].begin() + x * (bits / 8), rows[y].begin() + (x + 1) * (bits / 8));
                } else {
                    uint32_t v = (rows[y][x * bits / 8] >> (8 - bits - x * bits % 8)) & ((1u << bits) - 1);
                    row.back() |= uint8_t(v << (8 - bits - n % 8));
                }
            }
            out[p].push_back(row);
        }
    }
    return out;
}

// A whole PNG from unfiltered rows; the image data in `idat_pieces` chunks.
struct PngPlan {
    uint32_t width = 1, height = 1;
    uint8_t depth = 8, colour = 6;
    std::vector<Bytes> rows;  // unfiltered, packed as stored (16-bit samples high byte first)
    uint32_t bpp = 4;         // filter distance
    std::vector<uint8_t> filters{0};  // used in turn, row by row
    Bytes plte, trns;
    int idat_pieces = 1;
    size_t stored_piece = 65535;
    bool interlace = false;   // Adam7: the rows are split into passes here
};
inline Bytes make_png(const PngPlan &s) {
    std::vector<std::vector<Bytes>> images;
    if (s.interlace) images = adam7_passes(s.rows, s.width, png_channels(s.colour) * s.depth);
    else images.push_back(s.rows);
    Bytes raw;
    size_t n = 0;  // filters are taken in turn across the passes
    for (const auto &rows : images)
        for (size_t y = 0; y < rows.size(); ++y, ++n) {
            Bytes f = filter_row(rows[y], y ? &rows[y - 1] : nullptr, s.bpp, s.filters[n % s.filters.size()]);
            raw.insert(raw.end(), f.begin(), f.end());
        }
    Bytes z = zlib_stored(raw, s.stored_piece);
    Bytes png = png_signature();
    chunk(png, "IHDR", ihdr(s.width, s.height, s.depth, s.colour, s.interlace));
    if (!s.plte.empty()) chunk(png, "PLTE", s.plte);
    if (!s.trns.empty()) chunk(png, "tRNS", s.trns);
    size_t per = (z.size() + s.idat_pieces - 1) / s.idat_pieces;
    for (size_t pos = 0; pos < z.size(); pos += per)
        chunk(png, "IDAT", Bytes(z.begin() + pos, z.begin() + (pos + per < z.size() ? pos + per : z.size())));
    chunk(png, "IEND", {});
    return png;
}

// ---- BMP -----------------------------------------------------------------

// A bottom-up BMP: 54 header bytes, the palette, then `pixel_data` as given.
inline Bytes bmp_file(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                      const std::vector<uint32_t> &palette, const Bytes &pixel_data) {
    Bytes b{'B', 'M'};
    uint32_t offset = 54 + uint32_t(palette.size()) * 4;
    put32le(b, offset + uint32_t(pixel_data.size()));
    put32le(b, 0);
    put32le(b, offset);
    put32le(b, 40);
    put32le(b, uint32_t(width));
    put32le(b, uint32_t(height));
    put16le(b, 1);
    put16le(b, bits);
    put32le(b, compression);
    put32le(b, uint32_t(pixel_data.size()));
    put32le(b, 2835);
    put32le(b, 2835);
    put32le(b, uint32_t(palette.size()));
    put32le(b, 0);
    for (uint32_t e : palette) put32le(b, e);
    b.insert(b.end(), pixel_data.begin(), pixel_data.end());
    return b;
}

// A BMP laid out as common tools write it: an information header of any
// size (the 108- and 124-byte ones with their colour-space fields), masks,
// a palette of any length, a gap before the pixels and a colour profile
// after them.
struct BmpPlan {
    int32_t width = 1, height = 1;
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint32_t info_size = 40;
    std::vector<uint32_t> palette;  // the entries written
    uint32_t colours = 0;           // the colour-count field
    std::vector<uint32_t> masks;    // red, green, blue (alpha): after a 40-byte header, else inside it
    size_t gap = 0;                 // bytes of 0xCC between palette and pixels
    Bytes pixels;
    Bytes profile;                  // after the pixels (124-byte header only)
    int64_t offset = -1;            // the pixel-data offset field; -1: where the pixels are
};
inline Bytes bmp_file(const BmpPlan &s) {
    Bytes info;
    put32le(info, s.info_size);
    put32le(info, uint32_t(s.width));
    put32le(info, uint32_t(s.height));
    put16le(info, 1);
    put16le(info, s.bits);
    put32le(info, s.compression);
    put32le(info, uint32_t(s.pixels.size()));
    put32le(info, 3780);
    put32le(info, 3780);
    put32le(info, s.colours);
    put32le(info, 0);
    Bytes after;  // masks after a 40-byte header
    for (size_t i = 0; i < s.masks.size(); ++i)
        if (s.info_size > 40 && 40 + 4 * i < s.info_size) put32le(info, s.masks[i]);
        else if (s.info_size == 40) put32le(after, s.masks[i]);
    while (s.info_size >= 56 && info.size() < 56) put32le(info, 0);
    const uint32_t pixels_at = 14 + s.info_size + uint32_t(after.size() + 4 * s.palette.size() + s.gap);
    const uint32_t profile_at = pixels_at + uint32_t(s.pixels.size());
    if (s.info_size >= 108) {
        put32le(info, s.profile.empty() ? 0x73524742u : 0x4D424544u);  // "sRGB", or an embedded profile
        while (info.size() < 108) put32le(info, 0);                     // end points, gamma
    }
    if (s.info_size >= 124) {
        put32le(info, 4);  // rendering intent
        put32le(info, s.profile.empty() ? 0 : profile_at - 14);
        put32le(info, uint32_t(s.profile.size()));
        put32le(info, 0);
    }
    while (info.size() < s.info_size) info.push_back(0);
    Bytes b{'B', 'M'};
    put32le(b, profile_at + uint32_t(s.profile.size()));
    put32le(b, 0);
    put32le(b, s.offset < 0 ? pixels_at : uint32_t(s.offset));
    b.insert(b.end(), info.begin(), info.end());
    b.insert(b.end(), after.begin(), after.end());
    for (uint32_t e : s.palette) put32le(b, e);
    b.insert(b.end(), s.gap, 0xCC);
    b.insert(b.end(), s.pixels.begin(), s.pixels.end());
    b.insert(b.end(), s.profile.begin(), s.profile.end());
    return b;
}

// Run-length data of rows of indexes given top row first, written bottom
// row first as encoders do: runs, literals of 3 or more (padded to whole
// 16-bit words), an end of row after each row and an end of bitmap.
inline Bytes bmp_rle(const std::vector<std::vector<uint32_t>> &top_first, bool four) {
    Bytes out;
    auto value = [four](uint32_t v) { return uint8_t(four ? v << 4 | v : v); };
    for (size_t r = top_first.size(); r-- > 0;) {
        const auto &row = top_first[r];
        size_t x = 0;
        while (x < row.size()) {
            size_t run = 1;
            while (x + run < row.size() && run < 255 && row[x + run] == row[x]) ++run;
            size_t n = 0;  // literal length: up to the next run of three
            while (x + n < row.size() && n < 255 &&
                   !(x + n + 2 < row.size() && row[x + n] == row[x + n + 1] && row[x + n] == row[x + n + 2]))
                ++n;
            if (run >= 3 || n < 3) {
                if (run < 3) run = 1;
                out.push_back(uint8_t(run));
                out.push_back(value(row[x]));
                x += run;
                continue;
            }
            out.push_back(0);
            out.push_back(uint8_t(n));
            size_t bytes = 0;
            for (size_t k = 0; k < n; k += four ? 2 : 1, ++bytes)
                out.push_back(four ? uint8_t(row[x + k] << 4 | (k + 1 < n ? row[x + k + 1] : 0)) : uint8_t(row[x + k]));
            if (bytes & 1) out.push_back(0);
            x += n;
        }
        out.push_back(0);
        out.push_back(0);
    }
    out.push_back(0);
    out.push_back(1);
    return out;
}

// Rows of `bits`-bit samples (indexes or packed little-endian values),
// given top row first, stored bottom row first with each row padded to 4
// bytes.
inline Bytes bmp_rows(const std::vector<std::vector<uint32_t>> &top_first, uint32_t bits) {
    Bytes out;
    for (size_t r = top_first.size(); r-- > 0;) {
        Bytes row;
        uint32_t acc = 0, n = 0;
        for (uint32_t v : top_first[r]) {
            if (bits < 8) {
                acc = acc << bits | v;
                n += bits;
                if (n == 8) {
                    row.push_back(uint8_t(acc));
                    acc = n = 0;
                }
            } else {
                for (uint32_t k = 0; k < bits / 8; ++k) row.push_back(uint8_t(v >> (8 * k)));
            }
        }
        if (n) row.push_back(uint8_t(acc << (8 - n)));
        while (row.size() % 4) row.push_back(0);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// ---- TGA -----------------------------------------------------------------

struct TgaPlan {
    uint8_t id_length = 0, map_type = 0, type = 2;
    uint16_t map_first = 0, map_length = 0;
    uint8_t map_bits = 0;
    uint16_t width = 1, height = 1;
    uint8_t depth = 32, descriptor = 0;
    Bytes id, map, pixels;  // pixels as stored (plain or packets)
};
inline Bytes tga_file(const TgaPlan &s) {
    Bytes b{s.id_length, s.map_type, s.type};
    put16le(b, s.map_first);
    put16le(b, s.map_length);
    b.push_back(s.map_bits);
    put16le(b, 0);
    put16le(b, 0);
    put16le(b, s.width);
    put16le(b, s.height);
    b.push_back(s.depth);
    b.push_back(s.descriptor);
    b.insert(b.end(), s.id.begin(), s.id.end());
    b.insert(b.end(), s.map.begin(), s.map.end());
    b.insert(b.end(), s.pixels.begin(), s.pixels.end());
    return b;
}

// Run-length packets of `bytes`-byte pixels: runs of equal pixels become
// repeat packets, the rest literal packets, at most 128 pixels each.
inline Bytes tga_packets(const Bytes &pixels, uint32_t bytes) {
    Bytes out;
    size_t n = pixels.size() / bytes, i = 0;
    auto same = [&](size_t a, size_t b) { return std::memcmp(&pixels[a * bytes], &pixels[b * bytes], bytes) == 0; };
    while (i < n) {
        size_t run = 1;
        while (i + run < n && run < 128 && same(i, i + run)) ++run;
        if (run >= 2) {
            out.push_back(uint8_t(0x80 | (run - 1)));
            out.insert(out.end(), &pixels[i * bytes], &pixels[i * bytes] + bytes);
            i += run;
            continue;
        }
        size_t lit = 1;
        while (i + lit < n && lit < 128 && !(i + lit + 1 < n && same(i + lit, i + lit + 1))) ++lit;
        out.push_back(uint8_t(lit - 1));
        out.insert(out.end(), &pixels[i * bytes], &pixels[(i + lit) * bytes]);
        i += lit;
    }
    return out;
}

// A repeatable pseudo-random byte generator for picture contents.
struct Noise {
    uint32_t s;
    explicit Noise(uint32_t seed) : s(seed * 2654435761u + 1) {}
    uint8_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return uint8_t(s >> 8);
    }
};

}  // namespace imgtest
