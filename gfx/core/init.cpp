// Library start-up: the MMX state and the tables every later call reads.
#if !defined(__EMSCRIPTEN__)
#include <cpuid.h>
#endif

#include "core/draw_state.h"
#include "polygons/textured.h"

namespace olvane {

bool cpu_has_mmx() {
#if defined(__EMSCRIPTEN__)
    return true;  // the web module is built for wasm SIMD, which every engine that loads it has
#else
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    return (d >> 23 & 1) != 0;
#endif
}

namespace {

template <int32_t Format>
uint32_t read_pixel(const uint8_t *row, int32_t x) {
    return read_back<Format>(row + x * FormatTraits<Format>::bytes);
}

// Codes 0 and 1 read 565 and 6 reads a 32-bit word, as callers of the table
// have always relied on.
void build_pixel_readers(PixelReader *readers) {
    readers[0] = read_pixel<PIXFMT_565>;
    readers[1] = read_pixel<PIXFMT_565>;
    readers[2] = read_pixel<PIXFMT_555>;
    readers[3] = read_pixel<PIXFMT_RGB24>;
    readers[4] = read_pixel<PIXFMT_XRGB>;
    readers[5] = read_pixel<PIXFMT_ARGB>;
    readers[6] = read_pixel<PIXFMT_XRGB>;
}

}  // namespace
}  // namespace olvane

using olvane::draw_state;

QUORB_API(int32_t) CPU_CheckMMX(void) { return olvane::cpu_has_mmx() ? 1 : 0; }

QUORB_API(int32_t) Olvane_SetMMXState(int32_t flag) {
    if (!olvane::cpu_has_mmx()) return 0;
    return draw_state.mmx = flag & 1;
}

QUORB_API(int32_t) Olvane_GetMMXState(void) { return draw_state.mmx; }

QUORB_API(int32_t) Olvane_Init_Lib(void) {
    draw_state.mmx = olvane::cpu_has_mmx() ? 1 : 0;
    olvane::build_circle_table(draw_state.circle_table);
    olvane::build_pixel_readers(draw_state.pixel_reader);
    // The per-format tables of the textured span routines and the texel-effect
    // table are filled here, after the tables above, once textured drawing
    // exists.
    olvane::init_textured_tables();
    return 1;
}
