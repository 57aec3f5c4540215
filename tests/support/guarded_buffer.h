// A pixel buffer with guard bytes around it, for tests that draw.
//
// The rows sit inside one block with a guard zone before and after them and
// optional padding after each row (pitch wider than the row). Guards and
// padding hold a known pattern; the pixels start out in a pattern too.
// A test takes a snapshot, draws, and then asks that nothing changed outside
// a rectangle: any write outside the buffer, into the row padding or outside
// the rectangle fails with the first offending byte named.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace quorb::test {

struct Rect {
    int32_t left, top, right, bottom;  // right and bottom exclusive
};

class GuardedBuffer {
public:
    // pitch 0 means width × bytes per pixel; a negative pitch stores the rows
    // bottom-up (pixels() is then the address of the last row in memory).
    GuardedBuffer(int32_t width, int32_t height, int32_t format, int32_t pitch = 0, int32_t guard = 64);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t format() const { return format_; }
    int32_t pitch() const { return pitch_; }
    int32_t bytes_per_pixel() const { return bpp_; }
    uint8_t *pixels() { return origin(); }
    uint8_t *at(int32_t x, int32_t y) { return origin() + y * pitch_ + x * bpp_; }
    const uint8_t *at(int32_t x, int32_t y) const { return origin() + y * pitch_ + x * bpp_; }

    // The stored value of a pixel: 16-bit words, RGB24 as 0x00RRGGBB from
    // its bytes red, green, blue, 32-bit words.
    uint32_t get(int32_t x, int32_t y) const;
    void set(int32_t x, int32_t y, uint32_t value);
    void fill(uint32_t value);
    // Every pixel byte from a seeded generator.
    void fill_random(uint32_t seed);

    // Makes this buffer the library's destination, with the whole buffer as
    // the viewport (or the given one).
    void bind() const;
    void bind(const Rect &viewport) const;

    // Every byte of the block, guards and padding included.
    std::vector<uint8_t> snapshot() const { return block_; }

    // Nothing differs from `before` outside the pixels of `inside` (clipped
    // to the buffer); guards and padding must be untouched.
    ::testing::AssertionResult unchanged_outside(const std::vector<uint8_t> &before, const Rect &inside) const;
    // Nothing differs at all from `before`.
    ::testing::AssertionResult unchanged(const std::vector<uint8_t> &before) const;
    // Only the guards and padding are checked.
    ::testing::AssertionResult guards_intact() const;

private:
    uint8_t *origin() { return block_.data() + origin_; }
    const uint8_t *origin() const { return block_.data() + origin_; }
    // Which pixel a block offset belongs to; false for guards and padding.
    bool pixel_of(size_t offset, int32_t *x, int32_t *y) const;

    int32_t width_, height_, format_, pitch_, bpp_, guard_;
    size_t origin_;
    std::vector<uint8_t> block_;
    std::vector<uint8_t> pattern_;  // the block as first made (guard pattern)
};

}  // namespace quorb::test
