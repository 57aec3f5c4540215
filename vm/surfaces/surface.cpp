// Screen and image records, the current surface and locking.
#include "surfaces/surface.h"

#include <utility>

#include "banks/bank_table.h"
#include "quorb_vm.h"

namespace quorb::surfaces {

// Every entry point here starts from a bank handle, turns it into a Surface view whose pointers
// lead straight into the bank's memory, and then reads, locks or unlocks through that view. This
// state holds the VM-wide selection as a handle plus cached addresses, and the handle is looked up
// again before the addresses are relied on. Pixel addresses are meaningful only while the lock
// record says locked, so drawing goes lock, set buffer, draw, unlock.
CurrentSurface g_current{};

namespace bk = quorb::banks;

namespace {

// A bank too small for its record is no surface: its fields would lie
// outside the memory.
bool fill(int32_t handle, int16_t want, Surface &out) {
    const bk::Bank *b = bk::find(handle);
    if (!b) return false;
    // A want of 0 accepts either kind; a specific type rejects the other even when the bank itself
    // is valid.
    if (b->type == bk::kScreen && (want == 0 || want == bk::kScreen) &&
        b->size >= static_cast<int32_t>(sizeof(QuorbScreenRecord))) {
        auto *r = reinterpret_cast<QuorbScreenRecord *>(b->memory);
        // The address of width serves as the start of a three-value array and that of image_type
        // as a pair, so width, height and depth must stay adjacent in the record, as must
        // image_type and render_to.
        out = Surface{handle, r, nullptr, &r->width, &r->viewport, &r->lock, &r->image_type};
        return true;
    }
    if (b->type == bk::kImage && (want == 0 || want == bk::kImage) &&
        b->size >= static_cast<int32_t>(sizeof(QuorbImageRecord))) {
        auto *r = reinterpret_cast<QuorbImageRecord *>(b->memory);
        out = Surface{handle, nullptr, r, &r->width, &r->viewport, &r->lock, &r->image_type};
        return true;
    }
    return false;
}

}  // namespace

bool find_surface(int32_t handle, Surface &out) { return fill(handle, 0, out); }
bool find_image(int32_t handle, Surface &out) { return fill(handle, bk::kImage, out); }
bool find_screen(int32_t handle, Surface &out) { return fill(handle, bk::kScreen, out); }

// The screen case comes first because s.image is null there. An image drawn through its FX buffer
// has no DirectDraw surface and gives null.
dx::IDirectDrawSurface7 *gfx_surface(const Surface &s) {
    if (s.screen) return static_cast<dx::IDirectDrawSurface7 *>(s.screen->display_surface);
    if (s.image->render_to == kVideo) return static_cast<dx::IDirectDrawSurface7 *>(s.image->video_surface);
    if (s.image->render_to == kTexture) return static_cast<dx::IDirectDrawSurface7 *>(s.image->texture_surface);
    return nullptr;
}

bool current_surface(Surface &out) {
    CurrentSurface &c = g_current;
    if (c.surface && find_surface(c.surface, out)) {
        // The bank's memory may have moved since the last command, so the cached addresses are
        // replaced by those just found.
        c.viewport = out.viewport;
        c.lock = out.lock;
        c.type_pair = out.type_pair;
        return true;
    }
    // A handle that no longer names a surface is dropped for good, so a later bank reusing the
    // number is not picked up by accident. The blit FX choice is left alone.
    c.surface = 0;
    c.viewport = nullptr;
    c.lock = nullptr;
    c.type_pair = nullptr;
    return false;
}

// A handle that names no surface deselects the current one instead of keeping the old choice.
void set_current_surface(int32_t handle) {
    CurrentSurface &c = g_current;
    Surface s;
    if (!find_surface(handle, s)) {
        c.surface = 0;
        c.viewport = nullptr;
        c.lock = nullptr;
        c.type_pair = nullptr;
        return;
    }
    c.surface = handle;
    c.viewport = s.viewport;
    c.lock = s.lock;
    c.type_pair = s.type_pair;
    // The library keeps its own viewport, so it is told about the new surface's; the entry may be
    // absent, hence the test.
    if (gfx().set_viewport) gfx().set_viewport(s.viewport->left, s.viewport->top, s.viewport->right, s.viewport->bottom);
}

void forget_surfaces() { g_current = CurrentSurface{}; }

bool lock_surface(const Surface &s) {
    QuorbLockRecord &l = *s.lock;
    // Locks do not nest: a second lock fails and leaves the first in force. Callers that may
    // already hold one go through ensure_locked.
    if (l.locked) return false;
    const int32_t to = s.render_to();
    if (to == kVideo || to == kTexture) {
        dx::IDirectDrawSurface7 *dd = gfx_surface(s);
        if (!dd) return false;
        dx::DDSURFACEDESC2 desc{};
        // DirectDraw rejects a descriptor whose size field is not filled in before the call.
        desc.size = sizeof desc;
        if (dd->Lock(nullptr, &desc, dx::DDLOCK_WAIT, nullptr) != dx::DD_OK) return false;
        // The record is marked only after Lock succeeds, so a failure leaves it unlocked with its
        // old pixels and pitch. The format field is not written by locking.
        l.locked = 1;
        l.pixels = static_cast<uint8_t *>(desc.surface);
        l.pitch = desc.pitch;
        return true;
    }
    // An FX buffer is plain memory, so locking it only copies its address and pitch into the lock
    // record. Only image records have these fields, so a screen fails here.
    if (to == kFx && s.image) {
        l.locked = 1;
        l.pixels = s.image->fx_pixels;
        l.pitch = s.image->fx_pitch;
        return true;
    }
    return false;
}

bool unlock_surface(const Surface &s) {
    QuorbLockRecord &l = *s.lock;
    if (!l.locked) return false;
    // The render-to value is read afresh, so it must not change between lock and unlock, or the
    // call would go to a different surface than the one locked.
    const int32_t to = s.render_to();
    if (to == kVideo || to == kTexture) {
        dx::IDirectDrawSurface7 *dd = gfx_surface(s);
        // When Unlock fails the record stays marked as locked, so the unlock can be tried again.
        if (!dd || dd->Unlock(nullptr) != dx::DD_OK) return false;
    } else if (to != kFx) {
        return false;
    }
    // Pixels and pitch keep their old values; the locked flag alone tells whether they may be
    // used.
    l.locked = 0;
    return true;
}

bool ensure_locked(const Surface &s, bool *locked_here) {
    *locked_here = false;
    // Reporting a lock that was already held as not taken here makes unlock_if leave it to its
    // owner.
    if (s.lock->locked) return true;
    *locked_here = lock_surface(s);
    return *locked_here;
}

void unlock_if(const Surface &s, bool locked_here) {
    if (locked_here) unlock_surface(s);
}

}  // namespace quorb::surfaces

