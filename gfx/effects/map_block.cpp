// Per-pixel-alpha copies of masked pictures, and copying a block of a map
// picture while looking for one colour in it.
#include "effects/effects.h"

namespace olvane::effects {
namespace {

// Pixels x … x + n − 1 of row y of src, read back, as a descriptor peek
// reads them: 0 outside the source's viewport.
void peek_row(const OlvaneSurfaceDesc *src, int32_t x, int32_t y, int32_t n, uint32_t *out) {
    for (int32_t k = 0; k < n; ++k) out[k] = 0;
    if (y < src->vp_top || y >= src->vp_bottom) return;
    const int32_t from = x > src->vp_left ? x : src->vp_left, to = x + n < src->vp_right ? x + n : src->vp_right;
    if (from < to) Olvane_PeekPixelStrip(const_cast<OlvaneSurfaceDesc *>(src), from, to, y, out + (from - x));
}

// The raw stored value of pixel x of a row (16-bit words, three bytes as
// 0x00RRGGBB, 32-bit words).
uint32_t raw_value(const OlvaneSurfaceDesc *d, int32_t x, int32_t y) {
    const uint8_t *p = row_of(d, y) + int64_t(x) * bytes_per_pixel(d->format);
    switch (bytes_per_pixel(d->format)) {
        case 2: return uint32_t(p[0]) | uint32_t(p[1]) << 8;
        case 3: return FormatTraits<PIXFMT_RGB24>::load(p);
        default: return load32(p);
    }
}

}  // namespace
}  // namespace olvane::effects

using namespace olvane;
using namespace olvane::effects;

// Into a format-5 destination, pixels of 16-, 24- and 32-bit-without-alpha
// sources become opaque (top byte 0xFF) unless they hold the source's mask
// colour in the source's own form (top byte 0); format-5 sources keep their
// words. Into any other format the pixels are copied with the top byte
// cleared. The destination's picture inside its viewport is covered; source
// pixels outside the source's viewport read as 0.
QUORB_API(void) Olvane_PrepareFXSurface(OlvaneSurfaceDesc *src, OlvaneSurfaceDesc *dst, int32_t flag) {
    if (flag != 0 || !src || !valid_format(src->format) || !src->pixels) return;
    const Area a = covered(dst);
    if (a.empty()) return;
    const bool keyed = dst->format == PIXFMT_ARGB && src->format != PIXFMT_ARGB;
    const uint32_t key = src->format == PIXFMT_XRGB ? uint32_t(src->mask_colour) & 0xFFFFFF
                                                    : rgb_for_buffer(uint32_t(src->mask_colour), src->format);
    alignas(16) uint32_t words[CHUNK];
    for (int32_t y = a.top; y < a.bottom; ++y)
        for (int32_t x = a.left; x < a.right; x += CHUNK) {
            const int32_t n = a.right - x < CHUNK ? a.right - x : CHUNK;
            peek_row(src, x, y, n, words);
            for (int32_t k = 0; k < n; ++k) {
                const int32_t sx = x + k;
                const bool inside = y >= src->vp_top && y < src->vp_bottom && sx >= src->vp_left &&
                                    sx < src->vp_right;
                if (dst->format != PIXFMT_ARGB)
                    words[k] &= 0xFFFFFF;
                else if (keyed)
                    words[k] = !inside ? 0
                               : (src->format == PIXFMT_XRGB ? raw_value(src, sx, y) & 0xFFFFFF
                                                             : raw_value(src, sx, y)) == key
                                   ? words[k] & 0xFFFFFF
                                   : (words[k] & 0xFFFFFF) | 0xFF000000;
            }
            write_texel_row(dst, words, n, x, y, 0, 0);
        }
}

// The block is cut to the source's viewport (the destination position moving
// with a cut left or top edge) and the destination run to the destination's
// viewport, so that neither picture is read or written outside; row-buffer
// word k still holds source pixel x1 + k.
QUORB_API(int32_t) Olvane_CopyRect_MoveMapBlk(OlvaneSurfaceDesc *src, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                              OlvaneSurfaceDesc *dst, int32_t dx, int32_t dy, uint32_t *row,
                                              uint32_t colour) {
    if (!src || !dst || !row || y1 >= y2 || x2 <= x1) return 0;
    const Area s = covered(src), d = covered(dst);
    const uint32_t wanted = reduce_to_format(colour, src->format);
    const int32_t from = x1 > s.left ? x1 : s.left, to = x2 < s.right ? x2 : s.right;
    bool met = false;
    for (int32_t y = y1 > s.top ? y1 : s.top; y < y2 && y < s.bottom; ++y) {
        if (from >= to) break;
        Olvane_PeekPixelStrip(src, from, to, y, row + (from - x1));
        for (int32_t k = from - x1; !met && k < to - x1; ++k) met = row[k] == wanted;
        const int32_t ty = dy + (y - y1);
        if (ty < d.top || ty >= d.bottom) continue;
        // Source column c lands at dx + (c − x1).
        int64_t c0 = from, c1 = to;
        if (dx + (c0 - x1) < d.left) c0 = x1 + (int64_t(d.left) - dx);
        if (dx + (c1 - x1) > d.right) c1 = x1 + (int64_t(d.right) - dx);
        if (c0 < c1)
            write_texel_row(dst, row + (c0 - x1), int32_t(c1 - c0), int32_t(dx + (c0 - x1)), ty, 0, 0);
    }
    return met ? 1 : 0;
}
