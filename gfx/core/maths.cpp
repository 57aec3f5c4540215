// Degree trigonometry, logarithms, power, angle wrapping and the cycle counters.
#include "core/maths.h"

#if defined(__EMSCRIPTEN__)
#include <chrono>
#else
#include <x86intrin.h>
#endif

#include <cmath>

#include "core/scalar_state.h"
#include "quorb_olvane.h"

namespace olvane {

#if defined(__EMSCRIPTEN__)
// WebAssembly has no x87 unit: the C library's functions, which agree with
// the unit's results rounded to double away from the multiples of pi where
// its short reduction loses bits.
double native_sin(double radians) { return std::sin(radians); }
double native_cos(double radians) { return std::cos(radians); }
double native_tan(double radians) { return std::tan(radians); }
#else
namespace {

// Status-word bit C2: fsin, fcos, fptan left the operand unreduced, or
// fprem1 has only a partial remainder.
constexpr uint16_t kIncomplete = 0x0400;

// The partial-remainder instruction never rounds, whatever precision the
// host set in the control word; the divisor is 2 pi to extended precision.
long double reduce_turn(long double x) {
    static const long double two_pi = 6.28318530717958647692528676655900577L;
    uint16_t status;
    do {
        __asm__("fprem1\n\tfnstsw %1" : "+t"(x), "=a"(status) : "u"(two_pi) : "cc");
    } while (status & kIncomplete);
    return x;
}

long double x87_sin(long double x, uint16_t &status) {
    __asm__("fsin\n\tfnstsw %1" : "+t"(x), "=a"(status));
    return x;
}

long double x87_cos(long double x, uint16_t &status) {
    __asm__("fcos\n\tfnstsw %1" : "+t"(x), "=a"(status));
    return x;
}

// fptan pushes 1.0 above the tangent when it succeeds and nothing when the
// operand is out of range; either way one value is left.
long double x87_tan(long double x, uint16_t &status) {
    __asm__("fptan\n\t"
            "fnstsw %1\n\t"
            "testw $0x400, %1\n\t"
            "jnz 1f\n\t"
            "fstp %%st(0)\n"
            "1:"
            : "+t"(x), "=a"(status)
            :
            : "cc");
    return x;
}

template <long double (*Op)(long double, uint16_t &)>
double native(double radians) {
    uint16_t status;
    long double r = Op(radians, status);
    if (status & kIncomplete) r = Op(reduce_turn(radians), status);
    return static_cast<double>(r);
}

}  // namespace

double native_sin(double radians) { return native<x87_sin>(radians); }
double native_cos(double radians) { return native<x87_cos>(radians); }
double native_tan(double radians) { return native<x87_tan>(radians); }
#endif

double wrap_angle(double degrees) {
    const double r = std::fmod(degrees, 360.0);
    return r < 0.0 ? r + 360.0 : r;
}

int32_t trunc_to_i32(double v) {
    if (v >= 2147483648.0) return INT32_MAX;
    if (!(v > -2147483649.0)) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace olvane

// The product with the degree factor is a double, so that the result does
// not depend on the precision the host left in the x87 control word.
QUORB_API(double) Quorb_Sin(float degrees) { return olvane::native_sin(degrees * olvane::kDegree); }
QUORB_API(double) Quorb_Cos(float degrees) { return olvane::native_cos(degrees * olvane::kDegree); }
QUORB_API(double) Quorb_Tan(float degrees) { return olvane::native_tan(degrees * olvane::kDegree); }

// No domain check: 0 gives -infinity, negative arguments NaN.
QUORB_API(double) Quorb_Log(float x) { return std::log(static_cast<double>(x)); }
QUORB_API(double) Quorb_Log10(float x) { return std::log10(static_cast<double>(x)); }
QUORB_API(double) Quorb_Power(float base, float exponent) {
    return std::pow(static_cast<double>(base), static_cast<double>(exponent));
}

QUORB_API(double) WrapAngle(float degrees) { return olvane::wrap_angle(degrees); }

// Slots outside 0 ... 127 are refused: StartCC answers 0, GetCCTP 0.
namespace {
#if defined(__EMSCRIPTEN__)
// WebAssembly has no cycle counter: nanoseconds of the steady clock stand in.
uint64_t __rdtsc() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}
#endif
bool valid_slot(int32_t slot) { return slot >= 0 && slot < olvane::kCycleSlots; }
}  // namespace

QUORB_API(int32_t) Olvane_StartCC(int32_t slot) {
    if (!valid_slot(slot)) return 0;
    olvane::g_scalar.cycle_slots[slot] = __rdtsc();
    return 1;
}

QUORB_API(uint32_t) Olvane_GetCCTP(int32_t slot) {
    if (!valid_slot(slot)) return 0;
    return static_cast<uint32_t>(__rdtsc() - olvane::g_scalar.cycle_slots[slot]);
}
