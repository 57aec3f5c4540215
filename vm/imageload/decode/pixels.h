// File pixels to loaded pixels, shared by the BMP and TGA readers: one
// routine per stored layout, picked once per load.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace quorb::imageload {

// Colour table of an indexed picture: entries first .. first + count - 1
// exist, as 0x??RRGGBB words.
struct Palette {
    uint32_t entry[256] = {};
    uint32_t first = 0;
    uint32_t count = 0;
};

// Converts n file pixels to loaded pixels; false when an index has no
// palette entry.
using RowFn = bool (*)(const uint8_t *src, uint8_t *dst, uint32_t n, const Palette &pal);

struct Layout {
    RowFn row;
    uint32_t bits;       // per file pixel
    uint32_t out_bytes;  // per loaded pixel
    int32_t depth;       // reported depth
};

namespace pixels {

// Sample i of a row of `Bits`-bit samples, packed most significant first.
template <uint32_t Bits>
uint32_t sample(const uint8_t *row, uint32_t i) {
    if constexpr (Bits == 8) {
        return row[i];
    } else {
        constexpr uint32_t per_byte = 8 / Bits;
        return (row[i / per_byte] >> ((per_byte - 1 - i % per_byte) * Bits)) & ((1u << Bits) - 1);
    }
}

// Word i of a row of 4-byte pixels.
inline void store(uint8_t *row, uint32_t i, uint32_t word) { std::memcpy(row + 4 * size_t(i), &word, 4); }

// Indexes of `Bits` bits to their palette words.
template <uint32_t Bits>
bool indexed(const uint8_t *src, uint8_t *dst, uint32_t n, const Palette &pal) {
    uint32_t bad = 0;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t idx = sample<Bits>(src, i);
        uint32_t k = idx - pal.first;
        bad |= k >= pal.count;
        store(dst, i, pal.entry[idx]);
    }
    return !bad;
}

// Blue, green, red stored as red, green, blue.
inline bool bgr24(const uint8_t *src, uint8_t *dst, uint32_t n, const Palette &) {
    for (uint32_t i = 0; i < n; ++i, src += 3, dst += 3) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
    }
    return true;
}

// A field of `bits` bits (1 to 8) widened to 8 over the full range: its
// top bits repeated into the freed low ones, so that 0 stays 0, the largest
// value becomes 0xFF, and dropping the low bits again gives the field back.
constexpr uint32_t widen(uint32_t v, uint32_t bits) {
    uint32_t out = 0;
    for (int32_t s = int32_t(8 - bits); s > -int32_t(bits); s -= int32_t(bits)) out |= s >= 0 ? v << s : v >> -s;
    return out & 0xFF;
}

// Field of a word under a contiguous mask, widened to 8 bits.
template <uint32_t Mask>
uint8_t field(uint32_t word) {
    static_assert(Mask != 0 && std::popcount(Mask) <= 8);
    return uint8_t(widen((word & Mask) >> std::countr_zero(Mask), std::popcount(Mask)));
}

// 16-bit bit-field words to red, green, blue bytes.
template <uint32_t R, uint32_t G, uint32_t B>
bool fields16(const uint8_t *src, uint8_t *dst, uint32_t n, const Palette &) {
    for (uint32_t i = 0; i < n; ++i, src += 2, dst += 3) {
        const uint32_t w = src[0] | uint32_t(src[1]) << 8;
        dst[0] = field<R>(w);
        dst[1] = field<G>(w);
        dst[2] = field<B>(w);
    }
    return true;
}

// Words taken as they are stored.
template <uint32_t Bytes>
bool copy(const uint8_t *src, uint8_t *dst, uint32_t n, const Palette &) {
    std::memcpy(dst, src, size_t(n) * Bytes);
    return true;
}

}  // namespace pixels

// The layouts by bits per file pixel; null row for counts that are not read.
inline Layout layout_for(uint32_t bits) {
    switch (bits) {
        case 1: return {pixels::indexed<1>, 1, 4, 32};
        case 4: return {pixels::indexed<4>, 4, 4, 32};
        case 8: return {pixels::indexed<8>, 8, 4, 32};
        case 16: return {pixels::copy<2>, 16, 2, 15};
        case 24: return {pixels::bgr24, 24, 3, 24};
        case 32: return {pixels::copy<4>, 32, 4, 32};
        default: return {nullptr, 0, 0, 0};
    }
}

// width x height x bytes within the block limit, or 0.
inline uint32_t picture_bytes(uint32_t width, uint32_t height, uint32_t bytes) {
    uint64_t n = uint64_t(width) * height * bytes;
    return n <= 0x7FFFFFFF ? uint32_t(n) : 0;
}

}  // namespace quorb::imageload
