// Span buffers in guarded word blocks, collision vertex buffers and small
// textures for the collision tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "quorb_olvane.h"

namespace quorb::test::collision {

// n words between two guard zones; the words start out as a fill pattern so
// that a test can tell which were written.
class Words {
public:
    static constexpr int32_t GUARD = 0x5A5A5A5A, FILL = 0x7E7E7E7E;
    static constexpr int G = 32;

    explicit Words(int64_t n) : n_(n), block_(size_t(n + 2 * G), GUARD) {
        std::fill(block_.begin() + G, block_.begin() + G + n, FILL);
    }
    int32_t *data() { return block_.data() + G; }
    const int32_t *data() const { return block_.data() + G; }
    int32_t operator[](int64_t i) const { return data()[i]; }
    int64_t size() const { return n_; }

    ::testing::AssertionResult guards_intact() const {
        for (int i = 0; i < G; ++i) {
            if (block_[i] != GUARD) return ::testing::AssertionFailure() << "guard word " << i - G << " written";
            if (block_[G + n_ + i] != GUARD)
                return ::testing::AssertionFailure() << "guard word " << n_ + i << " past the end written";
        }
        return ::testing::AssertionSuccess();
    }
    // The words up to the last one written.
    std::vector<int32_t> written() const {
        int64_t end = n_;
        while (end > 0 && data()[end - 1] == FILL) --end;
        return std::vector<int32_t>(data(), data() + end);
    }

private:
    int64_t n_;
    std::vector<int32_t> block_;
};

// A collision vertex buffer: x, y, u, v arrays of 8 words.
struct Vertices {
    int32_t w[32] = {};
    int32_t n = 0;
    Vertices &add(int32_t x, int32_t y, int32_t u = 0, int32_t v = 0) {
        w[n] = x, w[8 + n] = y, w[16 + n] = u, w[24 + n] = v;
        ++n;
        return *this;
    }
};

inline int bytes_of(int32_t format) { return format <= 2 ? 2 : format == 3 ? 3 : 4; }

// A texture with guard bytes around its rows, and each texel's "opaque"
// flag kept beside it for the models.
class Texture {
public:
    Texture(int32_t w, int32_t h, int32_t format, int32_t extra_pitch = 0)
        : w_(w), h_(h), format_(format), pitch_(w * bytes_of(format) + extra_pitch),
          block_(size_t(pitch_ * h + 2 * GUARD_BYTES), 0xA5), opaque_(size_t(w * h), false) {}

    static constexpr int GUARD_BYTES = 256;

    int32_t width() const { return w_; }
    int32_t height() const { return h_; }
    int32_t format() const { return format_; }
    int32_t pitch() const { return pitch_; }
    uint8_t *pixels() { return block_.data() + GUARD_BYTES; }

    // Stores a raw value (16-bit word, 0x00RRGGBB for 24-bit, 32-bit word).
    void set(int32_t x, int32_t y, uint32_t value, bool is_opaque) {
        uint8_t *p = pixels() + y * pitch_ + x * bytes_of(format_);
        if (format_ == 3) {
            p[0] = uint8_t(value >> 16), p[1] = uint8_t(value >> 8), p[2] = uint8_t(value);
        } else {
            std::memcpy(p, &value, size_t(bytes_of(format_)));
        }
        opaque_[size_t(y * w_ + x)] = is_opaque;
    }
    bool opaque(int32_t x, int32_t y) const { return opaque_[size_t(y * w_ + x)]; }

    // Makes it the library's source buffer.
    void bind() { Olvane_SetSrcBuffer(pixels(), pitch_, format_); }

private:
    int32_t w_, h_, format_, pitch_;
    std::vector<uint8_t> block_;
    std::vector<bool> opaque_;
};

// The raw mask value of 0x00RRGGBB in a texture format, and a raw opaque
// value that differs from it (written out from the format layouts).
inline uint32_t raw_mask(uint32_t c, int32_t format) {
    uint32_t r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
    if (format == 1) return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    if (format == 2) return (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    if (format == 3 || format == 4) return c & 0xFFFFFF;
    return c;
}

}  // namespace quorb::test::collision
