// The five pixel formats and the colour conversions every routine shares.
#pragma once

#include <cstdint>

namespace olvane {

enum PixelFormat : int32_t {
    PIXFMT_565 = 1,
    PIXFMT_555 = 2,
    PIXFMT_RGB24 = 3,
    PIXFMT_XRGB = 4,
    PIXFMT_ARGB = 5,
};

constexpr bool valid_format(int32_t format) { return format >= PIXFMT_565 && format <= PIXFMT_ARGB; }

constexpr int bytes_per_pixel(int32_t format) {
    switch (format) {
        case PIXFMT_565:
        case PIXFMT_555: return 2;
        case PIXFMT_RGB24: return 3;
        case PIXFMT_XRGB:
        case PIXFMT_ARGB: return 4;
        default: return 0;
    }
}

constexpr uint32_t rgb_to_565(uint32_t c) {
    return ((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F);
}
constexpr uint32_t rgb_to_555(uint32_t c) {
    return ((c >> 9) & 0x7C00) | ((c >> 6) & 0x03E0) | ((c >> 3) & 0x001F);
}

// 0x00RRGGBB to the destination's pixel value.
constexpr uint32_t rgb_for_buffer(uint32_t c, int32_t format) {
    switch (format) {
        case PIXFMT_565: return rgb_to_565(c);
        case PIXFMT_555: return rgb_to_555(c);
        case PIXFMT_RGB24: return c & 0xFFFFFF;
        default: return c;
    }
}

// A pixel value back to 0x00RRGGBB; the freed low bits read as zero. For
// RGB24, p is the three stored bytes loaded little-endian (byte0, the red one, lowest).
constexpr uint32_t buffer_to_rgb(uint32_t p, int32_t format) {
    switch (format) {
        case PIXFMT_565: return ((p >> 11 & 0x1F) << 19) | ((p >> 5 & 0x3F) << 10) | ((p & 0x1F) << 3);
        case PIXFMT_555: return ((p >> 10 & 0x1F) << 19) | ((p >> 5 & 0x1F) << 11) | ((p & 0x1F) << 3);
        case PIXFMT_RGB24: return ((p & 0xFF) << 16) | (p & 0xFF00) | (p >> 16 & 0xFF);
        default: return p;
    }
}

// 0x00RRGGBB reduced to what the format can hold (for mask-colour compares).
constexpr uint32_t reduce_to_format(uint32_t c, int32_t format) {
    switch (format) {
        case PIXFMT_565: return c & 0xF8FCF8;
        case PIXFMT_555: return c & 0xF8F8F8;
        case PIXFMT_RGB24: return c & 0xFFFFFF;
        default: return c;
    }
}

static_assert(rgb_for_buffer(0xFFFFFF, PIXFMT_565) == 0xFFFF);
static_assert(rgb_for_buffer(0xFFFFFF, PIXFMT_555) == 0x7FFF);
static_assert(buffer_to_rgb(0xFFFF, PIXFMT_565) == 0xF8FCF8);
static_assert(buffer_to_rgb(0x7FFF, PIXFMT_555) == 0xF8F8F8);

}  // namespace olvane
