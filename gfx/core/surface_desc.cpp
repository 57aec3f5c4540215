// Surface descriptors: heap records describing any pixel buffer.
#include "core/surface_desc.h"

#include <algorithm>
#include <cstdlib>

// Holds only with 4-byte pointers, as one word is the pixel address.
static_assert(sizeof(OlvaneSurfaceDesc) == 44, "a descriptor is eleven 32-bit words");

QUORB_API(OlvaneSurfaceDesc *) Olvane_AllocSurfaceDesc(int32_t format, void *pixels, int32_t pitch, int32_t width,
                                                      int32_t height) {
    return olvane::new_desc(format, pixels, pitch, width, height);
}

QUORB_API(int32_t) Olvane_FreeSurfaceDesc(OlvaneSurfaceDesc *desc) {
    // Only the record goes, not the pixels it points to; null also gives 1.
    std::free(desc);
    return 1;
}

QUORB_API(OlvaneSurfaceDesc *) Olvane_SetSurfaceDescVP(OlvaneSurfaceDesc *desc, int32_t x1, int32_t y1, int32_t x2,
                                                      int32_t y2) {
    if (!desc) return nullptr;
    // x1 = 10, x2 = 2 stores left 2, right 10. Nothing is cut to the picture here; covered() does
    // that for the effects.
    desc->vp_left = std::min(x1, x2);
    desc->vp_top = std::min(y1, y2);
    desc->vp_right = std::max(x1, x2);
    desc->vp_bottom = std::max(y1, y2);
    return desc;
}

QUORB_API(OlvaneSurfaceDesc *) Olvane_SetSurfaceDescMaskColour(OlvaneSurfaceDesc *desc, int32_t colour) {
    if (desc) desc->mask_colour = colour;
    return desc;
}

// 0 is no valid format, so it can stand for null.
QUORB_API(int32_t) Olvane_GetSurfaceDescType(OlvaneSurfaceDesc *desc) { return desc ? desc->format : 0; }
