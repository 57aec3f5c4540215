// Truevision TGA: colour-mapped and true-colour, plain and run-length.
#include <cstring>

#include "pixel_format.h"
#include "imageload/decode/attempt.h"
#include "imageload/decode/pixels.h"

namespace quorb::imageload {
namespace {

// Colour-map entries to 0x??RRGGBB words: 24-bit entries stored blue,
// green, red; 32-bit ones as words; 15- and 16-bit ones as 5-5-5 colours.
bool read_colour_map(Source &src, uint32_t first, uint32_t length, uint32_t entry_bits, Palette &pal) {
    // Rounds 15-bit entries up to two bytes, since 15 / 8 would give 1. Depths outside the
    // supported four are turned away on the next line, before this value is used.
    uint32_t entry_bytes = entry_bits == 15 ? 2 : entry_bits / 8;
    if (!(entry_bits == 15 || entry_bits == 16 || entry_bits == 24 || entry_bits == 32)) return false;
    pal.first = first;
    pal.count = 0;
    for (uint32_t i = 0; i < length; ++i) {
        // Cleared for each entry, so bytes a short entry does not fill count as 0. A 24-bit entry
        // stored as 10 20 30 (hex) becomes 0x00302010.
        uint8_t e[4] = {};
        if (!read_exact(src, e, entry_bytes)) return false;
        uint32_t w = e[0] | uint32_t(e[1]) << 8 | uint32_t(e[2]) << 16 | uint32_t(e[3]) << 24;
        // The mask drops the top bit of a 16-bit entry, which is no part of the 5-5-5 colour.
        if (entry_bytes == 2) w = olvane::buffer_to_rgb(w & 0x7FFF, olvane::PIXFMT_555);
        // 8-bit indexes reach no entry at 256 or beyond
        if (first + i < 256) {
            pal.entry[first + i] = w;
            // Entries past 255 are still read, which leaves the source at the pixel data. With
            // first = 250 and length = 10, ten entries are read, six are stored (250 to 255) and
            // count ends at 6.
            pal.count = i + 1;
        }
    }
    return true;
}

}  // namespace

bool load_tga(Source &src, Memory &mem, Picture &pic) {
    Attempt attempt(src, mem);
    uint8_t head[18];
    if (!read_exact(src, head, sizeof head)) return false;
    ByteReader r(head, sizeof head);
    uint32_t id_length, map_type, type, map_first, map_length, map_bits, x0, y0, w, h, bits, descriptor;
    r.u8(id_length);
    r.u8(map_type);
    r.u8(type);
    r.le16(map_first);
    r.le16(map_length);
    r.u8(map_bits);
    r.le16(x0);
    r.le16(y0);
    r.le16(w);
    r.le16(h);
    r.u8(bits);
    r.u8(descriptor);
    // Nothing below steps over an image ID, so a file that has one is refused: the colour map or
    // the pixels must follow the 18 header bytes directly.
    if (id_length != 0 || w < 1 || h < 1) return false;

    // Types 1 and 9 are colour-mapped, 2 and 10 true-colour; 9 and 10 are the run-length forms.
    bool indexed = type == 1 || type == 9;
    bool runs = type == 9 || type == 10;
    if (!indexed && type != 2 && type != 10) return false;
    Palette pal;
    if (indexed) {
        if (bits != 8 || map_type != 1 || map_length == 0) return false;
        if (!read_colour_map(src, map_first, map_length, map_bits, pal)) return false;
    } else {
        if (bits != 16 && bits != 24 && bits != 32) return false;
        // A true-colour file may still carry a colour map: step over it.
        if (map_type == 1) {
            // Entry sizes round up to whole bytes, so a 15-bit entry takes 2. Both factors come
            // from small header fields, so the product stays far below 32 bits.
            uint32_t skip = map_length * ((map_bits + 7) / 8);
            uint8_t sink[256];
            while (skip) {
                uint32_t n = skip < sizeof sink ? skip : uint32_t(sizeof sink);
                if (!read_exact(src, sink, n)) return false;
                skip -= n;
            }
        }
    }

    Layout layout = layout_for(bits);
    uint32_t size = picture_bytes(w, h, layout.out_bytes);
    if (!size) return false;
    uint8_t *out = attempt.acquire(size);
    if (!out) return false;
    uint32_t in_bytes = bits / 8, out_bytes = layout.out_bytes;
    size_t out_row = size_t(w) * out_bytes;

    // Rows come bottom row first whatever the descriptor says.
    if (!runs) {
        Scratch row(size_t(w) * in_bytes);
        if (!row.data) return false;
        for (uint32_t y = 0; y < h; ++y) {
            if (!read_exact(src, row.data, size_t(w) * in_bytes)) return false;
            // The first stored row goes to the last output row: with h = 4, y = 0 writes row 3 and
            // y = 3 writes row 0.
            if (!layout.row(row.data, out + (h - 1 - y) * out_row, w, pal)) return false;
        }
    } else {
        // Packets run on across row ends; one that passes the last pixel
        // fails. Each packet is converted at once, then laid into the rows.
        uint64_t total = uint64_t(w) * h;
        // The write position, in stored order. It outlives a packet, and x is below w whenever a
        // packet starts.
        uint32_t x = 0, y = 0;
        // Room for the longest packet: 128 pixels of up to 4 stored bytes.
        uint8_t data[128 * 4], converted[128 * 4];
        for (uint64_t done = 0; done < total;) {
            uint8_t header;
            if (!read_exact(src, &header, 1)) return false;
            // The low seven bits hold the count less one, the top bit marks a repeat: 0x83 is one
            // stored pixel used four times, 0x03 is four stored pixels.
            uint32_t count = (header & 0x7Fu) + 1;
            if (count > total - done) return false;
            bool repeat = header & 0x80;
            uint32_t stored = repeat ? 1 : count;
            if (!read_exact(src, data, size_t(stored) * in_bytes)) return false;
            if (!layout.row(data, converted, stored, pal)) return false;
            // The one stored pixel was converted once; its result is copied over the rest of the
            // run.
            for (uint32_t k = 1; repeat && k < count; ++k)
                std::memcpy(converted + k * out_bytes, converted, out_bytes);
            for (uint32_t k = 0; k < count;) {
                // Takes the smaller of what is left of the packet and of the row. With w = 10, x =
                // 7 and count = 6 it copies 3 pixels, wraps to the next row and copies the other
                // 3. Since x < w, n is at least 1 and the loop advances.
                uint32_t n = count - k < w - x ? count - k : w - x;
                std::memcpy(out + (h - 1 - y) * out_row + size_t(x) * out_bytes, converted + k * out_bytes,
                            size_t(n) * out_bytes);
                k += n;
                x += n;
                if (x == w) {
                    x = 0;
                    ++y;
                }
            }
            done += count;
        }
    }
    (void)x0;
    (void)y0;
    (void)descriptor;
    return attempt.keep(pic, int32_t(w), int32_t(h), layout.depth, 0);
}

}  // namespace quorb::imageload
