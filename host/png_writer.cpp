// The host's own PNG writer, the same on every build: filter "up" on each
// row, then DEFLATE with the fixed codes and greedy matches found through a
// hash of the next three bytes. Pictures of the screen are mostly flat
// colour, where this compresses well.
#include "png_writer.h"

#include "crc32.h"

#include <cstdio>
#include <vector>

namespace quorb::host {
namespace {

using Bytes = std::vector<uint8_t>;

// Most significant byte first, the order PNG lengths and CRCs and the zlib checksum use:
// 0x01020304 goes out as 01 02 03 04.
void put32be(Bytes &out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

uint32_t adler32(const Bytes &data) {
    uint32_t a = 1, b = 0;
    // The outer loop has no step of its own: the inner one moves i on. Empty data skips both and
    // gives 1.
    for (size_t i = 0; i < data.size();) {
        // 5552 bytes keep b below 2^32 before the reduction.
        size_t end = i + 5552 < data.size() ? i + 5552 : data.size();
        for (; i < end; ++i) {
            a += data[i];
            b += a;
        }
        a %= 65521;
        b %= 65521;
    }
    return (b << 16) | a;
}

// Bits go out least significant first; Huffman codes are written reversed.
class BitWriter {
public:
    explicit BitWriter(Bytes &out) : out_(out) {}
    // Puts value above the bits still waiting in acc_, then moves out the whole bytes. At most 7
    // bits stay between calls, so the accumulator has ample room. value must have no bits set at
    // or above count: nothing masks them, and they would spoil the next field.
    void bits(uint32_t value, int count) {
        acc_ |= static_cast<uint64_t>(value) << fill_;
        fill_ += count;
        while (fill_ >= 8) {
            out_.push_back(static_cast<uint8_t>(acc_));
            acc_ >>= 8;
            fill_ -= 8;
        }
    }
    void code(uint32_t code, int length) {
        uint32_t r = 0;
        // Bit i lands at length - 1 - i: the 5-bit code 01101 is handed to bits() as 10110.
        for (int i = 0; i < length; ++i) r |= ((code >> i) & 1u) << (length - 1 - i);
        bits(r, length);
    }
    // Pads the last byte with zero bits. Bytes may be appended directly to the same vector only
    // after this, or the pending bits would land behind them.
    void flush() {
        if (fill_ > 0) bits(0, 8 - fill_);
    }

private:
    Bytes &out_;
    uint64_t acc_ = 0;
    int fill_ = 0;
};

// The fixed literal/length code of DEFLATE.
void literal_or_length(BitWriter &w, int symbol) {
    // Literal 65 is 0x30 + 65 = 0x71 in 8 bits, the end mark 256 is 0 in 7 bits, and symbol 280 is
    // 0xC0 in 8 bits.
    if (symbol < 144) w.code(0x30 + symbol, 8);
    else if (symbol < 256) w.code(0x190 + symbol - 144, 9);
    else if (symbol < 280) w.code(symbol - 256, 7);
    else w.code(0xC0 + symbol - 280, 8);
}

// The shortest length each symbol from 257 on stands for. The values must rise, as match()
// searches them from the top down.
constexpr int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                               193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Takes a length of 3 to 258 and a distance of 1 to 32768; smaller values would walk the index
// below 0. Length 20 at distance 100 finds base 19 at l = 12, so symbol 269 and a 1 in 2 extra
// bits, then base 97 at d = 13, so code 13 and a 3 in 5 extra bits.
void match(BitWriter &w, int length, int distance) {
    int l = 28;
    while (kLengthBase[l] > length) --l;
    literal_or_length(w, 257 + l);
    w.bits(static_cast<uint32_t>(length - kLengthBase[l]), kLengthExtra[l]);
    int d = 29;
    while (kDistBase[d] > distance) --d;
    w.code(static_cast<uint32_t>(d), 5);
    w.bits(static_cast<uint32_t>(distance - kDistBase[d]), kDistExtra[d]);
}

// A zlib stream of data: one final block with the fixed codes.
Bytes zlib_compress(const Bytes &data) {
    // The zlib header announces DEFLATE with a 32 KiB window, which kWindow must not exceed.
    Bytes out{0x78, 0x01};
    BitWriter w(out);
    w.bits(1, 1);  // final block
    w.bits(1, 2);  // fixed codes
    constexpr int kHashBits = 15, kWindow = 32768, kMaxMatch = 258;
    // The latest position seen for each hash, or -1. There are no chains, so one candidate is
    // tried at each place.
    std::vector<int32_t> head(1u << kHashBits, -1);
    const size_t n = data.size();
    auto hash = [&](size_t i) {
        uint32_t v = data[i] | (data[i + 1] << 8) | (data[i + 2] << 16);
        // The product wraps at 32 bits and its top 15 index head. Different bytes can share a
        // hash, hence the comparison byte by byte below.
        return (v * 2654435761u) >> (32 - kHashBits);
    };
    size_t i = 0;
    while (i < n) {
        int best = 0;
        size_t from = 0;
        if (i + 3 <= n) {
            uint32_t h = hash(i);
            int32_t candidate = head[h];
            head[h] = static_cast<int32_t>(i);
            if (candidate >= 0 && i - static_cast<size_t>(candidate) <= kWindow) {
                size_t limit = n - i < kMaxMatch ? n - i : kMaxMatch;
                // The candidate's run may reach past i into the bytes being matched: a hundred
                // equal bytes become one literal and a match of length 99 at distance 1.
                size_t len = 0;
                while (len < limit && data[static_cast<size_t>(candidate) + len] == data[i + len]) ++len;
                if (len >= 3) {
                    best = static_cast<int>(len);
                    from = static_cast<size_t>(candidate);
                }
            }
        }
        if (best) {
            match(w, best, static_cast<int>(i - from));
            // Later matches may start inside this one.
            for (size_t k = i + 1; k < i + static_cast<size_t>(best) && k + 3 <= n; ++k)
                head[hash(k)] = static_cast<int32_t>(k);
            i += static_cast<size_t>(best);
        } else {
            literal_or_length(w, data[i]);
            ++i;
        }
    }
    literal_or_length(w, 256);
    w.flush();
    // The checksum is of the uncompressed data and starts on a byte boundary, so it comes after
    // the flush.
    put32be(out, adler32(data));
    return out;
}

void chunk(Bytes &png, const char *type, const Bytes &data) {
    put32be(png, static_cast<uint32_t>(data.size()));
    // The CRC covers the type and the data but not the length, so its range starts here.
    size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    put32be(png, crc32(png.data() + start, png.size() - start));
}

}  // namespace

bool write_png(const std::string &path, const Picture &picture, std::string &error) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3) {
        error = "empty picture";
        return false;
    }
    const size_t row = static_cast<size_t>(picture.width) * 3;
    Bytes filtered;
    filtered.reserve((row + 1) * static_cast<size_t>(picture.height));
    for (int32_t y = 0; y < picture.height; ++y) {
        const uint8_t *cur = picture.rgb.data() + static_cast<size_t>(y) * row;
        filtered.push_back(y ? 2 : 0);  // "up", but for the first row
        // The difference wraps modulo 256: 10 below 250 is stored as 16, and a decoder gets 250 +
        // 16 = 266, which is 10 again.
        for (size_t x = 0; x < row; ++x) filtered.push_back(static_cast<uint8_t>(cur[x] - (y ? cur[x - row] : 0)));
    }
    Bytes png{137, 80, 78, 71, 13, 10, 26, 10};
    Bytes header;
    put32be(header, static_cast<uint32_t>(picture.width));
    put32be(header, static_cast<uint32_t>(picture.height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", zlib_compress(filtered));
    chunk(png, "IEND", {});

    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot create " + path;
        return false;
    }
    bool ok = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // Buffered bytes may reach the disk only at the close, so its result counts as part of the
    // write.
    if (std::fclose(file) != 0) ok = false;
    if (!ok) error = "cannot write " + path;
    return ok;
}

}  // namespace quorb::host
