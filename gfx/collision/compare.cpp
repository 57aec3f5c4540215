// Collision comparisons between span buffers: textured against textured,
// filled against textured, filled against filled. Rows sharing fewer than
// two columns are passed over; textured pixels count where the texel is not
// the mask colour. Each texture is read in its own format, by a row routine
// picked once per call for the pair of formats.
#include <algorithm>
#include <cstring>

#include "collision/span_buffer.h"
#include "core/draw_state.h"
#include "polygons/scan.h"

namespace olvane::span {
namespace {

struct Texture {
    const uint8_t *pixels;
    int32_t pitch;
    uint32_t mask;
};

Texture texture_of(const int32_t *t) {
    return Texture{reinterpret_cast<const uint8_t *>(uintptr_t(uint32_t(t[T_PIXELS]))), t[T_PITCH],
                   uint32_t(t[T_MASK])};
}

bool usable(const int32_t *t) { return valid_format(t[T_FORMAT]) && t[T_PIXELS] != 0; }

// Whether the texel under 16.16 (u, v) differs from the mask colour, in the
// texture's own form (format 4 by its colour bits, format 5 by all 32).
template <int32_t F>
bool opaque(const Texture &t, int32_t u, int32_t v) {
    constexpr int bpp = bytes_per_pixel(F);
    const uint8_t *p = t.pixels + intptr_t(int64_t(v >> 16) * t.pitch + int64_t(u >> 16) * bpp);
    if constexpr (bpp == 2) {
        uint16_t w;
        std::memcpy(&w, p, 2);
        return w != t.mask;
    } else if constexpr (bpp == 3) {
        return (uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]) != (t.mask & 0xFFFFFF);
    } else {
        uint32_t w;
        std::memcpy(&w, p, 4);
        if constexpr (F == PIXFMT_XRGB) return ((w ^ t.mask) & 0xFFFFFF) != 0;
        return w != t.mask;
    }
}

// A textured row's texel coordinates from column x on, stepping per pixel.
struct Walk {
    int32_t u, v, du, dv;

