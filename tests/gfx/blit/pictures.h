// Pixel values and conversions the blit tests compare against, written out
// from the format layouts.
#pragma once

#include <cstdint>
#include <vector>

#include "quorb_olvane.h"
#include "support/guarded_buffer.h"
#include "support/olvane_codes.h"

namespace pic {

using quorb::test::GuardedBuffer;
using quorb::test::Rect;
using namespace quorb::test::formats;
using quorb::test::mmx_states;

inline bool is16(int32_t f) { return f == F565 || f == F555; }

struct Field {
    int shift, bits;
};
struct Fields {
    Field f[3];  // red, green, blue
};
inline Fields fields_of(int32_t format) {
    if (format == F565) return {{{11, 5}, {5, 6}, {0, 5}}};
    if (format == F555) return {{{10, 5}, {5, 5}, {0, 5}}};
    return {{{16, 8}, {8, 8}, {0, 8}}};
}

// A stored value to 0x00RRGGBB, freed low bits zero; 32-bit words whole.
inline uint32_t to_rgb(uint32_t v, int32_t format) {
    if (!is16(format)) return v;
    Fields fs = fields_of(format);
    uint32_t c = 0;
    for (int k = 0; k < 3; ++k) {
        uint32_t ch = v >> fs.f[k].shift & ((1u << fs.f[k].bits) - 1);
        c |= (ch << (8 - fs.f[k].bits)) << (16 - 8 * k);
    }
    return c;
}

// Deterministic pixel values.
struct Rng {
    uint32_t s;
    uint32_t next() {
        s = s * 1664525u + 1013904223u;
        return s ^ (s >> 15);
    }
};

// A snapshot of a buffer's pixel values, row by row.
struct Picture {
    int32_t width, height;
    std::vector<uint32_t> v;
    uint32_t at(int32_t x, int32_t y) const { return v[size_t(y) * width + x]; }
    uint32_t &at(int32_t x, int32_t y) { return v[size_t(y) * width + x]; }
};

inline Picture picture_of(const GuardedBuffer &b) {
    Picture p{b.width(), b.height(), {}};
    for (int32_t y = 0; y < b.height(); ++y)
        for (int32_t x = 0; x < b.width(); ++x) p.v.push_back(b.get(x, y));
    return p;
}

inline void fill_random(GuardedBuffer &b, uint32_t seed) {
    Rng r{seed};
    for (int32_t y = 0; y < b.height(); ++y)
        for (int32_t x = 0; x < b.width(); ++x) b.set(x, y, r.next() & value_mask(b.format()));
}

// Pixels of a and the expected picture are equal; names the first difference.
inline ::testing::AssertionResult same(const GuardedBuffer &a, const Picture &e) {
    for (int32_t y = 0; y < e.height; ++y)
        for (int32_t x = 0; x < e.width; ++x)
            if (a.get(x, y) != e.at(x, y))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is 0x" << std::hex
                                                     << a.get(x, y) << ", want 0x" << e.at(x, y);
    return ::testing::AssertionSuccess();
}

}  // namespace pic
