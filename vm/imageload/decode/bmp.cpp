// Windows bitmaps: uncompressed 1 to 32 bits and the bit-field form of the
// 5-5-5, 5-6-5 and 8-8-8 layouts, stored bottom-up or top-down; RLE8 and
// RLE4, bottom-up only (the format has no top-down run-length data).
#include <cstdint>
#include <cstring>

#include "imageload/decode/attempt.h"
#include "imageload/decode/pixels.h"

namespace quorb::imageload {
namespace {

// Run-length data into 32-bit pixels from the bottom row up. Pixels that
// fall outside the bitmap are not written. The data may end between two
// packets; a packet cut short fails.
bool decode_rle(Source &src, uint8_t *out, uint32_t width, uint32_t height, const Palette &pal, bool four) {
    uint32_t x = 0, y = 0;
    auto put = [&](uint32_t count, auto index_of) {
        if (y < height) {
            uint32_t *row = reinterpret_cast<uint32_t *>(out) + size_t(height - 1 - y) * width;
            for (uint32_t k = 0; k < count && x + k < width; ++k) row[x + k] = pal.entry[index_of(k)];
        }
        // x only grows within a row; beyond the width nothing more is written
        x = x + count < width ? x + count : width;
    };
    for (;;) {
        uint8_t pair[2];
        int32_t got = src.read(pair, 2);
        if (got == 0) return true;
        if (got != 2) return false;
        if (pair[0] > 0) {
            uint8_t v = pair[1];
            if (four) put(pair[0], [v](uint32_t k) { return k & 1 ? v & 15 : v >> 4; });
            else put(pair[0], [v](uint32_t) { return v; });
            continue;
        }
        switch (pair[1]) {
            case 0:
                x = 0;
                if (y < height) ++y;
                break;
            case 1: return true;
            case 2: {
                uint8_t d[2];
                if (!read_exact(src, d, 2)) return false;
                x = x + d[0] < width ? x + d[0] : width;
                y = y + d[1] < height ? y + d[1] : height;
                break;
            }
            default: {
                uint32_t n = pair[1];
                uint32_t bytes = four ? (n + 1) / 2 : n;
                bytes += bytes & 1;
                uint8_t lit[256];
                if (!read_exact(src, lit, bytes)) return false;
                if (four) put(n, [&lit](uint32_t k) { return k & 1 ? lit[k / 2] & 15 : lit[k / 2] >> 4; });
                else put(n, [&lit](uint32_t k) { return lit[k]; });
            }
        }
    }
}

constexpr uint32_t kFileHeader = 14;
enum Compression : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

// Information headers read by their size: the 40-byte one and the larger
// ones that begin with the same 40 bytes (52 and 56 add the colour masks;
// 108 and 124 also colour-space and profile fields, which are not pixels).
// OS/2 headers (12, 16 or 64 bytes) and unknown sizes are refused.
bool known_info_header(uint32_t size) { return size == 40 || size == 52 || size == 56 || size == 108 || size == 124; }

// Bit-field pixels in the layouts read: the masks of the plain 16- and
// 32-bit forms (read as those are, the alpha bits kept) and 5-6-5, whose
// fields are widened to 8 bits each.
Layout masked_layout(uint32_t bits, const uint32_t (&m)[4]) {
    auto masks = [&m](uint32_t r, uint32_t g, uint32_t b) { return m[0] == r && m[1] == g && m[2] == b; };
    if (bits == 16 && masks(0x7C00, 0x03E0, 0x001F) && (m[3] == 0 || m[3] == 0x8000)) return layout_for(16);
    if (bits == 16 && masks(0xF800, 0x07E0, 0x001F) && m[3] == 0)
        return {pixels::fields16<0xF800, 0x07E0, 0x001F>, 16, 3, 24};
    if (bits == 32 && masks(0xFF0000, 0xFF00, 0xFF) && (m[3] == 0 || m[3] == 0xFF000000u)) return layout_for(32);
    return {nullptr, 0, 0, 0};
}

// True when the file has a byte at pos (from the source's origin).
bool byte_at(Source &src, uint64_t pos) {
    if (pos > 0x7FFFFFFF) return false;
    src.seek(int32_t(pos));
    uint8_t b;
    return src.read(&b, 1) == 1;
}

}  // namespace

bool load_bmp(Source &src, Memory &mem, Picture &pic) {
    Attempt attempt(src, mem);
    uint8_t head[kFileHeader + 124];
    if (!read_exact(src, head, kFileHeader + 40)) return false;
    ByteReader r(head, kFileHeader + 40);
    uint32_t magic, offset, info_size, w, h, planes, bits, compression, image_size, colours;
    r.le16(magic);
    if (magic != 0x4D42) return false;
    r.skip(8);  // file size and reserved words
    r.le32(offset);
    r.le32(info_size);
    r.le32(w);
    r.le32(h);
    r.le16(planes);
    r.le16(bits);
    r.le32(compression);
    r.le32(image_size);
    r.skip(8);  // resolution
    r.le32(colours);
    if (!known_info_header(info_size)) return false;
    if (!read_exact(src, head + kFileHeader + 40, info_size - 40)) return false;
    // A negative height stores the rows top first; the picture is as tall
    // as its magnitude.
    int32_t width = int32_t(w), height = int32_t(h);
    const bool top_down = height < 0;
    if (top_down) {
        if (height == INT32_MIN || !(compression == kRgb || compression == kBitFields)) return false;
        height = -height;
        h = uint32_t(height);
    }
    if (width <= 0 || height <= 0) return false;

    // The masks follow a 40-byte header; the larger headers hold them.
    uint32_t palette_at = kFileHeader + info_size;
    uint32_t masks[4] = {};
    if (compression == kBitFields) {
        uint8_t raw[16] = {};
        if (info_size == 40) {
            if (!read_exact(src, raw, 12)) return false;
            palette_at += 12;
        } else {
            std::memcpy(raw, head + kFileHeader + 40, info_size >= 56 ? 16 : 12);
        }
        ByteReader m(raw, sizeof raw);
        for (uint32_t &v : masks) m.le32(v);
    }

    Layout layout = compression == kBitFields ? masked_layout(bits, masks) : layout_for(bits);
    if (!layout.row) return false;
    if (!(compression == kRgb || compression == kBitFields || (compression == kRle8 && bits == 8) ||
          (compression == kRle4 && bits == 4)))
        return false;

    // The palette holds the header's colour count when that is below
    // 2^bits, else 2^bits entries. Entries the file leaves out are black
    // (for 1 bit: black and white, as without a palette).
    Palette pal;
    uint32_t entries = 0;
    if (bits <= 8) {
        const uint32_t full = 1u << bits;
        entries = colours != 0 && colours < full ? colours : full;
        if (bits == 1) pal.entry[1] = 0xFFFFFF;
        uint8_t raw[256 * 4];
        if (!read_exact(src, raw, size_t(entries) * 4)) return false;
        std::memcpy(pal.entry, raw, size_t(entries) * 4);
        pal.count = full;
    }

    // Pixels start at the file header's offset when it lies between the
    // palette's end and the end of the file; any other offset is not
    // trusted and the pixels follow the palette directly.
    const uint64_t palette_end = uint64_t(palette_at) + 4 * entries;
    if (offset > palette_end) {
        const bool there = byte_at(src, uint64_t(attempt.start()) + offset);
        src.seek(int32_t(attempt.start() + (there ? offset : palette_end)));
    }

    uint32_t size = picture_bytes(w, h, layout.out_bytes);
    if (!size) return false;
    uint8_t *out = attempt.acquire(size);
    if (!out) return false;

    if (compression == kRle8 || compression == kRle4) {
        if (!decode_rle(src, out, w, h, pal, compression == kRle4)) return false;
    } else {
        // Rows are whole bytes (1 and 4 bits round up) padded to 4 bytes.
        size_t row_bytes = size_t((uint64_t(w) * bits + 31) / 32 * 4);
        Scratch row(row_bytes);
        if (!row.data) return false;
        size_t out_row = size_t(w) * layout.out_bytes;
        for (uint32_t y = 0; y < h; ++y) {
            if (!read_exact(src, row.data, row_bytes)) return false;
            layout.row(row.data, out + (top_down ? y : h - 1 - y) * out_row, w, pal);
        }
    }
    (void)planes;
    (void)image_size;
    return attempt.keep(pic, width, height, layout.depth, int32_t(entries));
}

}  // namespace quorb::imageload
