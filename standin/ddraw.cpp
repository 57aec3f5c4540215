// Software DirectDraw: a DirectDraw object with a display mode, and surfaces
// in plain memory with locks, colour keys, fills and (stretching, keyed)
// blits. Errors are those a real DirectDraw gives for the same misuse: a
// locked surface refuses blits, rectangles must lie inside their surface,
// both sides of a blit must share a pixel format.
#include <cstdlib>
#include <cstring>

#include "blit/copy_rows.h"
#include "pixel_format.h"
#include "primitives/span_run.h"
#include "standin/objects.h"

namespace quorb::standin {

using namespace dx;

namespace {

constexpr int32_t max_side = 16384;

struct DirectDraw;

// Made with calloc and released with free, so no constructor or destructor runs: members must be
// plain data for which all-zero is a valid start (unlocked, no keys).
struct Surface : IDirectDrawSurface7 {
    Object obj;
    // Kept alive by a hold taken in create_surface and given back in destroy_surface, so it can be
    // used for the surface's whole life.
    DirectDraw *owner;
    // The pitch is in bytes and fixed at creation. bytes is the pixel size, 2 to 4, and the
    // routine tables are indexed with bytes - 2.
    int32_t width, height, format, bytes, pitch;
    // Owned by the surface: pitch * height bytes, zeroed at creation and freed in destroy_surface.
    uint8_t *pixels;
    uint32_t caps;
    DDPIXELFORMAT pixel_format;
    // One lock covers the whole surface, even when Lock was given a smaller rectangle.
    bool locked;
    bool has_src_key, has_dest_key;
    // Both ends of a key range belong to it. The destination key is only stored and handed back;
    // the blits refuse the flags that would ask for it.
    DDCOLORKEY src_key, dest_key;
};

struct DirectDraw : IDirectDraw7 {
    Object obj;
    int32_t format, width, height;
    // Bytes added to each row of surfaces created from now on; existing surfaces keep their pitch.
    int32_t extra_pitch;
    // Zero until SetCooperativeLevel succeeds, and CreateSurface refuses to work while it is zero.
    uint32_t cooperative_level;
    // Not a counted reference: the surface already holds this object, and a count in the other
    // direction would keep both alive for ever. destroy_surface clears it.
    Surface *display;  // the live primary surface, if any
};

// Pointers handed in from outside are tested for null after this call; methods whose self has
// already passed enter() use the result directly.
Surface *as_surface(const void *p) { return stand_in<Surface, IDirectDrawSurface7>(p, Kind::Surface); }
// The surface of an object enter() found.
Surface *surface_of(Object *o) { return o && o->kind == Kind::Surface ? whole<Surface, IDirectDrawSurface7>(o) : nullptr; }
DirectDraw *as_ddraw(const void *p) { return stand_in<DirectDraw, IDirectDraw7>(p, Kind::DirectDraw); }

// Rounds a row up to a multiple of four bytes, then adds the extra. Five pixels of 3 bytes make
// 15, rounded to 16; three pixels of 2 bytes make 6, rounded to 8.
constexpr int32_t row_pitch(int32_t width, int32_t bytes, int32_t extra) { return (width * bytes + 3) / 4 * 4 + extra; }

// Right and bottom are exclusive, so they may equal the width and height. Empty and reversed
// rectangles fail, which is why the blit code can divide by a rectangle's size without testing for
// zero.
bool inside(const Rect &r, int32_t width, int32_t height) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= width &&
           r.bottom <= height;
}

// ---- Pixel routines, one per pixel size ---------------------------------

template <int Bytes>
struct Pixels {
    static uint32_t load(const uint8_t *p) {
        // Must start at zero: a 3-byte pixel fills only three of the four bytes, and the key
        // comparison looks at all of them. The memcpy also allows pixels at unaligned addresses,
        // and like store it counts on little-endian order.
        uint32_t v = 0;
        std::memcpy(&v, p, Bytes);
        return v;
    }
    static void store(uint8_t *p, uint32_t v) { std::memcpy(p, &v, Bytes); }
};

// The base is the surface's first pixel, not the rectangle's, and the value is already cut to the
// pixel size by blt.
struct FillJob {
    uint8_t *base;
    int32_t pitch;
    Rect rect;
    uint32_t value;
};

template <int Bytes>
void fill(const FillJob &j) {
    for (int32_t y = j.rect.top; y < j.rect.bottom; ++y) {
        uint8_t *p = j.base + y * j.pitch + j.rect.left * Bytes;
        for (int32_t x = j.rect.left; x < j.rect.right; ++x, p += Bytes) Pixels<Bytes>::store(p, j.value);
    }
}

// Copies source rectangle s onto destination rectangle d, stretching by
// nearest source pixel: destination column x takes source column
// s.left + floor((x - d.left) * width(s) / width(d)), rows alike. With a key,
// source pixels inside the key range are left out.
struct BlitJob {
    const uint8_t *src;
    int32_t src_pitch;
    Rect s;
    uint8_t *dst;
    int32_t dst_pitch;
    Rect d;
    // Read only by the keyed routines; for a plain copy it is just zeroed.
    DDCOLORKEY key;
};

// The slow but general routine: it works out a source position for each destination pixel, so it
// serves any pair of sizes. Source and destination memory must not overlap; copy_rect sees to
// that.
template <int Bytes, bool Keyed>
void blit(const BlitJob &j) {
    const int64_t sw = j.s.right - j.s.left, sh = j.s.bottom - j.s.top;
    const int64_t dw = j.d.right - j.d.left, dh = j.d.bottom - j.d.top;
    for (int64_t y = 0; y < dh; ++y) {
        // The division comes after the multiplication, so the fraction is dropped only once. With
        // 2 source rows on 5 destination rows, y = 0 to 4 gives rows 0, 0, 0, 1, 1.
        const uint8_t *src_row = j.src + (j.s.top + y * sh / dh) * j.src_pitch;
        uint8_t *p = j.dst + (j.d.top + y) * j.dst_pitch + j.d.left * Bytes;
        for (int64_t x = 0; x < dw; ++x, p += Bytes) {
            // Shrinking skips columns in the same way: 5 source columns on 2 destination columns
            // read columns 0 and 2.
            uint32_t v = Pixels<Bytes>::load(src_row + (j.s.left + x * sw / dw) * Bytes);
            // The pixel is compared as one unsigned number, not channel by channel, and both ends
            // count as inside. For 4-byte pixels the top byte takes part too, so a key of 0 to 0
            // does not match 0xFF000000. A range whose low is above its high matches nothing.
            if (Keyed && v >= j.key.low && v <= j.key.high) continue;
            Pixels<Bytes>::store(p, v);
        }
    }
}

// The cases a game's display path makes all the time take the graphics
// library's row routines: fills of 16- and 32-bit surfaces as its solid
// runs (rows without a gap between them as one run), copies without
// stretching as its row copies, keyed or not. Stretching stays above.
template <int Bytes>
void fast_fill(const FillJob &j) {
    using F = olvane::FormatTraits<Bytes == 2 ? olvane::PIXFMT_565 : olvane::PIXFMT_XRGB>;
    // Counted in pixels, as solid_run is given a pixel count; the pitch below is in bytes.
    const int32_t w = j.rect.right - j.rect.left;
    uint8_t *p = j.base + j.rect.top * j.pitch + j.rect.left * Bytes;
    // True only when the rectangle spans the full width and the rows carry no padding. A 640-pixel
    // 16-bit surface with a pitch of 1280 fills 100 full rows as one run of 64000 pixels; one 3
    // pixels wide has a pitch of 8 against 6 bytes of pixels and goes row by row, which leaves the
    // padding untouched.
    if (j.pitch == w * Bytes) {
        olvane::span::solid_run<F, true>(p, w * (j.rect.bottom - j.rect.top), j.value);
        return;
    }
    for (int32_t y = j.rect.top; y < j.rect.bottom; ++y, p += j.pitch)
        olvane::span::solid_run<F, true>(p, w, j.value);
}

// Takes the size from the destination rectangle alone, so it may be used only when both rectangles
// have the same size.
template <int Bytes, bool Keyed>
[[gnu::always_inline]] inline void fast_copy(const BlitJob &j) {
    const int32_t w = j.d.right - j.d.left, h = j.d.bottom - j.d.top;
    const uint8_t *sp = j.src + j.s.top * j.src_pitch + j.s.left * Bytes;
    uint8_t *dp = j.dst + j.d.top * j.dst_pitch + j.d.left * Bytes;
    if constexpr (!Keyed) {
        // copy_rows takes the row width in bytes, while keyed_row below takes it in pixels.
        olvane::blit::copy_rows(dp, j.dst_pitch, sp, j.src_pitch, w * Bytes, h);
    } else {
        for (int32_t y = 0; y < h; ++y, sp += j.src_pitch, dp += j.dst_pitch)
            olvane::blit::keyed_row<Bytes>(dp, sp, w, j.key.low, j.key.high);
    }
}

// One switch for all surfaces, read anew at each fill or copy.
bool fast_blits = true;

using Filler = void (*)(const FillJob &);
using Blitter = void (*)(const BlitJob &);
// Indexed with bytes - 2, so pixel sizes 2, 3 and 4 take entries 0, 1 and 2. The tables below are
// laid out alike.
constexpr Filler fillers[3] = {fill<2>, fill<3>, fill<4>};
// fast_fill chooses its format traits between 2 and 4 bytes only, so 3-byte surfaces keep the
// general fill here.
constexpr Filler fast_fillers[3] = {fast_fill<2>, fill<3>, fast_fill<4>};
// The second index is 1 for a keyed copy and 0 for a plain one.
constexpr Blitter blitters[3][2] = {{blit<2, false>, blit<2, true>},
                                    {blit<3, false>, blit<3, true>},
                                    {blit<4, false>, blit<4, true>}};
constexpr Blitter fast_copies[3][2] = {{fast_copy<2, false>, fast_copy<2, true>},
                                       {fast_copy<3, false>, fast_copy<3, true>},
                                       {fast_copy<4, false>, fast_copy<4, true>}};

// Four bytes need their own case because shifting a 32-bit value by 32 is undefined. Two bytes
// give 0xFFFF, three give 0xFFFFFF.
uint32_t pixel_mask(int32_t bytes) { return bytes == 4 ? 0xFFFFFFFFu : (1u << (bytes * 8)) - 1; }

// Copies s of src onto d of dst (rectangles already checked). A blit within
// one surface reads from a copy of the source rectangle, so overlapping
// rectangles give the picture as it was before the blit.
[[gnu::always_inline]] inline HResult copy_rect(Surface *dst, const Rect &d, Surface *src, const Rect &s,
                                               const DDCOLORKEY *key) {
    BlitJob job{src->pixels, src->pitch, s, dst->pixels, dst->pitch, d, key ? *key : DDCOLORKEY{}};
    // Only the sizes matter; a copy to another position is not a stretch.
    const bool stretched = d.right - d.left != s.right - s.left || d.bottom - d.top != s.bottom - s.top;
    const bool fast = fast_blits && !stretched;
    // Each surface owns its own pixel buffer, so two different surfaces cannot overlap and need no
    // scratch copy.
    if (src != dst) {
        if (!fast) blitters[dst->bytes - 2][key ? 1 : 0](job);
        // Picked here rather than through the table, so that the row copies
        // are inlined into the call.
        else if (dst->bytes == 2) key ? fast_copy<2, true>(job) : fast_copy<2, false>(job);
        else if (dst->bytes == 4) key ? fast_copy<4, true>(job) : fast_copy<4, false>(job);
        else key ? fast_copy<3, true>(job) : fast_copy<3, false>(job);
        return DD_OK;
    }
    // The scratch rows are packed without padding, so this is both their length and their pitch.
    const int32_t row = (s.right - s.left) * src->bytes;
    uint8_t *scratch = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(row) * (s.bottom - s.top)));
    // Nothing has been written yet, so the surface keeps its picture when memory runs out.
    if (!scratch) return DDERR_OUTOFMEMORY;
    for (int32_t y = s.top; y < s.bottom; ++y)
        std::memcpy(scratch + (y - s.top) * row, src->pixels + y * src->pitch + s.left * src->bytes, row);
    // The scratch buffer holds just the source rectangle, so pointer, pitch and rectangle must
    // change together. Keeping the old s would add its offset a second time and read past the
    // buffer. The destination part of the job stays as it was.
    job.src = scratch;
    job.src_pitch = row;
    job.s = Rect{0, 0, s.right - s.left, s.bottom - s.top};
    (fast ? fast_copies : blitters)[dst->bytes - 2][key ? 1 : 0](job);
    std::free(scratch);
    return DD_OK;
}

