// Pictures on guard-byte buffers with their descriptors, and the pixel rules
// of the rectangle effects written out one pixel at a time.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>

#include "quorb_olvane.h"
#include "support/guarded_buffer.h"
#include "support/olvane_codes.h"

namespace effects_model {

using quorb::test::GuardedBuffer;
using quorb::test::Rect;
namespace fm = quorb::test::formats;

// A stored value as it reads back: 0x00RRGGBB, 32-bit words whole.
inline uint32_t read_back(uint32_t raw, int32_t f) {
    if (f == fm::F565) return (raw >> 11 & 31) << 19 | (raw >> 5 & 63) << 10 | (raw & 31) << 3;
    if (f == fm::F555) return (raw >> 10 & 31) << 19 | (raw >> 5 & 31) << 11 | (raw & 31) << 3;
    return raw;
}

inline uint32_t channel(uint32_t w, int k) { return w >> (8 * k) & 255; }  // k: 0 blue … 3 top
inline uint32_t clamp8(double v) { return v <= 0 ? 0 : v >= 255 ? 255 : uint32_t(v); }

// A picture with a row padding and its own descriptor, the viewport given.
struct Picture {
    GuardedBuffer buf;
    OlvaneSurfaceDesc desc;
    Picture(int32_t w, int32_t h, int32_t f, uint32_t seed, Rect vp, int32_t extra_pitch = 6)
        : buf(w, h, f, w * fm::bytes_of(f) + extra_pitch) {
        buf.fill_random(seed);
        desc = {f, buf.pixels(), buf.pitch(), 0, w, h, 0, vp.left, vp.top, vp.right, vp.bottom};
    }
    int32_t format() const { return buf.format(); }
    uint32_t colour(int32_t x, int32_t y) const { return read_back(buf.get(x, y), buf.format()); }
    void set_colour(int32_t x, int32_t y, uint32_t c) { buf.set(x, y, fm::to_format(c, buf.format())); }
};

// Every pixel inside `area` became expect(x, y, old colour) (as stored in the
// format), and nothing outside it changed.
inline ::testing::AssertionResult changed_as(const Picture &before, const Picture &after, const Rect &area,
                                             const std::function<uint32_t(int32_t, int32_t, uint32_t)> &expect) {
    const auto snapshot = before.buf.snapshot();
    ::testing::AssertionResult outside = after.buf.unchanged_outside(snapshot, area);
    if (!outside) return outside;
    for (int32_t y = area.top; y < area.bottom; ++y)
        for (int32_t x = area.left; x < area.right; ++x) {
            const uint32_t want = fm::to_format(expect(x, y, before.colour(x, y)), after.format()) &
                                  fm::value_mask(after.format());
            const uint32_t got = after.buf.get(x, y);
            if (got != want)
                return ::testing::AssertionFailure() << "format " << after.format() << " pixel (" << x << ", " << y
                                                     << "): got 0x" << std::hex << got << ", want 0x" << want;
        }
    return ::testing::AssertionSuccess();
}

}  // namespace effects_model
