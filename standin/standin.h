// Quorb_Standin: software DirectDraw 7, Direct3D 7 and DirectInput objects
// for hosts and tests on systems without DirectX, and the table of stand-in
// windows that the VM's window commands work on where there is no window
// system of its own. The objects are called through the VM's own interface
// declarations (platform/directx.h), exactly as real ones are; the functions
// below make them and let a test look inside: call counters, injected
// failures, the last blit.
#pragma once

#include <cstdint>

#include "platform/directx.h"
#include "platform/window_system.h"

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

// Fills and copies without stretching take the graphics library's row
// routines (on by default); off, every Blt and BltFast goes the general
// per-pixel way, so that a test can hold the two to the same pixels.
STANDIN_API void set_fast_blits(bool on);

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
// With nothing queued it reports the movement fed since the last reading
// (none unless mouse_add_motion was called) and the buttons as they are now:
// the last queued reading's, changed by mouse_set_button.
//
// A live host feeds its own mouse events with mouse_add_motion and
// mouse_set_button (each reading then carries what happened since the one
// before, like a real device read once per frame); tests queue exact
// readings and errors with the push calls. As on a real device, button 0 is
// the left, 1 the right, 2 the middle button, and one notch of the wheel is
// 120.
constexpr int32_t max_mouse_queue = 64;
STANDIN_API dx::IDirectInputDevice *create_mouse();
STANDIN_API bool mouse_push_state(dx::IDirectInputDevice *mouse, const dx::DIMOUSESTATE &state);
STANDIN_API bool mouse_push_error(dx::IDirectInputDevice *mouse, dx::HResult error);
STANDIN_API int32_t mouse_queued(dx::IDirectInputDevice *mouse);
STANDIN_API bool mouse_acquired(dx::IDirectInputDevice *mouse);
// Adds relative movement (x, y and wheel) to the next unqueued reading.
STANDIN_API bool mouse_add_motion(dx::IDirectInputDevice *mouse, int32_t dx, int32_t dy, int32_t dz);
// Sets the X and Y movement of the next unqueued reading (the wheel's is
// kept): a host that follows an absolute pointer sets the distance from
// where the program's pointer is to where the system's is.
STANDIN_API bool mouse_set_motion(dx::IDirectInputDevice *mouse, int32_t dx, int32_t dy);
// Button 0 to 3 held down or released from now on.
STANDIN_API bool mouse_set_button(dx::IDirectInputDevice *mouse, int32_t button, bool down);

// ---- Windows ---------------------------------------------------------------------
// A table of stand-in windows: handle -> placement, title, instance, and the
// client size of a full-screen window. Where the VM has no window system of
// its own (POSIX), its window commands read and change these windows: the
// VM finds the table in the process by name, so the only thing a host or
// test does is load this library and make its windows here. (On Windows the
// VM works on real windows and never looks at this table.)
//
// A host that shows a real window keeps the table in step with it:
//   - create_window when the real window appears, destroy_window when it
//     goes; fill_window_record puts the handle and placement into the
//     window record (a bank the host allocates, at least 164 bytes);
//   - set_window_rect / set_window_placement / set_window_title when the
//     user moves, sizes, minimises or retitles the real window (these do not
//     call the listener);
//   - set_window_listener: called after a window command changed a window's
//     placement or title, so that the host applies it to the real window
//     (window_placement and window_title give the new values); hosts that
//     poll compare window_changes instead;
//   - raise_close_request when the user asks to close the window;
//   - set_full_screen_size with the size of the display's usable area.
// The keyboard (function keys) goes to the VM itself: Quorb_SetKeyboardState
// in quorb_vm.h.
//
// Handles are never 0 and never given out twice in a process. Every call
// answers false or 0 for an unknown window. One thread, like the VM.
using WindowPlacement = platform::WindowPlacement;
constexpr int32_t max_windows = 64;
// 1024 x 768 until set.
constexpr int32_t default_full_screen_width = 1024;
constexpr int32_t default_full_screen_height = 768;

// A window shown normally with the given normal rectangle (x, y, x + width,
// y + height), title (null for none) and instance (0: the VM reports the
// host program's module). 0 when the table is full, width or height is
// negative or memory runs out.
STANDIN_API int32_t create_window(int32_t x, int32_t y, int32_t width, int32_t height, const char *title,
                                  int32_t instance);
STANDIN_API bool destroy_window(int32_t window);
STANDIN_API bool window_exists(int32_t window);
// Windows alive now.
STANDIN_API int32_t window_count();

// The placement as the window commands read it.
STANDIN_API bool window_placement(int32_t window, WindowPlacement *out);
// The title: copies at most size - 1 characters and a zero byte into out
// (out may be null when size is 0) and returns the title's whole length,
// -1 for an unknown window.
STANDIN_API int32_t window_title(int32_t window, char *out, int32_t size);

// What the host reports of its real window. set_window_placement takes the
// show command, both positions and the normal rectangle (not the length).
STANDIN_API bool set_window_rect(int32_t window, int32_t left, int32_t top, int32_t right, int32_t bottom);
STANDIN_API bool set_window_placement(int32_t window, const WindowPlacement &placement);
STANDIN_API bool set_window_title(int32_t window, const char *title);

// The client size of a full-screen window (what SM_CXFULLSCREEN and
// SM_CYFULLSCREEN give on Windows). Negative values are taken as 0.
STANDIN_API void set_full_screen_size(int32_t width, int32_t height);
STANDIN_API void full_screen_size(int32_t *width, int32_t *height);

// What a window command changed.
enum class WindowChange : int32_t { Placement = 1, Title = 2 };
using WindowListener = void (*)(void *context, int32_t window, WindowChange change);
// One listener at a time; null removes it.
STANDIN_API void set_window_listener(WindowListener listener, void *context);
// Changes made to a window through the window commands since it was made.
STANDIN_API int32_t window_changes(int32_t window);

// The window record's fields the host owns: the window handle (offset 8)
// and its placement (offset 16). Other bytes stay as they are. False for an
// unknown window or a null record.
STANDIN_API bool fill_window_record(void *record, int32_t window);
// Adds one to the record's close-request counter (offset 160).
STANDIN_API void raise_close_request(void *record);

// Forgets every window, the listener and the full-screen size (tests).
STANDIN_API void reset_windows();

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

// The table as the VM's window commands call it, under the name the VM looks
// it up by (platform/window_system.h).
extern "C" STANDIN_API const quorb::platform::WindowSystem *quorb_standin_window_system();