// Wipes the whole structure first, so a caller that wants more in it, as Lock does with the
// surface pointer, must add that afterwards.
void describe(const Surface *s, DDSURFACEDESC2 *desc) {
    std::memset(desc, 0, sizeof *desc);
    desc->size = sizeof *desc;
    desc->flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->width = static_cast<uint32_t>(s->width);
    desc->height = static_cast<uint32_t>(s->height);
    desc->pitch = s->pitch;
    desc->pixel_format = s->pixel_format;
    desc->caps.caps = s->caps;
    // The flag tells the reader whether the key field means anything; without a key the field
    // stays zero.
    if (s->has_src_key) {
        desc->flags |= DDSD_CKSRCBLT;
        desc->ck_src_blt = s->src_key;
    }
}

// ---- Surface methods ----------------------------------------------------------

HResult blt(Surface *d, Rect *dest_rect, IDirectDrawSurface7 *source, Rect *source_rect, uint32_t flags,
            DDBLTFX *fx) {
    // The async and wait flags are accepted but change nothing: the work is done before the call
    // returns, and a locked surface gives DDERR_SURFACEBUSY even with DDBLT_WAIT.
    constexpr uint32_t known = DDBLT_ASYNC | DDBLT_WAIT | DDBLT_DONOTWAIT | DDBLT_COLORFILL | DDBLT_KEYSRC |
                               DDBLT_KEYSRCOVERRIDE;
    if (flags & ~known) return DDERR_UNSUPPORTED;
    // Only a fill and an override key read fx, so for other blits it may be null or have any size.
    bool wants_fx = flags & (DDBLT_COLORFILL | DDBLT_KEYSRCOVERRIDE);
    if (wants_fx && (!fx || fx->size != sizeof(DDBLTFX))) return DDERR_INVALIDPARAMS;
    Rect dr = dest_rect ? *dest_rect : Rect{0, 0, d->width, d->height};
    // A rectangle that sticks out is refused, not clipped.
    if (!inside(dr, d->width, d->height)) return DDERR_INVALIDRECT;
    if (d->locked) return DDERR_SURFACEBUSY;

    // A fill returns before the source is looked at, so the source pointer, its rectangle and any
    // key flags given with it have no effect.
    if (flags & DDBLT_COLORFILL) {
        (fast_blits ? fast_fillers : fillers)[d->bytes - 2](
            FillJob{d->pixels, d->pitch, dr, fx->fill_color & pixel_mask(d->bytes)});
        return DD_OK;
    }
    Surface *s = as_surface(source);
    // The two key flags name different places to take the key from, so both together are an error.
    if (!s || ((flags & DDBLT_KEYSRC) && (flags & DDBLT_KEYSRCOVERRIDE))) return DDERR_INVALIDPARAMS;
    Rect sr = source_rect ? *source_rect : Rect{0, 0, s->width, s->height};
    if (!inside(sr, s->width, s->height)) return DDERR_INVALIDRECT;
    if (s->locked) return DDERR_SURFACEBUSY;
    // Equal format codes also mean equal pixel sizes, which copy_rect needs: it picks its routine
    // by the destination's size alone.
    if (s->format != d->format) return DDERR_INVALIDPIXELFORMAT;
    const DDCOLORKEY *key = nullptr;
    if (flags & DDBLT_KEYSRC) {
        // Differs from BltFast, which copies every pixel when the source has no key.
        if (!s->has_src_key) return DDERR_INVALIDPARAMS;
        key = &s->src_key;
    } else if (flags & DDBLT_KEYSRCOVERRIDE) {
        key = &fx->ck_src_colorkey;
    }
    return copy_rect(d, dr, s, sr, key);
}