namespace sf = quorb::surfaces;

// ---- Record fields ------------------------------------------------------------

QUORB_API(int32_t) Quorb_ValidSurface(int32_t bank) {
    sf::Surface s;
    return sf::find_surface(bank, s) ? 1 : 0;
}

QUORB_API(void *) Quorb_GetGfxSurface(int32_t bank) {
    sf::Surface s;
    return sf::find_surface(bank, s) ? sf::gfx_surface(s) : nullptr;
}

QUORB_API(QuorbLockRecord *) Quorb_GetLockBufferPtr(int32_t bank) {
    sf::Surface s;
    return sf::find_surface(bank, s) ? s.lock : nullptr;
}

// Points at three consecutive values in the bank: width, height, depth.
QUORB_API(int32_t *) Quorb_GetSurfaceSizePtr(int32_t bank) {
    sf::Surface s;
    return sf::find_surface(bank, s) ? s.size : nullptr;
}

QUORB_API(QuorbViewport *) Quorb_GetViewportPtr(int32_t bank) {
    sf::Surface s;
    return sf::find_surface(bank, s) ? s.viewport : nullptr;
}

QUORB_API(int32_t *) Quorb_GetImageTypePtr(int32_t bank) {
    sf::Surface s;
    return sf::find_surface(bank, s) ? s.type_pair : nullptr;
}

// Screens give null too, since only image records carry has_fx.
QUORB_API(int32_t *) Quorb_GetFXImagePtr(int32_t bank) {
    sf::Surface s;
    return sf::find_image(bank, s) ? &s.image->has_fx : nullptr;
}

// A result of 0 also stands for a handle that is no surface.
QUORB_API(int32_t) Quorb_SurfaceWidth(int32_t bank) {
    sf::Surface s;
    return sf::find_surface(bank, s) ? s.size[0] : 0;
}

