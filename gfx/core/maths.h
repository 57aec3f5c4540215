// Scalar maths shared by the exports and the vertex routines: degree
// trigonometry on the processor's own instructions, angle wrapping and a
// defined float-to-integer truncation.
#pragma once

#include <cstdint>

namespace olvane {

// 3.1415926535 / 180, the language's degree factor (not pi / 180).
inline constexpr double kDegree = 0.017453292519444445;

// Sine, cosine and tangent of an angle in radians, by fsin, fcos and fptan.
// Arguments beyond the instructions' range (2^63) are reduced first.
double native_sin(double radians);
double native_cos(double radians);
double native_tan(double radians);

// fmod(angle, 360), moved up by 360 when negative.
double wrap_angle(double degrees);

// v truncated toward zero; NaN and values below the range give INT32_MIN
// (what the processor's conversion gives), values above it INT32_MAX.
int32_t trunc_to_i32(double v);

}  // namespace olvane
