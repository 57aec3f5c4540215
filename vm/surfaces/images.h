// Image representations shared by the lifecycle and drawing commands.
#pragma once

#include <cstdint>

#include "surfaces/surface.h"

namespace quorb::surfaces {

// Bytes per row of an FX buffer of the given width and format: always 1 to
// 8 bytes beyond the pixels. 0 when the row would not fit in 31 bits.
int32_t fx_pitch(int32_t width, int32_t format);

// A colour 0x00RRGGBB as a pixel value of the given format.
uint32_t colour_for_format(uint32_t colour, int32_t format);

// New DirectDraw surfaces of w x h for an image of the screen, made as image
// creation makes them; null when they cannot be made.
dx::IDirectDrawSurface7 *new_video_surface(const QuorbScreenRecord *screen, int32_t w, int32_t h, bool sysmem);
dx::IDirectDrawSurface7 *new_texture_surface(const QuorbScreenRecord *screen, int32_t w, int32_t h);

}  // namespace quorb::surfaces
