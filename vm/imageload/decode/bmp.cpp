// Windows bitmaps: bottom-up, uncompressed 1 to 32 bits, RLE8 and RLE4.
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

}  // namespace

bool load_bmp(Source &src, Memory &mem, Picture &pic) {
    Attempt attempt(src, mem);
    uint8_t head[54];
    if (!read_exact(src, head, sizeof head)) return false;
    ByteReader r(head, sizeof head);
    uint32_t magic, w, h, planes, bits, compression;
    r.le16(magic);
    if (magic != 0x4D42) return false;
    // File size, reserved words, pixel-data offset and the information
    // header's size are not used: the palette follows the 54 header bytes.
    r.skip(16);
    r.le32(w);
    r.le32(h);
    r.le16(planes);
    r.le16(bits);
    r.le32(compression);
    int32_t width = int32_t(w), height = int32_t(h);
    if (width <= 0 || height <= 0) return false;

    Layout layout = layout_for(bits);
    if (!layout.row) return false;
    if (!(compression == 0 || (compression == 1 && bits == 8) || (compression == 2 && bits == 4))) return false;

    Palette pal;
    int32_t palette_size = 0;
    if (bits <= 8) {
        uint8_t raw[256 * 4];
        palette_size = 1 << bits;
        if (!read_exact(src, raw, size_t(palette_size) * 4)) return false;
        std::memcpy(pal.entry, raw, size_t(palette_size) * 4);
        pal.count = uint32_t(palette_size);
    }

    uint32_t size = picture_bytes(w, h, layout.out_bytes);
    if (!size) return false;
    uint8_t *out = attempt.acquire(size);
    if (!out) return false;

    if (compression == 0) {
        // Rows are whole bytes (1 and 4 bits round up) padded to 4 bytes.
        size_t row_bytes = size_t((uint64_t(w) * bits + 31) / 32 * 4);
        Scratch row(row_bytes);
        if (!row.data) return false;
        size_t out_row = size_t(w) * layout.out_bytes;
        for (uint32_t y = 0; y < h; ++y) {
            if (!read_exact(src, row.data, row_bytes)) return false;
            layout.row(row.data, out + (h - 1 - y) * out_row, w, pal);
        }
    } else if (!decode_rle(src, out, w, h, pal, compression == 2)) {
        return false;
    }
    return attempt.keep(pic, width, height, layout.depth, palette_size);
}

}  // namespace quorb::imageload
