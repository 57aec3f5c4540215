// Arithmetic on 0x00RRGGBB colours, channel by channel with no carry between
// channels. Shared by the colour exports and the rectangle effects.
#pragma once

#include <cstdint>

namespace olvane::colour {

constexpr uint32_t red(uint32_t c) { return c >> 16 & 255; }
constexpr uint32_t green(uint32_t c) { return c >> 8 & 255; }
constexpr uint32_t blue(uint32_t c) { return c & 255; }

constexpr uint32_t pack(uint32_t r, uint32_t g, uint32_t b) {
    return (r & 255) << 16 | (g & 255) << 8 | (b & 255);
}

// op(channel) for each channel; op returns the new channel, 0 ... 255.
template <typename Op>
constexpr uint32_t map_channels(uint32_t c, Op op) {
    return pack(op(red(c)), op(green(c)), op(blue(c)));
}

// op(channel of c1, channel of c2) for each channel.
template <typename Op>
constexpr uint32_t zip_channels(uint32_t c1, uint32_t c2, Op op) {
    return pack(op(red(c1), red(c2)), op(green(c1), green(c2)), op(blue(c1), blue(c2)));
}

// Perceived brightness, 0 ... 255, with weights summing to 1024.
constexpr uint32_t intensity(uint32_t r, uint32_t g, uint32_t b) {
    return (225 * (r & 255) + 723 * (g & 255) + 76 * (b & 255)) >> 10;
}

// Grey of equal brightness, weights summing to 1000.
constexpr uint32_t grey(uint32_t c) {
    const uint32_t g = (280 * red(c) + 630 * green(c) + 90 * blue(c)) / 1000;
    return g * 0x010101;
}

// Each channel times level / 256, saturating; level >= 0.
constexpr uint32_t scale_by_level(uint32_t c, uint32_t level) {
    return map_channels(c, [level](uint32_t ch) {
        const uint32_t v = (ch * level) >> 8;
        return v > 255 ? 255u : v;
    });
}

// Each channel times s / 256 (rounded toward minus infinity), clamped to 0 ... 255.
constexpr uint32_t scale_signed(uint32_t c, int32_t s) {
    return map_channels(c, [s](uint32_t ch) {
        const int64_t v = (static_cast<int64_t>(ch) * s) >> 8;
        return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    });
}

// c1 moved towards c2 by a / 256 per channel, 1 <= a <= 254; the top byte is 0.
constexpr uint32_t mix(uint32_t c1, uint32_t c2, int32_t a) {
    return zip_channels(c1, c2, [a](uint32_t ch1, uint32_t ch2) {
        const int32_t d = static_cast<int32_t>(ch2) - static_cast<int32_t>(ch1);
        return static_cast<uint32_t>(static_cast<int32_t>(ch1) + ((d * a) >> 8));
    });
}

// mix, with the ends returning the colours themselves, top byte included.
constexpr uint32_t blend(uint32_t c1, uint32_t c2, int32_t a) {
    if (a < 1) return c1;
    if (a > 254) return c2;
    return mix(c1, c2, a);
}

constexpr uint32_t add(uint32_t c1, uint32_t c2) {
    return zip_channels(c1, c2, [](uint32_t a, uint32_t b) { return a + b > 255 ? 255u : a + b; });
}
constexpr uint32_t subtract(uint32_t c1, uint32_t c2) {
    return zip_channels(c1, c2, [](uint32_t a, uint32_t b) { return a > b ? a - b : 0u; });
}
constexpr uint32_t multiply(uint32_t c1, uint32_t c2) {
    return zip_channels(c1, c2, [](uint32_t a, uint32_t b) { return (a * (b + 1)) >> 8; });
}
constexpr uint32_t half(uint32_t c1, uint32_t c2) { return ((c1 & 0xFEFEFE) + (c2 & 0xFEFEFE)) >> 1; }

}  // namespace olvane::colour
