// The five pixel formats and the colour conversions every routine shares.
#pragma once

#include <cstdint>
#include <cstring>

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

// ---- Per-format traits --------------------------------------------------
// Every per-format routine is a template over one of these. A pixel's value
// is what rgb_for_buffer produces for the format: 16-bit words, 0x00RRGGBB
// for RGB24 (stored as the bytes red, green, blue), 32-bit words.

struct Channel {
    int shift;  // lowest bit of the field in the pixel value
    int bits;   // field width
    constexpr uint32_t max() const { return (1u << bits) - 1; }
};

template <int32_t Format>
struct FormatTraits;

template <>
struct FormatTraits<PIXFMT_565> {
    static constexpr int32_t format = PIXFMT_565;
    static constexpr int bytes = 2;
    static constexpr Channel channels[3] = {{11, 5}, {5, 6}, {0, 5}};
    static constexpr uint32_t channel_bits = 0xFFFF;  // bits owned by the three channels
    static constexpr bool has_top_byte = false;       // 32-bit word with a byte beyond the colour
    static constexpr bool half_of_sum = false;        // HALF as floor((c + d) / 2) per channel
    static uint32_t load(const uint8_t *p) { uint16_t v; std::memcpy(&v, p, 2); return v; }
    static void store(uint8_t *p, uint32_t v) { uint16_t w = uint16_t(v); std::memcpy(p, &w, 2); }
};

template <>
struct FormatTraits<PIXFMT_555> {
    static constexpr int32_t format = PIXFMT_555;
    static constexpr int bytes = 2;
    static constexpr Channel channels[3] = {{10, 5}, {5, 5}, {0, 5}};
    static constexpr uint32_t channel_bits = 0x7FFF;
    static constexpr bool has_top_byte = false;
    static constexpr bool half_of_sum = false;
    static uint32_t load(const uint8_t *p) { uint16_t v; std::memcpy(&v, p, 2); return v; }
    static void store(uint8_t *p, uint32_t v) { uint16_t w = uint16_t(v); std::memcpy(p, &w, 2); }
};

template <>
struct FormatTraits<PIXFMT_RGB24> {
    static constexpr int32_t format = PIXFMT_RGB24;
    static constexpr int bytes = 3;
    static constexpr Channel channels[3] = {{16, 8}, {8, 8}, {0, 8}};
    static constexpr uint32_t channel_bits = 0xFFFFFF;
    static constexpr bool has_top_byte = false;
    static constexpr bool half_of_sum = true;
    static uint32_t load(const uint8_t *p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }
    static void store(uint8_t *p, uint32_t v) {
        p[0] = uint8_t(v >> 16);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v);
    }
};

struct Word32Traits {
    static constexpr int bytes = 4;
    static constexpr Channel channels[3] = {{16, 8}, {8, 8}, {0, 8}};
    static constexpr Channel top{24, 8};
    static constexpr uint32_t channel_bits = 0xFFFFFF;
    static constexpr bool has_top_byte = true;
    static constexpr bool half_of_sum = false;
    static uint32_t load(const uint8_t *p) { uint32_t v; std::memcpy(&v, p, 4); return v; }
    static void store(uint8_t *p, uint32_t v) { std::memcpy(p, &v, 4); }
};
template <>
struct FormatTraits<PIXFMT_XRGB> : Word32Traits {
    static constexpr int32_t format = PIXFMT_XRGB;
};
template <>
struct FormatTraits<PIXFMT_ARGB> : Word32Traits {
    static constexpr int32_t format = PIXFMT_ARGB;
};

// Read-back colour of the pixel at p (0x00RRGGBB; 32-bit words whole).
template <int32_t Format>
inline uint32_t read_back(const uint8_t *p) {
    using F = FormatTraits<Format>;
    if constexpr (Format == PIXFMT_RGB24) return F::load(p);  // already 0x00RRGGBB
    else return buffer_to_rgb(F::load(p), Format);
}

}  // namespace olvane
