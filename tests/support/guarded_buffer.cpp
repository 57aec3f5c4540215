/*
 * Keeps a pixel buffer inside one larger block of patterned bytes and compares the block later to
 * find stray writes. The constructor fixes the layout that at() and pixel_of() rely on: guard,
 * height rows of |pitch| bytes, guard. A drawing test binds the buffer, takes a snapshot, draws,
 * and calls unchanged_outside(), which maps each changed byte back to a pixel. guards_intact()
 * needs no snapshot, as it compares with the pattern kept from construction.
 */
#include "support/guarded_buffer.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "quorb_olvane.h"

namespace quorb::test {

namespace {

int32_t format_bytes(int32_t format) {
    switch (format) {
        case 1:
        case 2: return 2;
        case 3: return 3;
        default: return 4;  // 4, 5 and invalid codes alike
    }
}

// Unsigned arithmetic wraps, so a seed gives the same bytes on every run. The lowest eight bits
// are dropped because they repeat after short periods in such a generator.
uint32_t next(uint32_t &s) {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
}

}  // namespace

GuardedBuffer::GuardedBuffer(int32_t width, int32_t height, int32_t format, int32_t pitch, int32_t guard)
    : width_(width), height_(height), format_(format), bpp_(format_bytes(format)), guard_(guard) {
    int32_t row = width * bpp_;
    pitch_ = pitch == 0 ? row : pitch;
    int32_t span = std::abs(pitch_);
    // A pitch too small for a row is widened and keeps its sign: 10 pixels of 4 bytes with pitch
    // -30 get -40.
    if (span < row) span = row, pitch_ = pitch_ < 0 ? -row : row;
    block_.resize(size_t(guard) * 2 + size_t(span) * size_t(height));
    uint32_t s = 0x5EED1234u;
    for (uint8_t &b : block_) b = uint8_t(next(s));
    pattern_ = block_;
    // With a negative pitch, row 0 is the last in memory: guard 64, span 40 and height 5 put it at
    // 64 + 160 = 224, and row 1 at 184.
    origin_ = size_t(guard) + (pitch_ < 0 ? size_t(span) * size_t(height - 1) : 0);
}

uint32_t GuardedBuffer::get(int32_t x, int32_t y) const {
    const uint8_t *p = at(x, y);
    switch (bpp_) {
        case 2: return uint32_t(p[0]) | uint32_t(p[1]) << 8;
        case 3: return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        default: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
    }
}

void GuardedBuffer::set(int32_t x, int32_t y, uint32_t value) {
    uint8_t *p = at(x, y);
    switch (bpp_) {
        case 2:
            p[0] = uint8_t(value);
            p[1] = uint8_t(value >> 8);
            break;
        case 3:
            p[0] = uint8_t(value >> 16);
            p[1] = uint8_t(value >> 8);
            p[2] = uint8_t(value);
            break;
        default: std::memcpy(p, &value, 4);
    }
}

void GuardedBuffer::fill(uint32_t value) {
    for (int32_t y = 0; y < height_; ++y)
        for (int32_t x = 0; x < width_; ++x) set(x, y, value);
}

void GuardedBuffer::fill_random(uint32_t seed) {
    uint32_t s = seed;
    // Only the pixel bytes of each row are written; touching the padding would make
    // guards_intact() fail.
    for (int32_t y = 0; y < height_; ++y)
        for (int32_t i = 0; i < width_ * bpp_; ++i) at(0, y)[i] = uint8_t(next(s));
}

void GuardedBuffer::bind() const { bind({0, 0, width_, height_}); }

void GuardedBuffer::bind(const Rect &v) const {
    Olvane_SetBuffer(const_cast<uint8_t *>(origin()), pitch_, format_);
    Olvane_SetBufferViewPort(v.left, v.top, v.right, v.bottom);
}

bool GuardedBuffer::pixel_of(size_t offset, int32_t *x, int32_t *y) const {
    if (offset < size_t(guard_)) return false;
    size_t span = size_t(std::abs(pitch_));
    size_t in = offset - size_t(guard_);
    // Bytes of the rear guard give a row past the last one, and padding gives a column past the
    // pixels: with span 48 and 40 pixel bytes, column 45 is padding.
    size_t row = in / span, col = in % span;
    if (row >= size_t(height_) || col >= size_t(width_) * size_t(bpp_)) return false;
    *y = pitch_ < 0 ? height_ - 1 - int32_t(row) : int32_t(row);
    *x = int32_t(col / size_t(bpp_));
    return true;
}

::testing::AssertionResult GuardedBuffer::unchanged_outside(const std::vector<uint8_t> &before,
                                                            const Rect &inside) const {
    for (size_t i = 0; i < block_.size(); ++i) {
        int32_t x = 0, y = 0;
        bool pixel = pixel_of(i, &x, &y);
        if (pixel && x >= inside.left && x < inside.right && y >= inside.top && y < inside.bottom) continue;
        if (block_[i] == before[i]) continue;
        std::ostringstream m;
        if (pixel)
            m << "pixel (" << x << ", " << y << ") changed outside [" << inside.left << ", " << inside.top << ", "
              << inside.right << ", " << inside.bottom << ")";
        else
            m << "guard or padding byte at block offset " << i << " changed (write outside the buffer)";
        return ::testing::AssertionFailure() << m.str();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult GuardedBuffer::unchanged(const std::vector<uint8_t> &before) const {
    // No pixel lies in the empty rectangle, so every byte is compared.
    return unchanged_outside(before, {0, 0, 0, 0});
}

::testing::AssertionResult GuardedBuffer::guards_intact() const {
    for (size_t i = 0; i < block_.size(); ++i) {
        int32_t x = 0, y = 0;
        if (!pixel_of(i, &x, &y) && block_[i] != pattern_[i])
            return ::testing::AssertionFailure() << "guard or padding byte at block offset " << i << " changed";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace quorb::test
