// The language's random generator: a combined congruential, xorshift and
// lagged-carry generator, and the real-valued draw built on it.
#pragma once

#include <cstdint>

#include "core/scalar_state.h"

namespace olvane {

// One 32-bit result; advances the generator.
uint32_t random_step(RandomGenerator &g);

// A value uniform on [0, limit] drawn from the library's generator (the rule
// of Quorb_Rnd, for the other exports that draw random numbers).
double random_real(float limit);

}  // namespace olvane
