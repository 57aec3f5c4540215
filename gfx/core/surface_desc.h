// Surface descriptors made inside the library.
#pragma once

#include <cstdint>

#include "quorb_olvane.h"

namespace olvane {

// A descriptor created and freed together with its own block of
// pitch × height bytes (not cleared). Null when pitch, width or height is
// below 1 or an allocation fails.
OlvaneSurfaceDesc *create_owned_desc(int32_t format, int32_t pitch, int32_t width, int32_t height);
// Frees the pixel block and the descriptor: 1, or 0 for null.
int32_t destroy_owned_desc(OlvaneSurfaceDesc *desc);

}  // namespace olvane
