// Whole-rectangle effects on surface descriptors: the rows they cover and
// the row walk every per-pixel effect shares.
#pragma once

#include <cstdint>
#include <cstring>

#include "pixel_format.h"
#include "polygons/textured.h"
#include "quorb_olvane.h"

namespace olvane::effects {

struct Area {
    int32_t left, top, right, bottom;  // right and bottom exclusive
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
};

// The descriptor's viewport cut to its picture: effects never reach past the
// pixels the descriptor describes. Empty for null or an invalid format.
inline Area covered(const OlvaneSurfaceDesc *d) {
    if (!d || !valid_format(d->format) || !d->pixels) return Area{0, 0, 0, 0};
    auto lo = [](int32_t v) { return v < 0 ? 0 : v; };
    auto hi = [](int32_t v, int32_t m) { return v > m ? m : v; };
    return Area{lo(d->vp_left), lo(d->vp_top), hi(d->vp_right, d->width), hi(d->vp_bottom, d->height)};
}

inline uint8_t *row_of(const OlvaneSurfaceDesc *d, int32_t y) { return d->pixels + int64_t(y) * d->pitch; }

inline uint32_t load32(const uint8_t *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void store32(uint8_t *p, uint32_t v) { std::memcpy(p, &v, 4); }

// Pieces of a row handled at once through the word buffer.
constexpr int32_t CHUNK = 1024;

// Runs op(words, n, x, y) over every row of the area, where words holds n
// 32-bit words, 0x00RRGGBB (whole words for 32-bit formats), of pixels
// x … x + n − 1, and writes them back. 32-bit rows are worked on where they
// lie; other formats go through the descriptor's row read and the texel row
// writer, which convert each way.
template <class Op>
void rewrite_rows(const OlvaneSurfaceDesc *d, const Area &a, Op op) {
    if (a.empty()) return;
    if (bytes_per_pixel(d->format) == 4) {
        for (int32_t y = a.top; y < a.bottom; ++y) op(row_of(d, y) + int64_t(a.left) * 4, a.width(), a.left, y);
        return;
    }
    alignas(16) uint32_t words[CHUNK];
    for (int32_t y = a.top; y < a.bottom; ++y)
        for (int32_t x = a.left; x < a.right; x += CHUNK) {
            const int32_t n = a.right - x < CHUNK ? a.right - x : CHUNK;
            Olvane_PeekPixelStrip(const_cast<OlvaneSurfaceDesc *>(d), x, x + n, y, words);
            op(reinterpret_cast<uint8_t *>(words), n, x, y);
            write_texel_row(d, words, n, x, y, 0, 0);
        }
}

}  // namespace olvane::effects
