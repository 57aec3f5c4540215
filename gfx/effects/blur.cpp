// The 3 × 3 box blur with wrap-around edges: the viewport's rows are copied
// to a work surface first, so that blurred pixels never feed the sums; each
// channel's nine-sample sum is divided through a table of quotients.
#include <emmintrin.h>

#include <cmath>
#include <cstdlib>

#include "core/surface_desc.h"
#include "effects/effects.h"

namespace olvane::effects {
namespace {

constexpr int32_t QUOTIENTS = 2304;  // nine samples of 0 … 255 sum to at most 2295

// sum / divisor truncated toward zero, within 0 … 255.
void build_quotients(uint8_t *q, double divisor) {
    for (int32_t s = 0; s < QUOTIENTS; ++s) {
        const double v = std::trunc(double(s) / divisor);
        q[s] = uint8_t(v <= 0 ? 0 : v >= 255 ? 255 : v);
    }
}

inline __m128i widen2(const uint8_t *p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)), _mm_setzero_si128());
}
inline __m128i widen1(const uint8_t *p) {
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(load32(p))), _mm_setzero_si128());
}

// Channel sums of each pixel with its left and right neighbours (the row
// wrapping round), four 16-bit lanes per pixel: blue, green, red, top.
void row_sums(const uint8_t *row, int32_t w, uint16_t *out) {
    auto edge = [&](int32_t x) {
        const int32_t l = x == 0 ? w - 1 : x - 1, r = x == w - 1 ? 0 : x + 1;
        const __m128i s = _mm_add_epi16(_mm_add_epi16(widen1(row + l * 4), widen1(row + x * 4)), widen1(row + r * 4));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + x * 4), s);
    };
    edge(0);
    int32_t x = 1;
    for (; x + 2 <= w - 1; x += 2) {
        const uint8_t *p = row + x * 4;
        const __m128i s = _mm_add_epi16(_mm_add_epi16(widen2(p - 4), widen2(p)), widen2(p + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x * 4), s);
    }
    for (; x < w; ++x) edge(x);
}

}  // namespace
}  // namespace olvane::effects

using namespace olvane;
using namespace olvane::effects;

QUORB_API(void) Olvane_FillRect_Blur(OlvaneSurfaceDesc *desc, float divisor) {
    if (divisor == 0 || std::isnan(divisor)) return;
    const double d = divisor < -255 ? -255.0 : divisor > 255 ? 255.0 : double(divisor);
    const Area a = covered(desc);
    if (a.empty()) return;
    const int32_t w = a.width(), h = a.height();
    if (int64_t(w) * h * 4 > INT32_MAX || int64_t(w) * 40 > INT32_MAX) return;

    OlvaneSurfaceDesc *work = create_owned_desc(PIXFMT_XRGB, w * 4, w, h);
    auto *scratch = static_cast<uint8_t *>(std::malloc(size_t(w) * 40));
    if (!work || !scratch) {
        destroy_owned_desc(work);
        std::free(scratch);
        return;
    }
    uint8_t quotient[QUOTIENTS];
    build_quotients(quotient, d);
    for (int32_t y = 0; y < h; ++y)
        Olvane_PeekPixelStrip(desc, a.left, a.right, a.top + y, reinterpret_cast<uint32_t *>(row_of(work, y)));

    // Row sums of the rows above, at and below the one being written.
    uint16_t *sums[3] = {reinterpret_cast<uint16_t *>(scratch), reinterpret_cast<uint16_t *>(scratch + w * 8),
                         reinterpret_cast<uint16_t *>(scratch + w * 16)};
    auto *total = reinterpret_cast<uint16_t *>(scratch + w * 24);
    auto *out = reinterpret_cast<uint32_t *>(scratch + w * 32);
    row_sums(row_of(work, h - 1), w, sums[0]);
    row_sums(row_of(work, 0), w, sums[1]);
    row_sums(row_of(work, h > 1 ? 1 : 0), w, sums[2]);
    for (int32_t y = 0; y < h; ++y) {
        int32_t x = 0;
        for (; x + 2 <= w; x += 2) {
            auto at = [x](uint16_t *s) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + x * 4)); };
            _mm_storeu_si128(reinterpret_cast<__m128i *>(total + x * 4),
                             _mm_add_epi16(_mm_add_epi16(at(sums[0]), at(sums[1])), at(sums[2])));
        }
        for (; x < w; ++x)
            for (int k = 0; k < 4; ++k) total[x * 4 + k] = uint16_t(sums[0][x * 4 + k] + sums[1][x * 4 + k] + sums[2][x * 4 + k]);
        for (x = 0; x < w; ++x) {
            const uint16_t *t = total + x * 4;
            out[x] = uint32_t(quotient[t[2]]) << 16 | uint32_t(quotient[t[1]]) << 8 | quotient[t[0]];
        }
        write_texel_row(desc, out, w, a.left, a.top + y, 0, 0);
        // Move the window down one row.
        uint16_t *spare = sums[0];
        sums[0] = sums[1];
        sums[1] = sums[2];
        sums[2] = spare;
        row_sums(row_of(work, (y + 2) % h), w, sums[2]);
    }
    std::free(scratch);
    destroy_owned_desc(work);
}
