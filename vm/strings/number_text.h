// Number texts of the language: reading integers and floats (decimal, %binary,
// $hexadecimal) and writing the decimal and float forms. Shared by the string
// conversions, the split fragments and the file readers.
#pragma once

#include <cstdint>

namespace quorb::strings {

// The integer value of n characters (VM_StrValL).
int32_t value_l(const uint8_t *text, int32_t n);

// The float value of n characters (VM_StrValF).
float value_f(const uint8_t *text, int32_t n);

// Decimal text of value, no terminator; returns its length (at most 11).
int32_t format_decimal(int32_t value, char *out);

// The 7-significant-digit text of value (VM_StrStringF), no terminator;
// returns its length (at most 16).
int32_t format_float(float value, char *out);

}  // namespace quorb::strings
