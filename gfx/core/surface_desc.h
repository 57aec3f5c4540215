// Surface descriptors made inside the library.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "quorb_olvane.h"

namespace olvane {

// k when pitch = 2^k for k 0 … 23, else 0: rows can then be stepped by shifting.
inline int32_t pitch_shift(int32_t pitch) {
    for (int k = 0; k <= 23; ++k)
        if (pitch == (int32_t(1) << k)) return k;
    return 0;
}

// A new descriptor on the given pixels with the whole buffer as viewport and
// mask colour 0; null when the allocation fails.
inline OlvaneSurfaceDesc *new_desc(int32_t format, void *pixels, int32_t pitch, int32_t width, int32_t height) {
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

// A descriptor created and freed together with its own block of
// pitch × height bytes (not cleared). Null when pitch, width or height is
// below 1 or an allocation fails.
OlvaneSurfaceDesc *create_owned_desc(int32_t format, int32_t pitch, int32_t width, int32_t height);
// Frees the pixel block and the descriptor: 1, or 0 for null.
int32_t destroy_owned_desc(OlvaneSurfaceDesc *desc);

}  // namespace olvane
