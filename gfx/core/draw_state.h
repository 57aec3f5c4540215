// The library-wide drawing state: where drawing goes, what it may touch,
// and the tables built at start-up.
#pragma once

#include <cstdint>

#include "pixel_format.h"
#include "quorb_olvane.h"

namespace olvane {

struct Buffer {
    uint8_t *pixels;
    int32_t pitch;   // signed distance in bytes between two rows
    int32_t format;  // pixel format code; anything but 1 … 5 draws nothing

    uint8_t *row(int32_t y) const { return pixels + y * pitch; }
    uint8_t *at(int32_t x, int32_t y) const { return row(y) + x * bytes_per_pixel(format); }
};

struct Viewport {
    int32_t left, top, right, bottom;  // right and bottom exclusive

    bool contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// Reads pixel x of a row back as 0x00RRGGBB.
using PixelReader = uint32_t (*)(const uint8_t *row, int32_t x);

constexpr int DEBUG_SLOTS = 496;
constexpr int CIRCLE_TABLE_SIZE = 16384;
constexpr int PIXEL_READER_SLOTS = 7;  // format codes 0 … 6

struct DrawState {
    Buffer dest{};
    // Follows dest and viewport, for the routines that take descriptors.
    OlvaneSurfaceDesc dest_desc{};
    Buffer src{};
    Buffer src_blend{};
    Viewport viewport{};
    int32_t ink_alpha = 255;
    int32_t mmx = 0;  // 1 selects the fast (vector) paths
    int32_t debug[DEBUG_SLOTS]{};
    // Entry k = floor(sqrt(16384^2 - (k + 1)^2)): half-widths of circles.
    int32_t circle_table[CIRCLE_TABLE_SIZE]{};
    PixelReader pixel_reader[PIXEL_READER_SLOTS]{};
};

extern DrawState draw_state;

// The processor reports MMX (CPUID function 1, EDX bit 23).
bool cpu_has_mmx();

// Fills table[k] = floor(sqrt(16384^2 - (k + 1)^2)) for k = 0 … 16383.
void build_circle_table(int32_t *table);

}  // namespace olvane
