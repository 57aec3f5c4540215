// The graphics library's pixel format and draw-mode codes as the tests write
// them, and the small format facts the tests build their expectations from.
// Written out here from the format layouts, never taken from the library, so
// that a test's model stays independent of the code it checks.
#pragma once

#include <cstdint>
#include <vector>

#include "quorb_olvane.h"

namespace quorb::test {

namespace formats {

inline constexpr int32_t F565 = 1, F555 = 2, RGB24 = 3, XRGB = 4, ARGB = 5;
inline const int32_t all_formats[] = {F565, F555, RGB24, XRGB, ARGB};

inline int bytes_of(int32_t format) { return format <= F555 ? 2 : format == RGB24 ? 3 : 4; }

// The largest stored value of a format (16-bit words, three bytes, words).
inline uint32_t value_mask(int32_t format) { return format <= F555 ? 0xFFFF : format == RGB24 ? 0xFFFFFF : 0xFFFFFFFF; }

// 0x00RRGGBB to a format's stored value, by truncation.
inline uint32_t to_format(uint32_t c, int32_t format) {
    uint32_t r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
    if (format == F565) return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    if (format == F555) return (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    if (format == RGB24) return c & 0xFFFFFF;
    return c;
}

}  // namespace formats

// The draw modes of the pixel writer and the primitives.
namespace modes {

inline constexpr int32_t SOLID = 2, BLEND = 16, HALF = 32, ADD = 64, SUB = 128, AND = 256, OR = 512, XOR = 1024,
                         MULT = 2048, RSUB = 4096;
inline const int32_t all_modes[] = {SOLID, BLEND, HALF, ADD, SUB, AND, OR, XOR, MULT, RSUB};

}  // namespace modes

// MMX states to try: off, and on where the processor has it.
inline std::vector<int32_t> mmx_states() {
    if (CPU_CheckMMX()) return {0, 1};
    return {0};
}

}  // namespace quorb::test
