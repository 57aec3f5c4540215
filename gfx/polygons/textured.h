// Textured drawing: the span pipeline's scratch lines, the routine tables
// set up at start-up, and the row operations other effects reuse.
#pragma once

#include <cstdint>

#include "pixel_format.h"
#include "primitives/fill_span.h"
#include "quorb_olvane.h"

namespace olvane {

constexpr int32_t TEXEL_LINE = 4096;          // longest piece of a span fetched at once
constexpr int32_t RUN_PAIRS = TEXEL_LINE / 2;  // most runs a full texel line can hold
constexpr int OUTPUT_MODES = 6;                // 0 none, 1 copy … 5 subtract
constexpr int TEXEL_EFFECT_TYPES = 16;

// Output flags handed to the output routines.
constexpr uint32_t OUT_MASKED = 1;      // the record's masked flag
constexpr uint32_t OUT_ALPHA_SRC = 2;   // the source carries per-pixel alpha
constexpr int OUT_LEVEL_SHIFT = 16;     // bits 16 … 23: blend level of output mode 2

struct TexelRun {
    int32_t offset;  // first pixel of the run within the span
    int32_t length;
};

// Writes one span from the texel line and the run table.
using OutputFn = void (*)(const OlvaneSurfaceDesc *dest, int32_t x, int32_t y, int32_t width, int32_t run_words,
                          uint32_t mask, uint32_t flags);
// Nearest texels of one row: count texels from (u, v), stepping per texel.
using RowFetchFn = void (*)(const OlvaneSurfaceDesc *src, uint32_t *texels, int32_t count, int32_t u, int32_t v,
                            int32_t du, int32_t dv);
// Fetch into the texel line and the run table; returns the run word count.
using RunFetchFn = int32_t (*)(const OlvaneSurfaceDesc *src, int32_t count, int32_t u, int32_t v, int32_t du,
                               int32_t dv);
using BilinearFn = uint32_t (*)(const OlvaneSurfaceDesc *src, int32_t u, int32_t v, uint32_t mask);
using TexelEffectFn = void (*)(const OlvaneTexelEffect &e, int32_t n);
// 0x00RRGGBB texels (whole words from 32-bit sources) to a destination row.
using TexelWriteFn = void (*)(uint8_t *p, const uint32_t *texels, int32_t n, uint32_t mask, uint32_t flags);

// Everything textured drawing keeps between its steps: the lines of one span
// piece and the routine tables filled by the library's start-up.
struct TexturedState {
    uint32_t texel_line[TEXEL_LINE];
    uint32_t gouraud_line[TEXEL_LINE];
    TexelRun runs[RUN_PAIRS];

    OutputFn output[OUTPUT_MODES][6];  // by output mode, then destination format
    RowFetchFn row_fetch[6];           // by source format
    RunFetchFn masked_fetch[6];
    RunFetchFn filtered_fetch[6];
    BilinearFn bilinear[6];
    TexelWriteFn texel_writer[6];      // by destination format
    TexelEffectFn effects[TEXEL_EFFECT_TYPES];
};

extern TexturedState textured_state;

// Fills the tables above; called by the library's start-up.
void init_textured_tables();
void init_texel_effects(TexelEffectFn *table);
void init_output_routines(OutputFn (*table)[6]);
void init_texel_writers(TexelWriteFn *table);

// Runs every effect of the list on n texels, in list order.
void run_texel_effects(const OlvaneSpriteDrawMode &rec, int32_t n);

// The textured span pipeline: draws count spans of src onto dest under rec.
void draw_textured_spans(const OlvaneSurfaceDesc *dest, const OlvaneSurfaceDesc *src, const FillSpan *spans,
                         int32_t count, const OlvaneSpriteDrawMode *rec);

// Nearest texels of one row into texels (count at most anything: no line).
void fetch_texel_row(const OlvaneSurfaceDesc *src, uint32_t *texels, int32_t count, int32_t u, int32_t v, int32_t du,
                     int32_t dv);
// Writes count texels to row y of dest from column x. flags 0 writes every
// texel; OUT_MASKED leaves out texels equal to mask.
void write_texel_row(const OlvaneSurfaceDesc *dest, const uint32_t *texels, int32_t count, int32_t x, int32_t y,
                     uint32_t mask, uint32_t flags);

// One bilinear sample at (u, v), 16.16; 0 when a tap has the mask colour.
uint32_t bilinear_texel(const OlvaneSurfaceDesc *src, int32_t u, int32_t v, uint32_t mask);

// The source's mask colour cut to what its format holds.
constexpr uint32_t reduced_mask(const OlvaneSurfaceDesc *src) {
    return reduce_to_format(uint32_t(src->mask_colour), src->format);
}

}  // namespace olvane
