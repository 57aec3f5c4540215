// The colour exports: packing, unpacking, 16-bit conversions and channel arithmetic.
#include "core/colour.h"

#include <cmath>
#include <utility>

#include "core/draw_state.h"
#include "core/maths.h"
#include "pixel_format.h"
#include "core/random.h"
#include "quorb_olvane.h"

using namespace olvane;

namespace {

constexpr uint32_t u(int32_t v) { return static_cast<uint32_t>(v); }
constexpr int32_t s(uint32_t v) { return static_cast<int32_t>(v); }

}  // namespace

QUORB_API(int32_t) Quorb_RGB(int32_t r, int32_t g, int32_t b) { return s(colour::pack(u(r), u(g), u(b))); }
QUORB_API(int32_t) Quorb_ARGB(int32_t a, int32_t r, int32_t g, int32_t b) {
    return s(u(a) << 24 | colour::pack(u(r), u(g), u(b)));
}
// The alpha byte is the brightness of the colour as stored (each channel AND 255).
QUORB_API(int32_t) Quorb_RGB_With_AlphaIntensity(int32_t r, int32_t g, int32_t b) {
    return s(colour::intensity(u(r), u(g), u(b)) << 24 | colour::pack(u(r), u(g), u(b)));
}
QUORB_API(int32_t) Quorb_RGBA(int32_t c) { return s(u(c) >> 24); }
QUORB_API(int32_t) Quorb_RGBR(int32_t c) { return s(colour::red(u(c))); }
QUORB_API(int32_t) Quorb_RGBG(int32_t c) { return s(colour::green(u(c))); }
QUORB_API(int32_t) Quorb_RGBB(int32_t c) { return s(colour::blue(u(c))); }

QUORB_API(int32_t) Quorb_RGB_888to565(int32_t c) { return s(rgb_to_565(u(c))); }
QUORB_API(int32_t) RGBto565(int32_t c) { return s(rgb_to_565(u(c))); }
QUORB_API(int32_t) Quorb_RGB_888to555(int32_t c) { return s(rgb_to_555(u(c))); }
QUORB_API(int32_t) RGBto555(int32_t c) { return s(rgb_to_555(u(c))); }
QUORB_API(int32_t) Quorb_RGB_565to888(int32_t v) { return s(buffer_to_rgb(u(v), PIXFMT_565)); }
QUORB_API(int32_t) Quorb_RGB_555to888(int32_t v) { return s(buffer_to_rgb(u(v), PIXFMT_555)); }
// The second argument is not used; callers pass anything.
QUORB_API(int32_t) RGBForBuffer(int32_t c, int32_t) { return s(rgb_for_buffer(u(c), draw_state.dest.format)); }

QUORB_API(int32_t) Quorb_RGB_GREY(int32_t c) { return s(colour::grey(u(c))); }

// The level is floor(percent) times the single-precision 0.01 times 256, so
// 100 % is level 255 and darkens by one step; up to 500 % brightens.
QUORB_API(int32_t) Quorb_RGB_FADE(int32_t c, float percent) {
    double f = std::floor(static_cast<double>(percent));
    if (!(f > 0.0)) return 0;  // NaN fades to black too
    if (f > 500.0) f = 500.0;
    const auto level = static_cast<uint32_t>(f * static_cast<double>(0.01f) * 256.0);
    return s(colour::scale_by_level(u(c), level));
}

QUORB_API(int32_t) Quorb_RGB_SCALE(int32_t c, int32_t scale) { return s(colour::scale_signed(u(c), scale)); }

QUORB_API(int32_t) Quorb_RGB_ALPHA_BLEND(int32_t c1, int32_t c2, float percent) {
    const double a = static_cast<double>(percent) * 0.01 * 255.0;
    return s(colour::blend(u(c1), u(c2), trunc_to_i32(a)));
}

QUORB_API(int32_t) Quorb_RGB_ALPHA_BLEND_Variable(int32_t c1, int32_t c2, int32_t alpha) {
    return s(colour::blend(u(c1), u(c2), alpha));
}

// An empty range (near = far) and NaN give a NaN level, which truncates
// below 1 and so returns c1, as the processor's conversion would.
QUORB_API(int32_t) Quorb_RGB_DEPTH_CUE(int32_t c1, int32_t c2, float z, float near_z, float far_z) {
    double n = near_z, f = far_z;
    if (n > f) std::swap(n, f);
    if (z < n) return c1;
    if (z > f) return c2;
    const double a = (256.0 / (f - n)) * (z - n);
    return s(colour::blend(u(c1), u(c2), trunc_to_i32(a)));
}

QUORB_API(int32_t) Quorb_RGB_ALPHA_ADD(int32_t c1, int32_t c2) { return s(colour::add(u(c1), u(c2))); }
QUORB_API(int32_t) Quorb_RGB_ALPHA_SUB(int32_t c1, int32_t c2) { return s(colour::subtract(u(c1), u(c2))); }
QUORB_API(int32_t) Quorb_RGB_ALPHA_MULT(int32_t c1, int32_t c2) { return s(colour::multiply(u(c1), u(c2))); }
QUORB_API(int32_t) Quorb_RGB_ALPHA_50(int32_t c1, int32_t c2) { return s(colour::half(u(c1), u(c2))); }
QUORB_API(int32_t) Quorb_RGB_ALPHA_AND(int32_t c1, int32_t c2) { return c1 & c2; }
QUORB_API(int32_t) Quorb_RGB_ALPHA_OR(int32_t c1, int32_t c2) { return c1 | c2; }
QUORB_API(int32_t) Quorb_RGB_ALPHA_XOR(int32_t c1, int32_t c2) { return c1 ^ c2; }

// Red, then green, then blue; each draw lies in [0, 255] and truncates to a channel.
QUORB_API(int32_t) Quorb_RNDRGB(void) {
    const auto r = static_cast<uint32_t>(random_real(255.0f));
    const auto g = static_cast<uint32_t>(random_real(255.0f));
    const auto b = static_cast<uint32_t>(random_real(255.0f));
    return s(colour::pack(r, g, b));
}
