// What textured drawing must give, written out pixel by pixel: texel
// conversion, the mask test, bilinear samples, texel effects, the gouraud
// line and the output routines.
#pragma once

#include <cstdint>
#include <vector>

#include "quorb_olvane.h"
#include "support/guarded_buffer.h"

namespace model {

using quorb::test::GuardedBuffer;

enum : int32_t { F565 = 1, F555 = 2, RGB24 = 3, XRGB = 4, ARGB = 5 };
inline const int32_t all_formats[] = {F565, F555, RGB24, XRGB, ARGB};

inline bool wide(int32_t f) { return f >= XRGB; }

// 0x00RRGGBB (or a whole word) to a format's stored value.
inline uint32_t to_format(uint32_t c, int32_t f) {
    uint32_t r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
    if (f == F565) return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    if (f == F555) return (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    if (f == RGB24) return c & 0xFFFFFF;
    return c;
}

// A stored value to the texel the fetch makes of it.
inline uint32_t texel_of(uint32_t raw, int32_t f) {
    if (f == F565) return (raw >> 11 & 31) << 19 | (raw >> 5 & 63) << 10 | (raw & 31) << 3;
    if (f == F555) return (raw >> 10 & 31) << 19 | (raw >> 5 & 31) << 11 | (raw & 31) << 3;
    return raw;
}

inline uint32_t reduced(uint32_t mask, int32_t f) {
    if (f == F565) return mask & 0xF8FCF8;
    if (f == F555) return mask & 0xF8F8F8;
    if (f == RGB24) return mask & 0xFFFFFF;
    return mask;
}

// The fetch's mask test, in the source's own form.
inline bool is_mask(uint32_t raw, int32_t f, uint32_t mask) {
    if (f <= F555) return raw == to_format(mask, f);
    if (f == RGB24) return raw == (mask & 0xFFFFFF);
    return raw == mask;
}

inline uint32_t byte_of(uint32_t w, int k) { return w >> (8 * k) & 255; }
inline uint32_t clamp8(int64_t v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// A source texture and its descriptor.
struct Texture {
    GuardedBuffer buf;
    OlvaneSurfaceDesc desc;
    Texture(int32_t w, int32_t h, int32_t f, uint32_t seed) : buf(w, h, f) {
        buf.fill_random(seed);
        desc = {f, buf.pixels(), buf.pitch(), 0, w, h, 0, 0, 0, w, h};
    }
    uint32_t raw(int32_t c, int32_t r) const { return buf.get(c, r); }
};

inline uint32_t bilinear(const Texture &t, int32_t u, int32_t v, uint32_t rmask) {
    int32_t c = u >> 16, r = v >> 16;
    int32_t c1 = c + 1 < t.desc.width ? c + 1 : c, r1 = r + 1 < t.desc.height ? r + 1 : r;
    int32_t f = t.desc.format;
    uint32_t a = texel_of(t.raw(c, r), f), b = texel_of(t.raw(c1, r), f), cc = texel_of(t.raw(c, r1), f),
             d = texel_of(t.raw(c1, r1), f);
    if (a == rmask || b == rmask || cc == rmask || d == rmask) return 0;
    int32_t fu = u >> 8 & 255, fv = v >> 8 & 255;
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        auto lerp = [](int32_t x, int32_t y, int32_t fr) { return x + ((y - x) * fr >> 8); };
        int32_t top = lerp(int32_t(byte_of(a, k)), int32_t(byte_of(b, k)), fu);
        int32_t bot = lerp(int32_t(byte_of(cc, k)), int32_t(byte_of(d, k)), fu);
        out |= uint32_t(lerp(top, bot, fv)) << (8 * k);
    }
    return out;
}

// One texel effect on texel t, with g the gouraud colour of the same texel.
inline uint32_t effect(const OlvaneTexelEffect &e, uint32_t t, uint32_t g) {
    uint32_t c = uint32_t(e.param[0]), out = 0;
    if (e.type == 10) return c;
    if (e.type == 11) return t & c;
    if (e.type == 12) return t | c;
    if (e.type == 15) return t == c ? uint32_t(e.param[2]) : t;
    for (int k = 0; k < 4; ++k) {
        int64_t tb = byte_of(t, k), cb = byte_of(c, k), gb = byte_of(g, k), v = tb;
        switch (e.type) {
            case 1: v = tb * cb >> 8; break;
            case 2: v = tb + cb; break;
            case 3: v = tb - cb; break;
            case 4: v = (tb * e.param[1] + cb * (256 - int64_t(e.param[1]))) >> 8; break;
            case 5: v = (tb >> 1) + (gb >> 1); break;
            case 6: v = tb + gb; break;
            case 7: v = tb * gb >> 8; break;
            default: return t;  // not an effect
        }
        out |= clamp8(v) << (8 * k);
    }
    return out;
}

inline uint32_t effects(const OlvaneSpriteDrawMode &rec, uint32_t t, uint32_t g) {
    for (const OlvaneTexelEffect &e : rec.effects) {
        if (e.type == 0) break;
        t = effect(e, t, g);
    }
    return t;
}

// Channel fields of a destination format: shift and bits, red first; 32-bit
// formats have the top byte as a fourth.
struct Field {
    int shift, bits;
};
inline std::vector<Field> fields(int32_t f, bool with_top) {
    if (f == F565) return {{11, 5}, {5, 6}, {0, 5}};
    if (f == F555) return {{10, 5}, {5, 5}, {0, 5}};
    if (wide(f) && with_top) return {{16, 8}, {8, 8}, {0, 8}, {24, 8}};
    return {{16, 8}, {8, 8}, {0, 8}};
}

// Masked output of texel t (0x00RRGGBB or a whole word) over stored value d.
inline uint32_t masked_out(int32_t mode, int32_t f, uint32_t t, uint32_t d, int32_t level) {
    uint32_t tv = to_format(t, f);
    if (mode == 1) return tv;
    bool top = wide(f) && mode != 3;
    uint32_t out = 0;
    for (Field fl : fields(f, top)) {
        int32_t m = (1 << fl.bits) - 1, a = int32_t(tv >> fl.shift) & m, b = int32_t(d >> fl.shift) & m, v = 0;
        switch (mode) {
            case 2: v = b + ((a - b) * level >> 8); break;
            case 3: v = (a >> 1) + (b >> 1); break;
            case 4: v = a + b > m ? m : a + b; break;
            case 5: v = b - a < 0 ? 0 : b - a; break;
        }
        out |= uint32_t(v) << fl.shift;
    }
    return out;
}

// Alpha output of a texel with its alpha over stored value d.
inline uint32_t alpha_out(int32_t f, uint32_t t, uint32_t d) {
    uint32_t a = t >> 24;
    int shift = f == F565 ? 3 : f == F555 ? 4 : 0;
    uint32_t w = a >> shift, full = f == F565 ? 29 : f == F555 ? 15 : 253;
    if (w == 0) return d;
    if (w >= full) return to_format(t, f);
    uint32_t dc = texel_of(d, f), out = 0;
    for (int k = 0; k < 3; ++k) {
        int32_t tb = int32_t(byte_of(t, k)), db = int32_t(byte_of(dc, k));
        out |= uint32_t(db + ((tb - db) * int32_t(w) >> (8 - shift))) << (8 * k);
    }
    return to_format(out & 0xFFFFFF, f);
}

}  // namespace model