    static Walk at(const int32_t *row, int64_t x) {
        const int64_t w = int64_t(row[TR_RIGHT]) - row[TR_LEFT];
        Walk k{row[TR_UL], row[TR_VL], poly::slope(int64_t(row[TR_UR]) - row[TR_UL], w),
               poly::slope(int64_t(row[TR_VR]) - row[TR_VL], w)};
        const int64_t skip = x - row[TR_LEFT];
        k.u = poly::wrap_add(k.u, k.du, skip), k.v = poly::wrap_add(k.v, k.dv, skip);
        return k;
    }
    void step() { u = int32_t(uint32_t(u) + uint32_t(du)), v = int32_t(uint32_t(v) + uint32_t(dv)); }
};

// The columns two rows share, when at least two and both rows are wider
// than nothing; false otherwise.
bool shared(int64_t al, int64_t ar, int64_t bl, int64_t br, int64_t &from, int64_t &count) {
    if (!(ar > bl && al < br) || ar <= al || br <= bl) return false;
    from = std::max(al, bl);
    count = std::min(ar, br) - from;
    return count >= 2;
}

using TexturedRows = bool (*)(const int32_t *, const int32_t *, int64_t, const Texture &, const Texture &);

template <int32_t FA, int32_t FB>
bool textured_rows(const int32_t *ra, const int32_t *rb, int64_t n, const Texture &ta, const Texture &tb) {
    for (int64_t i = 0; i < n; ++i, ra += TEXTURED_ROW, rb += TEXTURED_ROW) {
        if (ra[TR_Y] != rb[TR_Y]) continue;
        int64_t from, count;
        if (!shared(ra[TR_LEFT], ra[TR_RIGHT], rb[TR_LEFT], rb[TR_RIGHT], from, count)) continue;
        Walk a = Walk::at(ra, from), b = Walk::at(rb, from);
        for (int64_t k = 0; k < count; ++k, a.step(), b.step())
            if (opaque<FA>(ta, a.u, a.v) && opaque<FB>(tb, b.u, b.v)) return true;
    }
    return false;
}

using FilledRows = bool (*)(const int32_t *, int64_t, const int32_t *, const Texture &);

template <int32_t F>
bool filled_rows(const int32_t *rf, int64_t n, const int32_t *t, const Texture &tex) {
    const int64_t top = t[T_TOP], bottom = t[T_BOTTOM];
    for (int64_t i = 0; i < n; ++i, rf += FILLED_ROW) {
        const int64_t y = rf[R_Y];
        if (y < top || y >= bottom) continue;
        const int32_t *rt = t + TEXTURED_HEADER + TEXTURED_ROW * (y - top);
        int64_t from, count;
        if (!shared(rf[R_LEFT], rf[R_RIGHT], rt[TR_LEFT], rt[TR_RIGHT], from, count)) continue;
        Walk w = Walk::at(rt, from);
        for (int64_t k = 0; k < count; ++k, w.step())
            if (opaque<F>(tex, w.u, w.v)) return true;
    }
    return false;
}

// Tables by format code (0 and codes past 5 have no routine).
template <int32_t FA>
constexpr TexturedRows textured_for(int32_t fb) {
    switch (fb) {
        case 1: return textured_rows<FA, 1>;
        case 2: return textured_rows<FA, 2>;
        case 3: return textured_rows<FA, 3>;
        case 4: return textured_rows<FA, 4>;
        case 5: return textured_rows<FA, 5>;
        default: return nullptr;
    }
}

TexturedRows textured_routine(int32_t fa, int32_t fb) {
    switch (fa) {
        case 1: return textured_for<1>(fb);
        case 2: return textured_for<2>(fb);
        case 3: return textured_for<3>(fb);
        case 4: return textured_for<4>(fb);
        case 5: return textured_for<5>(fb);
        default: return nullptr;
    }
}

constexpr FilledRows filled_routines[] = {nullptr,           filled_rows<1>, filled_rows<2>,
                                          filled_rows<3>,    filled_rows<4>, filled_rows<5>};

int32_t compare_textured(const int32_t *a, const int32_t *b) {
    const int64_t atop = a[T_TOP], abot = a[T_BOTTOM], btop = b[T_TOP], bbot = b[T_BOTTOM];
    if (abot < btop || atop > bbot) return 0;
    const int64_t s = std::max(atop, btop), n = std::min(abot, bbot) - s;
    if (n < 2 || !usable(a) || !usable(b)) return 0;
    const TexturedRows rows = textured_routine(a[T_FORMAT], b[T_FORMAT]);
    return rows(a + TEXTURED_HEADER + TEXTURED_ROW * (s - atop), b + TEXTURED_HEADER + TEXTURED_ROW * (s - btop),
                n - 1, texture_of(a), texture_of(b));
}

int32_t compare_filled_textured(const int32_t *f, const int32_t *t) {
    const int64_t count = f[F_COUNT];
    if (f[F_BOTTOM] < t[T_TOP] || f[F_TOP] > t[T_BOTTOM] || count < 2 || !usable(t)) return 0;
    return filled_routines[t[T_FORMAT]](f + FILLED_HEADER, count - 1, t, texture_of(t));
}

// Filled rows may come in any order and several to a row (shapes), so rows
// are matched through a table of row numbers, a window of rows at a time.
int32_t compare_filled(const int32_t *a, const int32_t *b) {
    const int64_t na = int64_t(a[F_COUNT]) - 1, nb = int64_t(b[F_COUNT]) - 1;
    if (na < 1 || nb < 1 || a[F_BOTTOM] < b[F_TOP] || a[F_TOP] > b[F_BOTTOM]) return 0;
    const int32_t *ra = a + FILLED_HEADER, *rb = b + FILLED_HEADER;
    auto range = [](const int32_t *r, int64_t n, int64_t &lo, int64_t &hi) {
        lo = INT64_MAX, hi = INT64_MIN;
        for (int64_t i = 0; i < n; ++i) lo = std::min<int64_t>(lo, r[FILLED_ROW * i]), hi = std::max<int64_t>(hi, r[FILLED_ROW * i]);
    };
    int64_t alo, ahi, blo, bhi;
    range(ra, na, alo, ahi);
    range(rb, nb, blo, bhi);
    const int64_t lo = std::max(alo, blo), hi = std::min(ahi, bhi);
    auto hit = [](const int32_t *p, const int32_t *q) {
        int64_t from, count;
        return shared(p[R_LEFT], p[R_RIGHT], q[R_LEFT], q[R_RIGHT], from, count);
    };
    constexpr int64_t WINDOW = 1024;
    constexpr int32_t EMPTY = -1, SEVERAL = -2;
    int32_t slot[WINDOW];
    for (int64_t w = lo; w <= hi; w += WINDOW) {
        std::fill_n(slot, WINDOW, EMPTY);
        for (int64_t j = 0; j < nb; ++j) {
            const int64_t y = rb[FILLED_ROW * j] - w;
            if (y >= 0 && y < WINDOW) slot[y] = slot[y] == EMPTY ? int32_t(j) : SEVERAL;
        }
        for (int64_t i = 0; i < na; ++i) {
            const int32_t *p = ra + FILLED_ROW * i;
            const int64_t y = p[R_Y] - w;
            if (y < 0 || y >= WINDOW || slot[y] == EMPTY) continue;
            if (slot[y] >= 0) {
                if (hit(p, rb + FILLED_ROW * slot[y])) return 1;
                continue;
            }
            for (int64_t j = 0; j < nb; ++j)
                if (rb[FILLED_ROW * j] == p[R_Y] && hit(p, rb + FILLED_ROW * j)) return 1;
        }
    }
    return 0;
}

}  // namespace
}  // namespace olvane::span

using namespace olvane::span;

QUORB_API(int32_t) Olvane_CompareTexturedSpans(const int32_t *a, const int32_t *b) {
    return a && b ? compare_textured(a, b) : 0;
}

QUORB_API(int32_t) Olvane_CompareFilledToTexturedSpans(const int32_t *filled, const int32_t *textured) {
    return filled && textured ? compare_filled_textured(filled, textured) : 0;
}

QUORB_API(int32_t) Olvane_CompareFilledSpans(const int32_t *a, const int32_t *b) {
    return a && b ? compare_filled(a, b) : 0;
}