HResult QUORB_DX_CALL surface_blt(IDirectDrawSurface7 *self, Rect *dest_rect, IDirectDrawSurface7 *source,
                                  Rect *source_rect, uint32_t flags, DDBLTFX *fx) {
    // Recorded in place: a blit is the display's most frequent call.
    BltCall &call = recorded_blt();
    // The arguments are stored before enter() judges the call, so a refused call leaves a full
    // record with its error as the result.
    call.fast = false;
    call.dest = self;
    call.has_dest_rect = dest_rect != nullptr;
    call.dest_rect = dest_rect ? *dest_rect : Rect{};
    call.source = source;
    call.has_source_rect = source_rect != nullptr;
    call.source_rect = source_rect ? *source_rect : Rect{};
    call.flags = flags;
    // The record is reused, so fx values of an earlier call may still be in it. They are cleared
    // only if has_fx says so, which spares the write on plain blits; has_fx must therefore be
    // updated after this test.
    if (fx) call.fx = *fx;
    else if (call.has_fx) call.fx = DDBLTFX{};
    call.has_fx = fx != nullptr;
    Object *found;
    call.result = enter(self, Method::Blt, &found);
    if (!call.result) call.result = blt(surface_of(found), dest_rect, source, source_rect, flags, fx);
    return call.result;
}

