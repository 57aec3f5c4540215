// Quorb_Standin: software DirectDraw 7, Direct3D 7 and DirectInput objects
// for hosts and tests on systems without DirectX. The objects are called
// through the VM's own interface declarations (platform/directx.h), exactly
// as real ones are; the functions below make them and let a test look
// inside: call counters, injected failures, the last blit.
#pragma once

#include <cstdint>

#include "platform/directx.h"

#if defined(_WIN32)
#  ifdef QUORB_STANDIN_BUILD
#    define STANDIN_API __declspec(dllexport)
#  else
#    define STANDIN_API __declspec(dllimport)
#  endif
#else
#  define STANDIN_API __attribute__((visibility("default")))
#endif

namespace quorb::standin {

// Every method a stand-in object counts, by name. Slots the stand-ins do not
// carry out all count as Unsupported (and answer DDERR_UNSUPPORTED).
enum class Method : int32_t {
    QueryInterface,
    AddRef,
    Release,
    CreateSurface,
    GetDisplayMode,
    SetCooperativeLevel,
    SetDisplayMode,
    Blt,
    BltFast,
    GetCaps,
    GetColorKey,
    GetPixelFormat,
    GetSurfaceDesc,
    IsLost,
    Lock,
    Restore,
    SetColorKey,
    Unlock,
    EnumTextureFormats,
    Acquire,
    Unacquire,
    GetDeviceState,
    Unsupported,
    Count
};

// ---- DirectDraw ----------------------------------------------------------
// format is a pixel format code: 1 565, 2 555, 3 packed 24-bit, 4 32-bit.
// The display mode is width x height in that format; a primary surface made
// through CreateSurface is the display surface. As with a real DirectDraw,
// CreateSurface needs SetCooperativeLevel first. Null on a bad argument or
// when memory runs out. The caller holds one reference.
STANDIN_API dx::IDirectDraw7 *create_ddraw(int32_t format, int32_t width, int32_t height);

// Surfaces made afterwards by ddraw get rows of (width x bytes per pixel,
// rounded up to 4) + extra bytes. 0 at creation. Returns false for a
// negative extra or an object that is no stand-in DirectDraw.
STANDIN_API bool set_extra_pitch(dx::IDirectDraw7 *ddraw, int32_t extra);

// A surface's pixel memory and pitch, without a lock and without counting a
// call (for checking pixels behind the back of the code under test). Null
// for an object that is no stand-in surface.
STANDIN_API uint8_t *surface_bits(dx::IDirectDrawSurface7 *surface, int32_t *pitch);
// Its pixel format code, or 0.
STANDIN_API int32_t surface_format(dx::IDirectDrawSurface7 *surface);
STANDIN_API bool surface_locked(dx::IDirectDrawSurface7 *surface);
// The capabilities it was made with (DDSCAPS_*), or 0.
STANDIN_API uint32_t surface_caps(dx::IDirectDrawSurface7 *surface);

// ---- Direct3D --------------------------------------------------------------
// A device that offers the given texture formats, in that order, to
// EnumTextureFormats. count may be 0 (nothing offered); at most
// max_texture_formats.
constexpr int32_t max_texture_formats = 32;
STANDIN_API dx::IDirect3DDevice7 *create_device(const dx::DDPIXELFORMAT *formats, int32_t count);
STANDIN_API bool set_texture_formats(dx::IDirect3DDevice7 *device, const dx::DDPIXELFORMAT *formats,
                                     int32_t count);
// What a typical device offers beside a display of the given format: the
// 16-bit alpha formats first, then the display's own format, then the
// 32-bit alpha format and the other plain formats. Returns the count
// written (at most capacity).
STANDIN_API int32_t typical_texture_formats(int32_t display_format, dx::DDPIXELFORMAT *out, int32_t capacity);

// ---- DirectInput -------------------------------------------------------------
// A mouse whose GetDeviceState hands out queued entries: states, or errors
// (DIERR_INPUTLOST also takes the acquisition away, as a real device does).
// With nothing queued it reports no movement and the buttons last reported.
constexpr int32_t max_mouse_queue = 64;
STANDIN_API dx::IDirectInputDevice *create_mouse();
STANDIN_API bool mouse_push_state(dx::IDirectInputDevice *mouse, const dx::DIMOUSESTATE &state);
STANDIN_API bool mouse_push_error(dx::IDirectInputDevice *mouse, dx::HResult error);
STANDIN_API int32_t mouse_queued(dx::IDirectInputDevice *mouse);
STANDIN_API bool mouse_acquired(dx::IDirectInputDevice *mouse);

// ---- Objects, counters and failures ----------------------------------------------
// Whether object is a live stand-in object, and its reference count (0 when
// it is not).
STANDIN_API bool is_live(const void *object);
STANDIN_API uint32_t reference_count(const void *object);
// Stand-in objects alive now, of every kind.
STANDIN_API int32_t live_objects();

// Calls of method on object since the last reset; object null counts the
// calls on every object (freed ones included).
STANDIN_API int32_t calls(const void *object, Method method);
STANDIN_API void reset_calls();

// The next call of method on object (null: on any object) fails with error
// without doing anything. Queued failures are used in order; returns false
// when the queue is full or error is DD_OK. AddRef and Release cannot fail.
constexpr int32_t max_faults = 32;
STANDIN_API bool fail_next(const void *object, Method method, dx::HResult error);
STANDIN_API int32_t pending_faults();
STANDIN_API void clear_faults();

// The arguments and result of the last Blt or BltFast on any surface.
struct BltCall {
    bool fast;  // BltFast
    dx::IDirectDrawSurface7 *dest;
    bool has_dest_rect;  // Blt: a destination rectangle was given
    dx::Rect dest_rect;  // BltFast: x, y and the source size
    dx::IDirectDrawSurface7 *source;
    bool has_source_rect;
    dx::Rect source_rect;
    uint32_t flags;
    bool has_fx;
    dx::DDBLTFX fx;
    dx::HResult result;
};
// False when no blit was made since the last reset_calls.
STANDIN_API bool last_blt(BltCall *out);
// The description passed to the last CreateSurface; false when none since
// the last reset_calls.
STANDIN_API bool last_create_desc(dx::DDSURFACEDESC2 *out);

// ---- Screens ---------------------------------------------------------------------
struct Screen {
    dx::IDirectDraw7 *ddraw;
    dx::IDirectDrawSurface7 *display;
    dx::IDirect3DDevice7 *device;  // offering typical_texture_formats(format)
};

// A DirectDraw object in the given display format, its display surface and
// a device. False (and *out all null) when any of them cannot be made.
STANDIN_API bool open_screen(int32_t format, int32_t width, int32_t height, Screen *out);
// Releases what open_screen made and clears *screen.
STANDIN_API void close_screen(Screen *screen);

// Fills the fields a screen record must hold, in the record memory at
// record: width, height, depth, viewport (the whole display), the lock record
// (unlocked, the display's format code), image type and render-to 1, and the
// three DirectX pointers. Other words are left as they are. Size and format
// are asked of the display surface through GetSurfaceDesc, so this works for
// real objects too (and counts one GetSurfaceDesc on a stand-in). False when
// the display cannot be described or has no format the drawing code knows.
STANDIN_API bool fill_screen_record(void *record, const Screen &screen);

}  // namespace quorb::standin
