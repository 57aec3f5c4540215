// Scaling one surface into another: destination pixel (i, j) samples the
// source at (i × x step, j × y step), the steps being the size ratios in
// 16.16. Mode 0 takes the nearest pixel, mode 1 interpolates in two linear
// steps on channel pairs, mode 1111 weighs the four neighbours. Samples are
// read back as 0x00RRGGBB words (whole words from 32-bit sources) and the
// destination is written through the texel row writer, so the two formats
// may differ.
#include "effects/effects.h"

namespace olvane::effects {
namespace {

constexpr int32_t MODE_NEAREST = 0, MODE_LINEAR = 1, MODE_WEIGHTED = 1111;

// a + (b − a) × f / 256 on the red-and-blue pair and on the green-and-top
// pair, in 32-bit words (each pair's channels masked out with 0xFF00FF).
inline uint32_t lerp_pairs(uint32_t a, uint32_t b, uint32_t f) {
    const uint32_t a1 = a & 0xFF00FF, b1 = b & 0xFF00FF, a2 = a >> 8 & 0xFF00FF, b2 = b >> 8 & 0xFF00FF;
    const uint32_t rb = (a1 + ((b1 - a1) * f >> 8)) & 0xFF00FF;
    const uint32_t ga = (a2 + ((b2 - a2) * f >> 8)) & 0xFF00FF;
    return rb | ga << 8;
}

inline uint32_t linear(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx, uint32_t fy) {
    if (p00 == p10 && p00 == p01 && p00 == p11) return p00;
    return lerp_pairs(lerp_pairs(p00, p10, fx), lerp_pairs(p01, p11, fx), fy);
}

// The four weights scaled down by 256, on red and blue together and on
// green; the top byte is not carried.
inline uint32_t weighted(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx, uint32_t fy) {
    const uint32_t w00 = (256 - fx) * (256 - fy) >> 8, w10 = fx * (256 - fy) >> 8, w01 = (256 - fx) * fy >> 8,
                   w11 = fx * fy >> 8;
    const uint32_t rb = ((p00 & 0xFF00FF) * w00 + (p10 & 0xFF00FF) * w10 + (p01 & 0xFF00FF) * w01 +
                         (p11 & 0xFF00FF) * w11) >> 8;
    const uint32_t g =
        ((p00 & 0xFF00) * w00 + (p10 & 0xFF00) * w10 + (p01 & 0xFF00) * w01 + (p11 & 0xFF00) * w11) >> 8;
    return (rb & 0xFF00FF) | (g & 0xFF00);
}

struct Steps {
    int64_t x, y;  // 16.16
    int32_t last_col, last_row;
};

// Reads a source pixel; outside the source's viewport it reads as 0, as a
// descriptor peek does. `whole` says the viewport covers the picture.
template <class S, bool Whole>
struct Taps {
    const OlvaneSurfaceDesc *src;
    uint32_t at(int32_t c, int32_t r) const {
        if (!Whole && (c < src->vp_left || c >= src->vp_right || r < src->vp_top || r >= src->vp_bottom)) return 0;
        return read_back<S::format>(row_of(src, r) + int64_t(c) * S::bytes);
    }
};

template <class S, bool Whole>
void sample_row(const Taps<S, Whole> &t, const Steps &s, int32_t mode, uint32_t *out, int32_t n, int32_t i0,
                int64_t v) {
    const int32_t r0 = int32_t(v >> 16), r1 = r0 < s.last_row ? r0 + 1 : s.last_row;
    const uint32_t fy = uint32_t(v >> 8) & 255;
    int64_t u = i0 * s.x;
    for (int32_t k = 0; k < n; ++k, u += s.x) {
        const int32_t c0 = int32_t(u >> 16);
        if (mode == MODE_NEAREST) {
            out[k] = t.at(c0, r0);
            continue;
        }
        const int32_t c1 = c0 < s.last_col ? c0 + 1 : s.last_col;
        const uint32_t fx = uint32_t(u >> 8) & 255;
        const uint32_t p00 = t.at(c0, r0), p10 = t.at(c1, r0), p01 = t.at(c0, r1), p11 = t.at(c1, r1);
        out[k] = mode == MODE_LINEAR ? linear(p00, p10, p01, p11, fx, fy) : weighted(p00, p10, p01, p11, fx, fy);
    }
}

using ScaleFn = void (*)(const OlvaneSurfaceDesc *src, const OlvaneSurfaceDesc *dst, const Area &a, const Steps &s,
                         int32_t mode);

template <class S, bool Whole>
void scale(const OlvaneSurfaceDesc *src, const OlvaneSurfaceDesc *dst, const Area &a, const Steps &s, int32_t mode) {
    const Taps<S, Whole> taps{src};
    // The texel row fetch serves the nearest samples while its 16.16
    // positions hold them.
    const bool row_fetch = Whole && mode == MODE_NEAREST && src->width < 32768 && src->height < 32768;
    alignas(16) uint32_t out[CHUNK];
    for (int32_t j = a.top; j < a.bottom; ++j) {
        const int64_t v = j * s.y;
        for (int32_t i = a.left; i < a.right; i += CHUNK) {
            const int32_t n = a.right - i < CHUNK ? a.right - i : CHUNK;
            if (row_fetch)
                fetch_texel_row(src, out, n, int32_t(i * s.x), int32_t(v), int32_t(s.x), 0);
            else
                sample_row(taps, s, mode, out, n, i, v);
            write_texel_row(dst, out, n, i, j, 0, 0);
        }
    }
}

template <class S>
constexpr ScaleFn scalers[2] = {scale<S, false>, scale<S, true>};

constexpr const ScaleFn *by_format[6] = {nullptr,
                                         scalers<FormatTraits<PIXFMT_565>>,
                                         scalers<FormatTraits<PIXFMT_555>>,
                                         scalers<FormatTraits<PIXFMT_RGB24>>,
                                         scalers<FormatTraits<PIXFMT_XRGB>>,
                                         scalers<FormatTraits<PIXFMT_ARGB>>};

}  // namespace
}  // namespace olvane::effects

using namespace olvane;
using namespace olvane::effects;

QUORB_API(void) Olvane_ScaleSurface(OlvaneSurfaceDesc *src, OlvaneSurfaceDesc *dst, int32_t mode) {
    if (mode != MODE_NEAREST && mode != MODE_LINEAR && mode != MODE_WEIGHTED) return;
    if (!src || !valid_format(src->format) || !src->pixels || src->width < 1 || src->height < 1) return;
    const Area a = covered(dst);
    if (a.empty()) return;
    const Steps s{(int64_t(src->width) << 16) / dst->width, (int64_t(src->height) << 16) / dst->height,
                  src->width - 1, src->height - 1};
    const bool whole = src->vp_left <= 0 && src->vp_top <= 0 && src->vp_right >= src->width &&
                       src->vp_bottom >= src->height;
    by_format[src->format][whole ? 1 : 0](src, dst, a, s, mode);
}