// Never stretches: the destination takes its size from the source rectangle. The computed
// rectangle goes out through placed for the call record.
HResult blt_fast(Surface *d, uint32_t x, uint32_t y, Surface *s, const Rect *source_rect, uint32_t flags,
                 Rect *placed) {
    constexpr uint32_t known = DDBLTFAST_SRCCOLORKEY | DDBLTFAST_DESTCOLORKEY | DDBLTFAST_WAIT | DDBLTFAST_DONOTWAIT;
    if (flags & ~known || flags & DDBLTFAST_DESTCOLORKEY) return DDERR_UNSUPPORTED;
    if (!s) return DDERR_INVALIDPARAMS;
    Rect sr = source_rect ? *source_rect : Rect{0, 0, s->width, s->height};
    if (!inside(sr, s->width, s->height)) return DDERR_INVALIDRECT;
    // Compared as unsigned before the casts below, so values that would turn negative are stopped
    // here, and x plus a width stays far below the int32_t limit. x equal to the width passes this
    // test but fails inside() just after.
    if (x > static_cast<uint32_t>(d->width) || y > static_cast<uint32_t>(d->height)) return DDERR_INVALIDRECT;
    Rect dr{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x) + (sr.right - sr.left),
            static_cast<int32_t>(y) + (sr.bottom - sr.top)};
    *placed = dr;
    // placed is already written at this point, so the record shows where a refused blit would have
    // gone.
    if (!inside(dr, d->width, d->height)) return DDERR_INVALIDRECT;
    if (d->locked || s->locked) return DDERR_SURFACEBUSY;
    if (s->format != d->format) return DDERR_INVALIDPIXELFORMAT;
    // Asked to key on a source without a key, BltFast copies every pixel.
    const DDCOLORKEY *key = (flags & DDBLTFAST_SRCCOLORKEY) && s->has_src_key ? &s->src_key : nullptr;
    return copy_rect(d, dr, s, sr, key);
}

