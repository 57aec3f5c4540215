// No graphics library is bound yet: drawing commands find no entries.
#include "surfaces/binding.h"

namespace quorb::surfaces {

bool bind_graphics_library() { return false; }
void release_graphics_library() {}

}  // namespace quorb::surfaces
