// The fast calculator: a precompiled chain of float operations over the
// caller's variables, with one accumulator rounded to a float after each.
#include <cmath>
#include <cstdint>

#include "core/maths.h"
#include "core/random.h"
#include "quorb_olvane.h"

namespace olvane::vertex {

namespace {

// The function a code's tens digit applies to its operand.
enum class Of { Value, Cos, Sin, Tan, Rnd, Sqrt };

// Codes 1-4 and 21-24 ... 61-64: the last digit picks + - * /.
double apply(int op, double acc, double x) {
    switch (op) {
    case 1: return acc + x;
    case 2: return acc - x;
    case 3: return acc * x;
    default: return acc / x;
    }
}

double operand(Of f, double x) {
    switch (f) {
    case Of::Cos: return native_cos(x * kDegree);
    case Of::Sin: return native_sin(x * kDegree);
    case Of::Tan: return native_tan(x * kDegree);
    case Of::Rnd: return random_real(static_cast<float>(x));
    case Of::Sqrt: return std::sqrt(x);
    default: return x;
    }
}

// Whether c is a code with an operand.
bool known(int32_t c) {
    if (c == 5 || c == 6 || c == 10) return true;
    const int32_t tens = c / 10, op = c % 10;
    return c > 0 && op >= 1 && op <= 4 && (tens == 0 || (tens >= 2 && tens <= 6));
}

}  // namespace

}  // namespace olvane::vertex

QUORB_API(float) Quorb_FastCalc(float *variables, const int32_t *program, int32_t steps) {
    namespace vx = olvane::vertex;
    if (!variables || !program) return 0.0f;
    float acc = variables[program[0]];
    const int32_t *p = program + 1;
    for (int32_t step = 0; step < steps; ++step) {
        const int32_t c = *p++;
        if (!vx::known(c)) continue;
        const int32_t i = *p++;
        const double x = variables[i];
        if (c == 5) {
            variables[i] = acc;
        } else if (c == 6) {
            acc = static_cast<float>(std::pow(static_cast<double>(acc), x));
        } else if (c == 10) {
            acc = static_cast<float>(x);
        } else {
            const vx::Of f = static_cast<vx::Of>(c < 10 ? 0 : c / 10 - 1);
            const double y = vx::operand(f, x);
            // Random and root divisors of 0 give 0, not infinity.
            if (c % 10 == 4 && y == 0 && (f == vx::Of::Rnd || f == vx::Of::Sqrt))
                acc = 0.0f;
            else
                acc = static_cast<float>(vx::apply(c % 10, acc, y));
        }
    }
    return acc;
}
