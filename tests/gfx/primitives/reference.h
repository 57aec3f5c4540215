// What the run routines must give, taken from the pixel writer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "quorb_olvane.h"
#include "support/guarded_buffer.h"

namespace ref {

using quorb::test::GuardedBuffer;

enum : int32_t { F565 = 1, F555 = 2, RGB24 = 3, XRGB = 4, ARGB = 5 };
enum : int32_t {
    SOLID = 2,
    BLEND = 16,
    HALF = 32,
    ADD = 64,
    SUB = 128,
    AND = 256,
    OR = 512,
    XOR = 1024,
    MULT = 2048,
    RSUB = 4096
};

inline const int32_t all_formats[] = {F565, F555, RGB24, XRGB, ARGB};
inline const int32_t all_modes[] = {SOLID, BLEND, HALF, ADD, SUB, AND, OR, XOR, MULT, RSUB};

inline int bytes_of(int32_t format) { return format <= F555 ? 2 : format == RGB24 ? 3 : 4; }

// The largest stored value of a format (16-bit words, three bytes, words).
inline uint32_t value_mask(int32_t format) { return format <= F555 ? 0xFFFF : format == RGB24 ? 0xFFFFFF : 0xFFFFFFFF; }

// 0x00RRGGBB to the format's value, written out here on its own.
inline uint32_t to_format(uint32_t c, int32_t format) {
    uint32_t r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
    if (format == F565) return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    if (format == F555) return (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    if (format == RGB24) return c & 0xFFFFFF;
    return c;
}

// The top-byte result of the 32-bit arithmetic modes with the MMX state on:
// the mode's rule on the two top bytes.
inline uint32_t top_channel(int32_t mode, uint32_t c, uint32_t d) {
    int ct = int(c >> 24), dt = int(d >> 24), r = 0;
    switch (mode) {
        case ADD: r = ct + dt > 255 ? 255 : ct + dt; break;
        case SUB: r = dt > ct ? dt - ct : 0; break;
        case RSUB: r = ct > dt ? ct - dt : 0; break;
        case MULT: r = ct * dt >> 8; break;
    }
    return uint32_t(r) << 24;
}

inline bool is_arith_top_mode(int32_t mode) { return mode == ADD || mode == SUB || mode == MULT || mode == RSUB; }

// Draws pixel (x, y) of `into` with the pixel writer as `as_format` (the
// format the run routine treats the buffer as) and gives the top byte its
// channel rule when asked. Returns the expected stored value.
inline uint32_t writer_pixel(GuardedBuffer &into, int32_t as_format, int32_t x, int32_t y, uint32_t colour,
                             int32_t mode, bool top_as_channel) {
    uint32_t d = into.get(x, y);
    Olvane_SetBuffer(into.pixels(), into.pitch(), as_format);
    Olvane_DrawPixel(x, y, colour, mode);
    uint32_t v = into.get(x, y);
    if (top_as_channel) v = (v & 0xFFFFFF) | top_channel(mode, colour, d);
    into.set(x, y, v);
    return v;
}

// Pixels of row y, columns x0 … x1 - 1, of a and e are equal; names the
// first difference.
inline ::testing::AssertionResult same_row(const GuardedBuffer &a, const GuardedBuffer &e, int32_t y, int32_t x0,
                                           int32_t x1) {
    for (int32_t x = x0; x < x1; ++x)
        if (a.get(x, y) != e.get(x, y))
            return ::testing::AssertionFailure() << std::hex << "pixel (" << std::dec << x << ", " << y << ") is 0x"
                                                 << std::hex << a.get(x, y) << ", want 0x" << e.get(x, y);
    return ::testing::AssertionSuccess();
}

// MMX states to try: off, and on where the processor has it.
inline std::vector<int32_t> mmx_states() {
    if (CPU_CheckMMX()) return {0, 1};
    return {0};
}

}  // namespace ref
