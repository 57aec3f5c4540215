// The random generator and the exports over it.
#include "core/random.h"

#include "quorb_olvane.h"

namespace olvane {

uint32_t random_step(RandomGenerator &g) {
    g.x = 69069u * g.x + 1u;
    g.y ^= g.y << 13;
    g.y ^= g.y >> 17;
    g.y ^= g.y << 5;
    const uint32_t t = 2u * g.w + g.z + g.c;
    g.c = ((g.c >> 2) + (g.z >> 2) + (g.w >> 3)) >> 30;
    g.z = g.w;
    g.w = t;
    return g.x + g.y + g.w;
}

namespace {

// 2^-32 - 2^-64: scales every 32-bit result strictly below 1.
constexpr double kUnit = 1.0 / 4294967296.0 - 1.0 / 4294967296.0 / 4294967296.0;
// The rejection loop gives up after this many draws. Only limits so close to
// 0 that almost no draw can fall below them get there (a limit of 0.001
// passes within that many draws with probability 1 - e^-66); the loop would
// otherwise spin for hours or for ever.
constexpr int kMaxDraws = 1 << 16;

}  // namespace

double random_real(float limit) {
    if (limit == 0.0f) return 0.0;
    const double lim = limit;
    const double t = lim + static_cast<double>(0.99f);
    if (t <= 0.0) return t + 1.0;
    // Between -0.99 and 0 no draw can be accepted; NaN accepts nothing either.
    if (!(lim > 0.0)) return 0.0;
    RandomGenerator &g = g_scalar.random;
    for (int i = 1;; ++i) {
        const double unit = static_cast<double>(random_step(g)) * kUnit;
        const double v = unit * t;
        if (v <= lim) return v;
        if (i == kMaxDraws) return unit * lim;
    }
}

}  // namespace olvane

QUORB_API(double) Quorb_Rnd(float limit) { return olvane::random_real(limit); }

QUORB_API(void) Quorb_Randomize(int32_t seed) {
    if (seed == 0) return;
    olvane::RandomGenerator &g = olvane::g_scalar.random;
    g.x = g.y = g.z = g.w = static_cast<uint32_t>(seed);
}
