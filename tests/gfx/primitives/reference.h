// What the run routines must give, taken from the pixel writer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "quorb_olvane.h"
#include "support/guarded_buffer.h"
#include "support/olvane_codes.h"

namespace ref {

using quorb::test::GuardedBuffer;
using namespace quorb::test::formats;
using namespace quorb::test::modes;
using quorb::test::mmx_states;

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

}  // namespace ref