HResult QUORB_DX_CALL surface_blt_fast(IDirectDrawSurface7 *self, uint32_t x, uint32_t y,
                                       IDirectDrawSurface7 *source, Rect *source_rect, uint32_t flags) {
    BltCall &call = recorded_blt();
    call.fast = true;
    call.dest = self;
    call.has_dest_rect = false;
    // Starts as an empty rectangle at x, y and is replaced once blt_fast knows the size. With x =
    // 10, y = 20 and a 32 by 16 source it becomes 10, 20, 42, 36. If the call fails earlier, the
    // empty one stays.
    call.dest_rect = Rect{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x),
                          static_cast<int32_t>(y)};
    call.source = source;
    call.has_source_rect = source_rect != nullptr;
    call.source_rect = source_rect ? *source_rect : Rect{};
    call.flags = flags;
    if (call.has_fx) call.fx = DDBLTFX{};
    call.has_fx = false;
    Object *found;
    call.result = enter(self, Method::BltFast, &found);
    if (!call.result)
        call.result = blt_fast(surface_of(found), x, y, as_surface(source), source_rect, flags, &call.dest_rect);
    return call.result;
}

// The lock flags and the last argument are ignored.
HResult QUORB_DX_CALL surface_lock(IDirectDrawSurface7 *self, Rect *rect, DDSURFACEDESC2 *desc, uint32_t,
                                   void *) {
    if (HResult fault = enter(self, Method::Lock)) return fault;
    Surface *s = as_surface(self);
    // The caller must fill in the size before the call; describe overwrites the structure on the
    // strength of it.
    if (!desc || desc->size != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
    Rect r = rect ? *rect : Rect{0, 0, s->width, s->height};
    // A bad rectangle gives DDERR_INVALIDPARAMS here, where the blits give DDERR_INVALIDRECT.
    if (!inside(r, s->width, s->height)) return DDERR_INVALIDPARAMS;
    // A second lock is refused even when its rectangle does not touch the first one.
    if (s->locked) return DDERR_SURFACEBUSY;
    describe(s, desc);
    desc->flags |= DDSD_LPSURFACE;
    // Points at the first pixel of the rectangle, though width and height in desc stay those of
    // the whole surface. With a pitch of 1280 and 2-byte pixels, left 10 and top 2 give an offset
    // of 2 * 1280 + 20 = 2580 bytes.
    desc->surface = s->pixels + r.top * s->pitch + r.left * s->bytes;
    s->locked = true;
    return DD_OK;
}

// The rectangle is ignored, as there is just one lock to end.
HResult QUORB_DX_CALL surface_unlock(IDirectDrawSurface7 *self, Rect *) {
    if (HResult fault = enter(self, Method::Unlock)) return fault;
    Surface *s = as_surface(self);
    if (!s->locked) return DDERR_NOTLOCKED;
    s->locked = false;
    return DD_OK;
}

// The key slot of a SetColorKey or GetColorKey flag word, or null.
DDCOLORKEY *key_slot(Surface *s, uint32_t flags, bool **has) {
    // COLORSPACE says how to read the key, not which key is meant, so it is masked out. Source and
    // destination flags together match no case. On a null return *has is left unset, so callers
    // must test the slot first.
    switch (flags & ~DDCKEY_COLORSPACE) {
        case DDCKEY_SRCBLT: *has = &s->has_src_key; return &s->src_key;
        case DDCKEY_DESTBLT: *has = &s->has_dest_key; return &s->dest_key;
        default: return nullptr;
    }
}

// A null key removes the key: only the flag is cleared, and the old colours stay in the slot
// unread.
HResult QUORB_DX_CALL surface_set_color_key(IDirectDrawSurface7 *self, uint32_t flags, DDCOLORKEY *key) {
    if (HResult fault = enter(self, Method::SetColorKey)) return fault;
    bool *has;
    DDCOLORKEY *slot = key_slot(as_surface(self), flags, &has);
    if (!slot) return DDERR_INVALIDPARAMS;
    *has = key != nullptr;
    // Without COLORSPACE the key is the one colour of its low value.
    if (key) *slot = DDCOLORKEY{key->low, (flags & DDCKEY_COLORSPACE) ? key->high : key->low};
    return DD_OK;
}

HResult QUORB_DX_CALL surface_get_color_key(IDirectDrawSurface7 *self, uint32_t flags, DDCOLORKEY *key) {
    if (HResult fault = enter(self, Method::GetColorKey)) return fault;
    bool *has;
    DDCOLORKEY *slot = key_slot(as_surface(self), flags, &has);
    // The slot test has to come before *has is read, since key_slot sets that pointer only when it
    // finds a slot.
    if (!slot || !key) return DDERR_INVALIDPARAMS;
    if (!*has) return DDERR_NOCOLORKEY;
    *key = *slot;
    return DD_OK;
}

HResult QUORB_DX_CALL surface_get_surface_desc(IDirectDrawSurface7 *self, DDSURFACEDESC2 *desc) {
    if (HResult fault = enter(self, Method::GetSurfaceDesc)) return fault;
    if (!desc || desc->size != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
    describe(as_surface(self), desc);
    return DD_OK;
}

// Unlike GetSurfaceDesc, this does not ask the caller to set a size beforehand.
HResult QUORB_DX_CALL surface_get_pixel_format(IDirectDrawSurface7 *self, DDPIXELFORMAT *format) {
    if (HResult fault = enter(self, Method::GetPixelFormat)) return fault;
    if (!format) return DDERR_INVALIDPARAMS;
    *format = as_surface(self)->pixel_format;
    return DD_OK;
}

HResult QUORB_DX_CALL surface_get_caps(IDirectDrawSurface7 *self, DDSCAPS2 *caps) {
    if (HResult fault = enter(self, Method::GetCaps)) return fault;
    if (!caps) return DDERR_INVALIDPARAMS;
    *caps = DDSCAPS2{as_surface(self)->caps, 0, 0, 0};
    return DD_OK;
}

// Memory surfaces are never lost.
HResult QUORB_DX_CALL surface_is_lost(IDirectDrawSurface7 *self) { return enter(self, Method::IsLost); }
// There is never anything to bring back, so the result is simply that of enter().
HResult QUORB_DX_CALL surface_restore(IDirectDrawSurface7 *self) { return enter(self, Method::Restore); }

// One table serves all surfaces. Designated initializers must follow the order in which the
// members are declared, so a new entry has to go in its place.
constexpr IDirectDrawSurface7Vtbl surface_vtbl = {
    .QueryInterface = slot_query_interface<IDirectDrawSurface7, &IID_IDirectDrawSurface7>,
    .AddRef = slot_add_ref<IDirectDrawSurface7>,
    .Release = slot_release<IDirectDrawSurface7>,
    .AddAttachedSurface = unsupported,
    .AddOverlayDirtyRect = unsupported,
    .Blt = surface_blt,
    .BltBatch = unsupported,
    .BltFast = surface_blt_fast,
    .DeleteAttachedSurface = unsupported,
    .EnumAttachedSurfaces = unsupported,
    .EnumOverlayZOrders = unsupported,
    .Flip = unsupported,
    .GetAttachedSurface = unsupported,
    .GetBltStatus = unsupported,
    .GetCaps = surface_get_caps,
    .GetClipper = unsupported,
    .GetColorKey = surface_get_color_key,
    .GetDC = unsupported,
    .GetFlipStatus = unsupported,
    .GetOverlayPosition = unsupported,
    .GetPalette = unsupported,
    .GetPixelFormat = surface_get_pixel_format,
    .GetSurfaceDesc = surface_get_surface_desc,
    .Initialize = unsupported,
    .IsLost = surface_is_lost,
    .Lock = surface_lock,
    .ReleaseDC = unsupported,
    .Restore = surface_restore,
    .SetClipper = unsupported,
    .SetColorKey = surface_set_color_key,
    .SetOverlayPosition = unsupported,
    .SetPalette = unsupported,
    .Unlock = surface_unlock,
};

void destroy_surface(Object *o) {
    Surface *s = whole<Surface, IDirectDrawSurface7>(o);
    // Read before the surface is freed, as it is needed for the last step.
    DirectDraw *owner = s->owner;
    // Lets a new primary surface be created once this one is gone.
    if (owner->display == s) owner->display = nullptr;
    std::free(s->pixels);
    std::free(s);
    // Has to come last: this may be the final hold on the DirectDraw object and so destroy it.
    drop(&owner->obj);
}

// ---- DirectDraw methods ---------------------------------------------------------

// A pixel format a surface can be made in: plain RGB with the masks of one
// of the four format codes, alpha bits allowed beside 16 and 32 bits.
bool usable_format(const DDPIXELFORMAT &pf) {
    int32_t code = format_code(pf);
    // A code of zero means that no known format matches.
    if (!code || !(pf.flags & DDPF_RGB) || (pf.flags & DDPF_FOURCC)) return false;
    // The colour masks must match exactly; the alpha mask is not compared.
    DDPIXELFORMAT plain = pixel_format_of(code);
    return pf.red_mask == plain.red_mask && pf.green_mask == plain.green_mask && pf.blue_mask == plain.blue_mask &&
           (code != 3 || !(pf.flags & DDPF_ALPHAPIXELS));
}

HResult create_surface(DirectDraw *dd, const DDSURFACEDESC2 &desc, IDirectDrawSurface7 **out) {
    uint32_t caps = (desc.flags & DDSD_CAPS) ? desc.caps.caps : 0;
    if ((caps & DDSCAPS_VIDEOMEMORY) && (caps & DDSCAPS_SYSTEMMEMORY)) return DDERR_INVALIDCAPS;
    // Both kinds of memory are the same plain heap memory here; the bit only makes the caps
    // reported later name one of them.
    if (!(caps & (DDSCAPS_VIDEOMEMORY | DDSCAPS_SYSTEMMEMORY))) caps |= DDSCAPS_VIDEOMEMORY;
    int32_t width, height;
    // The display's format is the default. A primary surface keeps it whatever pixel format the
    // description gives.
    DDPIXELFORMAT pf = pixel_format_of(dd->format);
    // A primary surface takes its size from the display mode, so width and height in the
    // description are ignored.
    if (caps & DDSCAPS_PRIMARYSURFACE) {
        if (dd->display) return DDERR_PRIMARYSURFACEALREADYEXISTS;
        width = dd->width;
        height = dd->height;
    } else {
        if ((desc.flags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
        // Tested as unsigned values before the casts, so huge numbers cannot slip through as
        // negative ones.
        if (desc.width < 1 || desc.width > max_side || desc.height < 1 || desc.height > max_side)
            return DDERR_INVALIDPARAMS;
        width = static_cast<int32_t>(desc.width);
        height = static_cast<int32_t>(desc.height);
        if (desc.flags & DDSD_PIXELFORMAT) {
            if (!usable_format(desc.pixel_format)) return DDERR_INVALIDPIXELFORMAT;
            pf = desc.pixel_format;
            // The description's own size field may hold anything, and this copy is what
            // GetPixelFormat returns.
            pf.size = sizeof pf;
        }
    }
    int32_t format = format_code(pf);
    int32_t bytes = olvane::bytes_per_pixel(format);
    // The extra bytes are fixed into the pitch here, so a later set_extra_pitch does not disturb
    // this surface.
    int32_t pitch = row_pitch(width, bytes, dd->extra_pitch);
    // Multiplied in 64 bits. The largest 4-byte surface, 16384 by 16384 with a pitch of 65536,
    // comes to exactly 0x40000000 and still passes; with any extra pitch it is refused.
    if (static_cast<uint64_t>(pitch) * height > 0x40000000u) return DDERR_OUTOFMEMORY;
    auto *s = static_cast<Surface *>(std::calloc(1, sizeof(Surface)));
    uint8_t *pixels = static_cast<uint8_t *>(std::calloc(static_cast<size_t>(pitch) * height, 1));
    // Either allocation may have failed; free accepts null, so one branch cleans up both cases.
    if (!s || !pixels) {
        std::free(s);
        std::free(pixels);
        return DDERR_OUTOFMEMORY;
    }
    s->vtbl = &surface_vtbl;
    s->owner = dd;
    s->width = width;
    s->height = height;
    s->format = format;
    s->bytes = bytes;
    s->pitch = pitch;
    s->pixels = pixels;
    s->caps = caps;
    s->pixel_format = pf;
    if (desc.flags & DDSD_CKSRCBLT) {
        s->has_src_key = true;
        // Low and high are both kept as given, while SetColorKey without COLORSPACE reduces the
        // key to its low value.
        s->src_key = desc.ck_src_blt;
    }
    register_object(&s->obj, static_cast<IDirectDrawSurface7 *>(s), Kind::Surface, destroy_surface);
    hold(&dd->obj);  // a surface keeps its DirectDraw object alive
    // Set only after the last step that can fail, so a failed creation does not block the next
    // primary surface.
    if (caps & DDSCAPS_PRIMARYSURFACE) dd->display = s;
    *out = s;
    return DD_OK;
}

HResult QUORB_DX_CALL ddraw_create_surface(IDirectDraw7 *self, DDSURFACEDESC2 *desc, IDirectDrawSurface7 **out,
                                           void *outer) {
    HResult fault = enter(self, Method::CreateSurface);
    // Noted before the checks, so descriptions from refused calls are noted as well.
    if (desc) note_create(*desc);
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    // Held back until *out has been cleared, so a caller with a valid out finds null there after
    // any failure.
    if (fault) return fault;
    if (!desc || desc->size != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
    if (outer) return DDERR_NOAGGREGATION;
    DirectDraw *dd = as_ddraw(self);
    if (!dd->cooperative_level) return DDERR_NOCOOPERATIVELEVELSET;
    return create_surface(dd, *desc, out);
}

HResult QUORB_DX_CALL ddraw_get_display_mode(IDirectDraw7 *self, DDSURFACEDESC2 *desc) {
    if (HResult fault = enter(self, Method::GetDisplayMode)) return fault;
    if (!desc || desc->size != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
    DirectDraw *dd = as_ddraw(self);
    std::memset(desc, 0, sizeof *desc);
    desc->size = sizeof *desc;
    desc->flags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->width = static_cast<uint32_t>(dd->width);
    desc->height = static_cast<uint32_t>(dd->height);
    desc->pixel_format = pixel_format_of(dd->format);
    // Leaves out the extra pitch, so a surface's real pitch may be larger and must be taken from
    // its own description. A width of 641 at 2 bytes gives 1282, rounded to 1284.
    desc->pitch = row_pitch(dd->width, olvane::bytes_per_pixel(dd->format), 0);
    return DD_OK;
}

// The window argument is ignored.
HResult QUORB_DX_CALL ddraw_set_cooperative_level(IDirectDraw7 *self, void *, uint32_t flags) {
    if (HResult fault = enter(self, Method::SetCooperativeLevel)) return fault;
    // Requiring one of these bits also keeps the stored level from being zero, which CreateSurface
    // reads as not set.
    if (!(flags & (DDSCL_NORMAL | DDSCL_EXCLUSIVE))) return DDERR_INVALIDPARAMS;
    as_ddraw(self)->cooperative_level = flags;
    return DD_OK;
}

// A new mode applies to display surfaces made afterwards; a 16-bit mode
// keeps the 16-bit layout the object was made with (565 unless it was 555).
HResult QUORB_DX_CALL ddraw_set_display_mode(IDirectDraw7 *self, uint32_t width, uint32_t height, uint32_t bits,
                                             uint32_t, uint32_t) {
    if (HResult fault = enter(self, Method::SetDisplayMode)) return fault;
    DirectDraw *dd = as_ddraw(self);
    // All arguments are checked before the object changes, so a refused mode leaves the old one
    // whole. The last two arguments are ignored.
    if (width < 1 || width > max_side || height < 1 || height > max_side) return DDERR_INVALIDPARAMS;
    int32_t format;
    switch (bits) {
        case 16: format = dd->format == olvane::PIXFMT_555 ? olvane::PIXFMT_555 : olvane::PIXFMT_565; break;
        case 24: format = olvane::PIXFMT_RGB24; break;
        case 32: format = olvane::PIXFMT_XRGB; break;
        default: return DDERR_UNSUPPORTED;
    }
    dd->format = format;
    dd->width = static_cast<int32_t>(width);
    dd->height = static_cast<int32_t>(height);
    return DD_OK;
}

constexpr IDirectDraw7Vtbl ddraw_vtbl = {
    .QueryInterface = slot_query_interface<IDirectDraw7, &IID_IDirectDraw7>,
    .AddRef = slot_add_ref<IDirectDraw7>,
    .Release = slot_release<IDirectDraw7>,
    .Compact = unsupported,
    .CreateClipper = unsupported,
    .CreatePalette = unsupported,
    .CreateSurface = ddraw_create_surface,
    .DuplicateSurface = unsupported,
    .EnumDisplayModes = unsupported,
    .EnumSurfaces = unsupported,
    .FlipToGDISurface = unsupported,
    .GetCaps = unsupported,
    .GetDisplayMode = ddraw_get_display_mode,
    .GetFourCCCodes = unsupported,
    .GetGDISurface = unsupported,
    .GetMonitorFrequency = unsupported,
    .GetScanLine = unsupported,
    .GetVerticalBlankStatus = unsupported,
    .Initialize = unsupported,
    .RestoreDisplayMode = unsupported,
    .SetCooperativeLevel = ddraw_set_cooperative_level,
    .SetDisplayMode = ddraw_set_display_mode,
};

// Each surface holds this object, so no surface made from it is left when this runs, and there is
// only the object itself to free.
void destroy_ddraw(Object *o) {
    std::free(whole<DirectDraw, IDirectDraw7>(o));
}

}  // namespace

IDirectDraw7 *create_ddraw(int32_t format, int32_t width, int32_t height) {
    // The range test on format relies on the format codes being consecutive numbers from
    // PIXFMT_565 to PIXFMT_XRGB.
    if (format < olvane::PIXFMT_565 || format > olvane::PIXFMT_XRGB || width < 1 || width > max_side ||
        height < 1 || height > max_side)
        return nullptr;
    // Zeroed memory gives the starting state: no cooperative level, no primary surface, no extra
    // pitch.
    auto *dd = static_cast<DirectDraw *>(std::calloc(1, sizeof(DirectDraw)));
    if (!dd) return nullptr;
    dd->vtbl = &ddraw_vtbl;
    dd->format = format;
    dd->width = width;
    dd->height = height;
    register_object(&dd->obj, static_cast<IDirectDraw7 *>(dd), Kind::DirectDraw, destroy_ddraw);
    return dd;
}

// The extra need not be a multiple of four, so rows may lose their alignment. Any value above zero
// leaves a gap after each row, and full-width fills then go row by row.
bool set_extra_pitch(IDirectDraw7 *ddraw, int32_t extra) {
    DirectDraw *dd = as_ddraw(ddraw);
    if (!dd || extra < 0 || extra > 4096) return false;
    dd->extra_pitch = extra;
    return true;
}

// Gives access without taking or checking the lock. The pointer is good until the surface is
// destroyed, and *pitch is left untouched when the result is null.
uint8_t *surface_bits(IDirectDrawSurface7 *surface, int32_t *pitch) {
    Surface *s = as_surface(surface);
    if (!s) return nullptr;
    if (pitch) *pitch = s->pitch;
    return s->pixels;
}

int32_t surface_format(IDirectDrawSurface7 *surface) {
    Surface *s = as_surface(surface);
    return s ? s->format : 0;
}

// False can mean either an unlocked surface or a pointer that is no surface.
bool surface_locked(IDirectDrawSurface7 *surface) {
    Surface *s = as_surface(surface);
    return s && s->locked;
}

void set_fast_blits(bool on) { fast_blits = on; }

// Zero can only mean that the pointer is no surface, since create_surface gives each one a memory
// bit.
uint32_t surface_caps(IDirectDrawSurface7 *surface) {
    Surface *s = as_surface(surface);
    return s ? s->caps : 0;
}

}  // namespace quorb::standin
