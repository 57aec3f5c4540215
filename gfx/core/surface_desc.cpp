// Surface descriptors: heap records describing any pixel buffer.
#include "core/surface_desc.h"

#include <algorithm>
#include <cstdlib>

namespace olvane {

namespace {

int32_t pitch_shift(int32_t pitch) {
    for (int k = 0; k <= 23; ++k)
        if (pitch == (int32_t(1) << k)) return k;
    return 0;
}

OlvaneSurfaceDesc *new_desc(int32_t format, void *pixels, int32_t pitch, int32_t width, int32_t height) {
    auto *d = static_cast<OlvaneSurfaceDesc *>(std::calloc(1, sizeof(OlvaneSurfaceDesc)));
    if (!d) return nullptr;
    d->format = format;
    d->pixels = static_cast<uint8_t *>(pixels);
    d->pitch = pitch;
    d->pitch_shift = pitch_shift(pitch);
    d->width = width;
    d->height = height;
    d->vp_right = width;
    d->vp_bottom = height;
    return d;
}

}  // namespace

OlvaneSurfaceDesc *create_owned_desc(int32_t format, int32_t pitch, int32_t width, int32_t height) {
    if (pitch < 1 || width < 1 || height < 1) return nullptr;
    void *pixels = std::malloc(size_t(pitch) * size_t(height));
    if (!pixels) return nullptr;
    OlvaneSurfaceDesc *d = new_desc(format, pixels, pitch, width, height);
    if (!d) std::free(pixels);
    return d;
}

int32_t destroy_owned_desc(OlvaneSurfaceDesc *desc) {
    if (!desc) return 0;
    std::free(desc->pixels);
    std::free(desc);
    return 1;
}

}  // namespace olvane

static_assert(sizeof(OlvaneSurfaceDesc) == 44, "a descriptor is eleven 32-bit words");

QUORB_API(OlvaneSurfaceDesc *) Olvane_AllocSurfaceDesc(int32_t format, void *pixels, int32_t pitch, int32_t width,
                                                      int32_t height) {
    return olvane::new_desc(format, pixels, pitch, width, height);
}

QUORB_API(int32_t) Olvane_FreeSurfaceDesc(OlvaneSurfaceDesc *desc) {
    std::free(desc);
    return 1;
}

QUORB_API(OlvaneSurfaceDesc *) Olvane_SetSurfaceDescVP(OlvaneSurfaceDesc *desc, int32_t x1, int32_t y1, int32_t x2,
                                                      int32_t y2) {
    if (!desc) return nullptr;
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

QUORB_API(int32_t) Olvane_GetSurfaceDescType(OlvaneSurfaceDesc *desc) { return desc ? desc->format : 0; }
