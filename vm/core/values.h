// Conversions shared by every instruction that reads or writes a variable.
#pragma once

#include <cstdint>

namespace quorb::vm {

// Outside the signed 32-bit range: the low 32 bits of the 64-bit truncation,
// and 0 from magnitude 2^63 up (NaN included), as the 64-bit integer store
// of the FPU gives.
inline int32_t wide_to_int(double x) {
    if (!(x < 0x1p63 && x > -0x1p63)) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(x))));
}

// Truncation toward zero.
inline int32_t to_int(double x) {
    if (x > -2147483649.0 && x < 2147483648.0) [[likely]]
        return static_cast<int32_t>(x);
    return wide_to_int(x);
}

inline int32_t wrap_add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrap_sub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t wrap_mul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// Quotient toward zero; 0 for a zero divisor; INT32_MIN / -1 wraps to
// INT32_MIN instead of trapping.
inline int32_t wrap_div(int32_t a, int32_t b) {
    if (b == 0) return 0;
    if (b == -1) return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
    return a / b;
}

}  // namespace quorb::vm
