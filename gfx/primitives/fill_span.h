// Fill spans, the scratch list shape code gathers them in, and the two span
// fillers that draw such a list.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace olvane {

// One row of a filled shape: columns x_left … x_right - 1 of row y. The
// Gouraud filler reads the end colours (0x00RRGGBB); the texture words are
// for textured spans.
struct FillSpan {
    int32_t y;
    int32_t x_left;
    int32_t left_colour;
    int32_t u;  // texel coordinates at x_left and their steps, 16.16
    int32_t v;
    int32_t x_right;
    int32_t right_colour;
    int32_t u_step;
    int32_t v_step;
};
static_assert(sizeof(FillSpan) == 36, "a fill span is nine 32-bit words");

// The library's one scratch array of fill spans.
struct FillSpanList {
    FillSpan *spans = nullptr;
    int32_t capacity = 0;  // in spans
    // Given back when the library is unloaded, so that a host that loads and
    // unloads it does not lose the block each time.
    ~FillSpanList() {
        std::free(spans);
        spans = nullptr;
        capacity = 0;
    }
};

extern FillSpanList fill_span_list;

// Room for at least count spans; contents are not kept when the list grows.
// Null (capacity 0) when the memory cannot be had. The block is valid until
// the next ensure.
FillSpan *ensure_fill_spans(int32_t count);

// Fills every span with colour (already in the destination format) under
// mode, in list order.
void flat_fill_spans(const FillSpan *spans, int32_t count, uint32_t colour, int32_t mode);

// Fills every span with colours interpolated from its left colour to its
// right colour. spare is ignored.
void gouraud_fill_spans(const FillSpan *spans, int32_t count, int32_t spare, int32_t mode);

}  // namespace olvane
