// Surfaces as the drawing commands see them: a screen or an image bank, the
// VM-wide current surface, locking and the lock-draw-unlock sequence.
#pragma once

#include <cstdint>

#include "platform/directx.h"
#include "quorb_olvane.h"
#include "quorb_vm.h"

namespace quorb::surfaces {

constexpr int32_t kVideo = 1;
constexpr int32_t kFx = 2;
constexpr int32_t kTexture = 4;
constexpr int32_t kSysMem = 0x100;

// The fields both records share, found by the surface's kind. Valid only
// until the bank is freed or resized.
struct Surface {
    int32_t handle;
    QuorbScreenRecord *screen;  // exactly one of screen and image is set
    QuorbImageRecord *image;
    int32_t *size;              // width, height, depth
    QuorbViewport *viewport;
    QuorbLockRecord *lock;
    int32_t *type_pair;         // image type, render-to

    int32_t width() const { return size[0]; }
    int32_t height() const { return size[1]; }
    int32_t render_to() const { return type_pair[1]; }
    bool drawable() const { return render_to() == kVideo || render_to() == kFx || render_to() == kTexture; }
};

// A bank of type 8 or 9 large enough for its record. False for handle 0,
// freed banks and anything else.
bool find_surface(int32_t handle, Surface &out);
bool find_image(int32_t handle, Surface &out);
bool find_screen(int32_t handle, Surface &out);

// The DirectDraw surface drawn through: a screen's display surface, an
// image's video or texture surface by its render-to; null otherwise.
dx::IDirectDrawSurface7 *gfx_surface(const Surface &s);

// The VM-wide choices. The addresses point into the current surface's own
// record; they are refreshed from the handle whenever a command runs, so a
// bank freed behind the VM's back is never touched.
struct CurrentSurface {
    int32_t surface;
    QuorbViewport *viewport;
    QuorbLockRecord *lock;
    int32_t *type_pair;
    int32_t blitfx_surface;
};
extern CurrentSurface g_current;

// The current surface, when there is one that still names a surface.
bool current_surface(Surface &out);
void set_current_surface(int32_t handle);
// Forgets every choice (the memory manager is closing).
void forget_surfaces();

bool lock_surface(const Surface &s);
bool unlock_surface(const Surface &s);

// Locks s unless it is locked already; *locked_here tells whether this call
// locked it. False when s is not locked afterwards.
bool ensure_locked(const Surface &s, bool *locked_here);
void unlock_if(const Surface &s, bool locked_here);

// The lock-draw-unlock sequence on the current surface: draw runs with the
// surface locked and set as the library's destination buffer. False (and
// draw not run) when there is no drawable current surface, no buffer entry
// or the lock fails.
template <class Draw>
bool draw_on_current(Draw &&draw);

// A surface descriptor of a locked surface, for the library routines that
// take one in place of the destination buffer: its lock record's pixels,
// pitch and format, its size, viewport and mask colour (images only).
inline OlvaneSurfaceDesc describe_locked(const Surface &s) {
    OlvaneSurfaceDesc d{};
    d.format = s.lock->format;
    d.pixels = s.lock->pixels;
    d.pitch = s.lock->pitch;
    for (int k = 0; k <= 23; ++k)
        if (d.pitch == (int32_t(1) << k)) d.pitch_shift = k;
    d.width = s.width();
    d.height = s.height();
    d.mask_colour = s.image ? s.image->mask_colour : 0;
    d.vp_left = s.viewport->left;
    d.vp_top = s.viewport->top;
    d.vp_right = s.viewport->right;
    d.vp_bottom = s.viewport->bottom;
    return d;
}

// Ordered rectangle helpers.
inline int32_t min32(int32_t a, int32_t b) { return a < b ? a : b; }
inline int32_t max32(int32_t a, int32_t b) { return a > b ? a : b; }

}  // namespace quorb::surfaces

#include "surfaces/binding.h"

namespace quorb::surfaces {

template <class Draw>
bool draw_on_current(Draw &&draw) {
    Surface s;
    if (!current_surface(s) || !s.drawable() || !gfx().set_buffer) return false;
    bool locked_here = false;
    if (!ensure_locked(s, &locked_here)) return false;
    gfx().set_buffer(s.lock->pixels, s.lock->pitch, s.lock->format);
    draw(s);
    unlock_if(s, locked_here);
    return true;
}

}  // namespace quorb::surfaces
