// Point-light shading and the radial light map: a factor per pixel from its
// distance to the centre.
#include <cmath>

#include "core/colour.h"
#include "effects/effects.h"

namespace olvane::effects {
namespace {

// 1/255 as the factor has always been stored.
constexpr double INV_255 = 0.003921568859368563;

// (intensity − distance × fall-off) / 255 at pixel (x, y). The distance is
// measured in the picture's own coordinates, rows and columns alike.
inline double light_at(int32_t x, int32_t y, int32_t cx, int32_t cy, double intensity, double falloff) {
    const double dx = double(int64_t(x) - cx), dy = double(int64_t(y) - cy);
    return (intensity - std::sqrt(dx * dx + dy * dy) * falloff) * INV_255;
}

// No number (an infinite light times a zero channel) gives 0.
inline uint32_t clamp255(double v) { return v >= 255.0 ? 255u : v > 0 ? uint32_t(v) : 0u; }

}  // namespace
}  // namespace olvane::effects

using namespace olvane;
using namespace olvane::effects;

QUORB_API(void) Olvane_FillRect_Light(OlvaneSurfaceDesc *desc, int32_t cx, int32_t cy, float intensity, float falloff,
                                      int32_t /*spare*/) {
    rewrite_rows(desc, covered(desc), [=](uint8_t *p, int32_t n, int32_t x, int32_t y) {
        for (int32_t i = 0; i < n; ++i, p += 4) {
            const double f = light_at(x + i, y, cx, cy, intensity, falloff);
            if (!(f > 0)) {
                store32(p, 0);
                continue;
            }
            // The factor in 16.16; a huge one saturates every channel anyway.
            const int64_t k = f >= 65536.0 ? int64_t(1) << 32 : int64_t(f * 65536.0);
            const uint32_t w = load32(p);
            auto ch = [k](uint32_t c) {
                const int64_t v = (int64_t(c) * k) >> 16;
                return uint32_t(v > 255 ? 255 : v);
            };
            store32(p, (w & 0xFF000000) | colour::pack(ch(colour::red(w)), ch(colour::green(w)), ch(colour::blue(w))));
        }
    });
}

QUORB_API(void) Olvane_FillRect_PhongMap(OlvaneSurfaceDesc *desc, int32_t cx, int32_t cy, uint32_t tint,
                                         float intensity, float falloff, int32_t /*spare*/) {
    const double red = colour::red(tint), green = colour::green(tint), blue = colour::blue(tint);
    rewrite_rows(desc, covered(desc), [=](uint8_t *p, int32_t n, int32_t x, int32_t y) {
        for (int32_t i = 0; i < n; ++i, p += 4) {
            const double f = light_at(x + i, y, cx, cy, intensity, falloff);
            if (!(f > 0)) {
                store32(p, 0);
                continue;
            }
            const uint32_t r = clamp255(f * red), g = clamp255(f * green), b = clamp255(f * blue);
            store32(p, colour::intensity(r, g, b) << 24 | colour::pack(r, g, b));
        }
    });
}
