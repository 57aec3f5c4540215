// Process-wide state of the scalar maths: the random generator and the
// cycle-counter slots. Both persist for the life of the loaded library.
#pragma once

#include <cstdint>

namespace olvane {

struct RandomGenerator {
    uint32_t x, y, z, w;  // congruential, xorshift and the two lag words
    uint32_t c;           // carry of the lagged sum; only ever 0 or 1
};

inline constexpr int kCycleSlots = 128;

struct ScalarState {
    RandomGenerator random;
    uint64_t cycle_slots[kCycleSlots];  // time-stamp counter at the last start
};

extern ScalarState g_scalar;

}  // namespace olvane
