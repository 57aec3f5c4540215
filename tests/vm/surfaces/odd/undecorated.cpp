// A graphics library of the wrong kind: beside decorated entries that would
// draw, it exports its set-up call undecorated. The VM must not use it.
#include <cstring>

#include "quorb_export.h"

#define ODD_EXPORTS(X)                                                                  \
    X(void *, Olvane_SetBuffer, 12, (void *pixels, int32_t pitch, int32_t format))      \
    X(int32_t, Olvane_SetBufferViewPort, 16, (int32_t l, int32_t t, int32_t r, int32_t b)) \
    X(void, Olvane_Box, 24, (int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, int32_t mode))

ODD_EXPORTS(QUORB_DECLARE_EXPORT)

namespace {
struct {
    unsigned char *pixels;
    int32_t pitch;
} g_dest;
}  // namespace

QUORB_API(void *) Olvane_SetBuffer(void *pixels, int32_t pitch, int32_t) {
    g_dest = {static_cast<unsigned char *>(pixels), pitch};
    return pixels;
}

QUORB_API(int32_t) Olvane_SetBufferViewPort(int32_t l, int32_t, int32_t, int32_t) { return l; }

// 16-bit rows, right and bottom exclusive: enough to show that it ran.
QUORB_API(void) Olvane_Box(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, int32_t) {
    for (int32_t y = y1; y < y2; ++y)
        for (int32_t x = x1; x < x2; ++x) std::memcpy(g_dest.pixels + y * g_dest.pitch + 2 * x, &colour, 2);
}

extern "C" QUORB_VISIBLE int32_t Olvane_Init_Lib() { return 1; }
