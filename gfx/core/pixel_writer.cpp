// The pixel writer: one pixel under one draw mode, the reference for every
// run routine.
#include "core/draw_mode.h"
#include "core/draw_state.h"

namespace olvane {
namespace {

using PixelFn = void (*)(uint8_t *p, uint32_t colour, ModeArgs args);

struct PixelWriterMaker {
    using Entry = PixelFn;
    template <class F, class Op>
    static constexpr Entry entry() {
        // ADD, SUB, AND and OR leave alpha-carrying pixels alone here.
        constexpr bool skipped = F::format == PIXFMT_ARGB && (Op::index == MODE_ADD || Op::index == MODE_SUB ||
                                                              Op::index == MODE_AND || Op::index == MODE_OR);
        if constexpr (skipped) {
            return nullptr;
        } else {
            return [](uint8_t *p, uint32_t colour, ModeArgs args) {
                uint32_t d = Op::reads_dest ? F::load(p) : 0;
                F::store(p, Op::template pixel<F, Top::Zero>(colour, d, args));
            };
        }
    }
};

constexpr auto pixel_writers = make_format_mode_table<PixelWriterMaker>();

}  // namespace
}  // namespace olvane

QUORB_API(void) Olvane_DrawPixel(int32_t x, int32_t y, uint32_t colour, int32_t mode) {
    using namespace olvane;
    const Buffer &b = draw_state.dest;
    if (!valid_format(b.format)) return;
    int m = mode_index(mode);
    ModeArgs args{draw_state.ink_alpha};
    if (m == MODE_BLEND) {
        if (args.alpha <= 0) return;
        if (args.alpha >= 255) m = MODE_SOLID;
    }
    if (PixelFn fn = pixel_writers[b.format][m]) fn(b.at(x, y), colour, args);
}
