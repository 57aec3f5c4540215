// Descriptors that own their pixel block (scratch surfaces of effects).
#include <cstdlib>

#include "core/surface_desc.h"

namespace olvane {

OlvaneSurfaceDesc *create_owned_desc(int32_t format, int32_t pitch, int32_t width, int32_t height) {
    if (pitch < 1 || width < 1 || height < 1) return nullptr;
    void *pixels = std::malloc(size_t(pitch) * size_t(height));
    if (!pixels) return nullptr;
    OlvaneSurfaceDesc *d = new_desc(format, pixels, pitch, width, height);
    // new_desc leaves the block alone when it fails, so it is released here or it would leak.
    if (!d) std::free(pixels);
    return d;
}

int32_t destroy_owned_desc(OlvaneSurfaceDesc *desc) {
    if (!desc) return 0;
    // The block goes first, since its address is read from the record freed next.
    std::free(desc->pixels);
    std::free(desc);
    return 1;
}

}  // namespace olvane
