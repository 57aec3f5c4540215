// Shared pieces of the polygon tests: pixel sets and colour conversion.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "quorb_olvane.h"
#include "support/guarded_buffer.h"
#include "support/olvane_codes.h"

namespace polytest {

using quorb::test::GuardedBuffer;
using quorb::test::Rect;
using Point = std::pair<int32_t, int32_t>;  // (x, y)
using Points = std::set<Point>;

using namespace quorb::test::formats;
using quorb::test::mmx_states;

// Pixels that differ from background.
inline Points changed(const GuardedBuffer &buf, uint32_t background) {
    Points p;
    // The scan takes in the whole buffer, not just the viewport, but a pixel drawn in the
    // background value itself goes unnoticed.
    for (int32_t y = 0; y < buf.height(); ++y)
        for (int32_t x = 0; x < buf.width(); ++x)
            if (buf.get(x, y) != background) p.insert({x, y});
    return p;
}

// Right and bottom are exclusive: rect(0, 0, 10, 10) holds 100 pixels, and r <= l gives an empty
// set.
inline Points rect(int32_t l, int32_t t, int32_t r, int32_t b) {
    Points p;
    for (int32_t y = t; y < b; ++y)
        for (int32_t x = l; x < r; ++x) p.insert({x, y});
    return p;
}

// One run [x0, x1) per row, starting at row y0.
inline Points runs(int32_t y0, std::vector<std::pair<int32_t, int32_t>> rows) {
    Points p;
    for (const auto &[a, b] : rows) {
        // An empty run still uses up its row: {0, 0} then {0, 2} leaves row y0 bare and puts two
        // pixels on the next.
        for (int32_t x = a; x < b; ++x) p.insert({x, y0});
        ++y0;
    }
    return p;
}

// Results may be negative, so callers cut them with inside() afterwards.
inline Points shifted(const Points &in, int32_t dx, int32_t dy) {
    Points p;
    for (const auto &[x, y] : in) p.insert({x + dx, y + dy});
    return p;
}

inline Points inside(const Points &in, const Rect &r) {
    Points p;
    for (const auto &pt : in)
        if (pt.first >= r.left && pt.first < r.right && pt.second >= r.top && pt.second < r.bottom) p.insert(pt);
    return p;
}

// Channels are not masked, so each must stay within 255: g = 256 would set red's lowest bit.
inline uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

}  // namespace polytest