QUORB_API(int32_t) Quorb_SurfaceHeight(int32_t bank) {
    sf::Surface s;
    return sf::find_surface(bank, s) ? s.size[1] : 0;
}

QUORB_API(int32_t) Quorb_SurfaceDepth(int32_t bank) {
    sf::Surface s;
    return sf::find_surface(bank, s) ? s.size[2] : 0;
}

namespace {

// A lock-record word read under a lock, taking one for the read if needed.
template <class Read>
int32_t read_locked(int32_t bank, Read read) {
    sf::Surface s;
    if (!sf::find_surface(bank, s)) return 0;
    bool locked_here = false;
    if (!sf::ensure_locked(s, &locked_here)) return 0;
    // The value must be copied before unlock_if, since the lock may end there.
    int32_t v = read(*s.lock);
    sf::unlock_if(s, locked_here);
    return v;
}

}  // namespace

QUORB_API(int32_t) Quorb_SurfacePTR(int32_t bank) {
    return read_locked(bank, [](const QuorbLockRecord &l) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(l.pixels)); });
}

QUORB_API(int32_t) Quorb_SurfacePitch(int32_t bank) {
    return read_locked(bank, [](const QuorbLockRecord &l) { return l.pitch; });
}

// Unlike the pointer and pitch queries this takes no lock of its own: an unlocked surface gives 0.
QUORB_API(int32_t) Quorb_SurfaceFormat(int32_t bank) {
    sf::Surface s;
    return sf::find_surface(bank, s) && s.lock->locked ? s.lock->format : 0;
}

QUORB_API(QuorbViewport *) Quorb_SurfaceSetViewport(int32_t bank, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    sf::Surface s;
    if (!sf::find_surface(bank, s)) return nullptr;
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    auto clamp = [](int32_t v, int32_t hi) { return v < 0 ? 0 : v > hi ? hi : v; };
    // A negative size counts as 0, because clamp needs an upper bound of at least 0 to stay in
    // range. With width 640, x1 = 700 and x2 = -5 are swapped and become left 0, right 640; the
    // right edge may equal the width.
    const int32_t w = s.width() > 0 ? s.width() : 0, h = s.height() > 0 ? s.height() : 0;
    *s.viewport = QuorbViewport{clamp(x1, w), clamp(y1, h), clamp(x2, w), clamp(y2, h)};
    return s.viewport;
}

QUORB_API(QuorbViewport *) Quorb_SurfaceGetViewportPtr(int32_t bank) {
    sf::Surface s;
    return sf::find_surface(bank, s) ? s.viewport : nullptr;
}

// ---- Current surface and locks ---------------------------------------------------

QUORB_API(int32_t) Quorb_SetCurrentSurface(int32_t bank) {
    sf::set_current_surface(bank);
    return 0;
}

// Asking also refreshes the cached addresses, and clears the selection when its bank is gone.
QUORB_API(int32_t) Quorb_GetCurrentSurface() {
    sf::Surface s;
    return sf::current_surface(s) ? s.handle : 0;
}

QUORB_API(int32_t) Quorb_SetCurrentBlitFXSurface(int32_t bank) {
    sf::Surface s;
    // The handle is checked now and stored as 0 if it names no surface, so the result tells the
    // caller whether it was accepted.
    sf::g_current.blitfx_surface = sf::find_surface(bank, s) ? bank : 0;
    return sf::g_current.blitfx_surface;
}

QUORB_API(int32_t) Quorb_LockSurface(int32_t bank) {
    sf::Surface s;
    return sf::find_surface(bank, s) && sf::lock_surface(s) ? 1 : 0;
}

QUORB_API(int32_t) Quorb_UnLockSurface(int32_t bank) {
    sf::Surface s;
    return sf::find_surface(bank, s) && sf::unlock_surface(s) ? 1 : 0;
}

// The caller must already hold the lock, as none is taken here; without a locked current surface
// the library's previous buffer stays set.
QUORB_API(void) Quorb_FastDot_SetCurrentBuffer() {
    sf::Surface s;
    if (!sf::current_surface(s) || !s.lock->locked || !sf::gfx().set_buffer) return;
    sf::gfx().set_buffer(s.lock->pixels, s.lock->pitch, s.lock->format);
}
