// Binding of the graphics library: the memory manager binds it when it opens
// and releases it when it closes.
#pragma once

namespace quorb::surfaces {

// True when the graphics library was loaded and its entries looked up.
bool bind_graphics_library();
void release_graphics_library();

}  // namespace quorb::surfaces
