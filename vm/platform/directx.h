// The VM's own declarations of the DirectDraw 7, Direct3D 7 and DirectInput
// interfaces it calls, laid out as the binary interfaces are: an object is a
// pointer to its method table, the table holds the methods in their fixed slot
// order (IUnknown's three first), every method is stdcall and takes the
// object as its first argument. A real object handed over by a Windows host
// and a stand-in object are called the same way.
//
// Only the slots up to the last one anybody here calls are declared. Slots
// nobody calls still carry their full parameter list, because a stdcall
// callee pops its own arguments and a stand-in must fill every slot with a
// function of the right size. Structures and values not used by the VM are
// typed loosely (void *).
//
// This header needs no system header and compiles on both targets.
#pragma once

#include <cstddef>
#include <cstdint>

// Lets the VM call COM objects without the Windows headers. A call goes through a thin inline
// method on an interface struct, which looks the function up in the object's vtbl and passes the
// object itself as the first argument; the HResult comes back unchanged. Descriptions travel by
// pointer in structs whose sizes and offsets are pinned at compile time, and format_code and
// pixel_format_of translate between their pixel formats and the library's codes. The wrappers keep
// no state and count no references, so callers pair AddRef and Release themselves. Pointers must
// be 4 bytes, since every slot offset and several struct layouts below count on it.
static_assert(sizeof(void *) == 4, "the interfaces are those of 32-bit x86");

#if defined(__EMSCRIPTEN__)
#define QUORB_DX_CALL  // WebAssembly has one calling convention
#else
#define QUORB_DX_CALL __attribute__((__stdcall__))
#endif

namespace quorb::dx {

using HResult = int32_t;

// A 16-byte interface identifier.
struct Guid {
    // The first three fields are integers in native byte order and data4 is plain bytes; 4 + 2 + 2
    // + 8 gives 16 with no padding.
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};
static_assert(sizeof(Guid) == 16);

// Compares by value, because a caller may pass its own copy of an identifier and the address says
// nothing. Going field by field keeps it usable in constant expressions, where memcmp is not.
constexpr bool same_guid(const Guid &a, const Guid &b) {
    if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.data4[i] != b.data4[i]) return false;
    return true;
}

// By COM's rules, asking one object for this identifier gives the same pointer each time, which is
// how two interface pointers are tested for being the same object.
constexpr Guid IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr Guid IID_IDirectDraw7 = {0x15E65EC0, 0x3B9C, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};
// Differs from IID_IDirectDraw7 only in data1 and data2 (0x3B9B against 0x3B9C); the last ten
// bytes are equal, so a comparison must not skip the front.
constexpr Guid IID_IDirectDrawSurface7 = {0x06675A80, 0x3B9B, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};

// Left and top inclusive, right and bottom exclusive.
struct Rect {
    // Width is right - left with no + 1: left 10 and right 14 cover columns 10 to 13, four pixels.
    int32_t left, top, right, bottom;
};
static_assert(sizeof(Rect) == 16);

// ---- Results ---------------------------------------------------------------

constexpr bool failed(HResult r) { return r < 0; }

// The base has its top bit set, so the result is negative and failed() reports it. Code must stay
// below 0x10000 or it would carry into the upper half. Example: 450 is 0x1C2, giving 0x887601C2.
constexpr HResult make_dd_error(uint32_t code) { return static_cast<HResult>(0x88760000u + code); }

constexpr HResult DD_OK = 0;
// Positive, so failed() is false for it; code that must tell it from DD_OK has to compare the
// value.
constexpr HResult DD_FALSE = 1;
constexpr HResult DDERR_GENERIC = static_cast<HResult>(0x80004005u);
constexpr HResult DDERR_UNSUPPORTED = static_cast<HResult>(0x80004001u);
constexpr HResult DDERR_NOINTERFACE = static_cast<HResult>(0x80004002u);
constexpr HResult DDERR_INVALIDPARAMS = static_cast<HResult>(0x80070057u);
constexpr HResult DDERR_OUTOFMEMORY = static_cast<HResult>(0x8007000Eu);
constexpr HResult DDERR_NOAGGREGATION = static_cast<HResult>(0x80040110u);
constexpr HResult DDERR_NOCOOPERATIVELEVELSET = make_dd_error(212);
constexpr HResult DDERR_INVALIDCAPS = make_dd_error(100);
constexpr HResult DDERR_INVALIDPIXELFORMAT = make_dd_error(145);
constexpr HResult DDERR_INVALIDRECT = make_dd_error(150);
constexpr HResult DDERR_NOCOLORKEY = make_dd_error(215);
constexpr HResult DDERR_OUTOFVIDEOMEMORY = make_dd_error(380);
constexpr HResult DDERR_SURFACEBUSY = make_dd_error(430);
// The surface's memory is gone but the object still exists; it needs Restore, and its pixels have
// to be drawn again.
constexpr HResult DDERR_SURFACELOST = make_dd_error(450);
// The answer of a call told not to wait while the hardware is busy: the operation was not done and
// may be tried again.
constexpr HResult DDERR_WASSTILLDRAWING = make_dd_error(540);
constexpr HResult DDERR_PRIMARYSURFACEALREADYEXISTS = make_dd_error(564);
constexpr HResult DDERR_NOTLOCKED = make_dd_error(584);

constexpr HResult D3D_OK = 0;
// What an enumeration callback answers: go on, or stop here.
constexpr HResult D3DENUMRET_CANCEL = 0;
// Here 1 means go on and 0 means stop, so a callback that returns D3D_OK out of habit ends the
// enumeration after its first format.
constexpr HResult D3DENUMRET_OK = 1;

constexpr HResult DI_OK = 0;
// Also a success to failed(). Acquire gives it when the device was already acquired.
constexpr HResult DI_NOEFFECT = 1;
constexpr HResult DIERR_NOTACQUIRED = static_cast<HResult>(0x8007000Cu);
// Like DIERR_NOTACQUIRED, this is cured by calling Acquire again before the next GetDeviceState;
// the device object itself remains usable.
constexpr HResult DIERR_INPUTLOST = static_cast<HResult>(0x8007001Eu);
// The same number as DDERR_INVALIDPARAMS, so the value alone does not tell which library refused.
constexpr HResult DIERR_INVALIDPARAM = static_cast<HResult>(0x80070057u);

// ---- Flags -------------------------------------------------------------------

// Which fields of a surface description are valid.
constexpr uint32_t DDSD_CAPS = 0x1;
// A caller sets the bit for each field it fills in. Caps, height and width together are 0x1 | 0x2
// | 0x4 = 0x7.
constexpr uint32_t DDSD_HEIGHT = 0x2;
constexpr uint32_t DDSD_WIDTH = 0x4;
constexpr uint32_t DDSD_PITCH = 0x8;
constexpr uint32_t DDSD_LPSURFACE = 0x800;
constexpr uint32_t DDSD_PIXELFORMAT = 0x1000;
constexpr uint32_t DDSD_CKSRCBLT = 0x10000;
constexpr uint32_t DDSD_TEXTURESTAGE = 0x100000;

// Surface capabilities.
constexpr uint32_t DDSCAPS_OFFSCREENPLAIN = 0x40;
// The primary surface takes its size and pixel format from the display mode, so a request for one
// gives caps but no width or height.
constexpr uint32_t DDSCAPS_PRIMARYSURFACE = 0x200;
constexpr uint32_t DDSCAPS_SYSTEMMEMORY = 0x800;
constexpr uint32_t DDSCAPS_TEXTURE = 0x1000;
// Excludes DDSCAPS_SYSTEMMEMORY: a surface is requested in one kind of memory or the other, not
// both.
constexpr uint32_t DDSCAPS_VIDEOMEMORY = 0x4000;

// Pixel format flags.
constexpr uint32_t DDPF_ALPHAPIXELS = 0x1;
constexpr uint32_t DDPF_FOURCC = 0x4;
constexpr uint32_t DDPF_RGB = 0x40;
constexpr uint32_t DDPF_LUMINANCE = 0x20000;
constexpr uint32_t DDPF_BUMPLUMINANCE = 0x40000;
constexpr uint32_t DDPF_BUMPDUDV = 0x80000;
// Formats that are no plain colour: a texture chooser skips them.
constexpr uint32_t DDPF_NOT_RGB_COLOUR = DDPF_LUMINANCE | DDPF_BUMPLUMINANCE | DDPF_BUMPDUDV;
// The three bits are distinct, 0x20000 + 0x40000 + 0x80000, so a nonzero AND with a format's flags
// means at least one of them is set.
static_assert(DDPF_NOT_RGB_COLOUR == 0xE0000);

// Has the same value as DDBLTFAST_SRCCOLORKEY. The flag families overlap, so a constant belongs
// only in the call its prefix names.
constexpr uint32_t DDLOCK_WAIT = 0x1;

constexpr uint32_t DDBLT_ASYNC = 0x200;
// The fill takes its pixel value from DDBLTFX::fill_color and needs no source surface.
constexpr uint32_t DDBLT_COLORFILL = 0x400;
constexpr uint32_t DDBLT_KEYSRC = 0x8000;
// Takes the key from DDBLTFX::ck_src_colorkey, whereas DDBLT_KEYSRC uses the key stored on the
// source surface by SetColorKey.
constexpr uint32_t DDBLT_KEYSRCOVERRIDE = 0x10000;
constexpr uint32_t DDBLT_WAIT = 0x1000000;
constexpr uint32_t DDBLT_DONOTWAIT = 0x8000000;

// Zero, so it cannot be tested for with an AND; it is simply the absence of both key flags.
constexpr uint32_t DDBLTFAST_NOCOLORKEY = 0x0;
constexpr uint32_t DDBLTFAST_SRCCOLORKEY = 0x1;
constexpr uint32_t DDBLTFAST_DESTCOLORKEY = 0x2;
constexpr uint32_t DDBLTFAST_WAIT = 0x10;
constexpr uint32_t DDBLTFAST_DONOTWAIT = 0x20;

// Which colour key SetColorKey sets; COLORSPACE makes the key a range.
constexpr uint32_t DDCKEY_COLORSPACE = 0x1;
constexpr uint32_t DDCKEY_DESTBLT = 0x2;
constexpr uint32_t DDCKEY_SRCBLT = 0x8;

// Goes together with DDSCL_EXCLUSIVE (0x1 | 0x10 = 0x11); DDSCL_NORMAL is the windowed alternative
// to that pair.
constexpr uint32_t DDSCL_FULLSCREEN = 0x1;
constexpr uint32_t DDSCL_NORMAL = 0x8;
constexpr uint32_t DDSCL_EXCLUSIVE = 0x10;

// ---- Structures ----------------------------------------------------------------

struct DDCOLORKEY {
    // A key of a single colour has low and high equal. Both are raw pixel values in the surface's
    // own format.
    uint32_t low;   // dwColorSpaceLowValue
    uint32_t high;  // dwColorSpaceHighValue
};
static_assert(sizeof(DDCOLORKEY) == 8);

struct DDPIXELFORMAT {
    // Has to be filled in before the struct is handed to GetPixelFormat, since DirectDraw uses it
    // to recognise the struct version.
    uint32_t size;  // 32
    uint32_t flags;
    uint32_t fourcc;
    // Bits a pixel occupies, unused ones included: 32 for a format whose three masks cover only 24
    // bits.
    uint32_t rgb_bit_count;
    uint32_t red_mask;
    uint32_t green_mask;
    uint32_t blue_mask;
    uint32_t alpha_mask;
};
static_assert(sizeof(DDPIXELFORMAT) == 32);

struct DDSCAPS2 {
    uint32_t caps;
    uint32_t caps2;
    uint32_t caps3;
    uint32_t caps4;
};
static_assert(sizeof(DDSCAPS2) == 16);

// Goes both ways: the caller zeroes it and sets size, then either describes the surface it wants
// or lets GetSurfaceDesc or Lock fill it in. The flags tell which fields count.
struct DDSURFACEDESC2 {
    uint32_t size;  // 124
    uint32_t flags;
    uint32_t height;
    uint32_t width;
    // Bytes from one row to the next, which may be more than width times the pixel size. Row y
    // starts at surface + y * pitch, so code must not step by width.
    int32_t pitch;  // or the linear size
    uint32_t back_buffer_count;
    uint32_t mip_map_count;  // or the refresh rate
    uint32_t alpha_bit_depth;
    uint32_t reserved;
    // Filled in by Lock and good only until the matching Unlock.
    void *surface;
    DDCOLORKEY ck_dest_overlay;
    DDCOLORKEY ck_dest_blt;
    DDCOLORKEY ck_src_overlay;
    DDCOLORKEY ck_src_blt;
    DDPIXELFORMAT pixel_format;
    DDSCAPS2 caps;
    uint32_t texture_stage;
};
static_assert(sizeof(DDSURFACEDESC2) == 124);
static_assert(offsetof(DDSURFACEDESC2, pitch) == 16);
// Nine 4-byte fields come before the pointer, 9 * 4 = 36. The pointer and three colour keys then
// put ck_src_blt at 36 + 4 + 24 = 64.
static_assert(offsetof(DDSURFACEDESC2, surface) == 36);
static_assert(offsetof(DDSURFACEDESC2, ck_src_blt) == 64);
static_assert(offsetof(DDSURFACEDESC2, pixel_format) == 72);
static_assert(offsetof(DDSURFACEDESC2, caps) == 104);
static_assert(offsetof(DDSURFACEDESC2, texture_stage) == 120);

struct DDBLTFX {
    uint32_t size;  // 100
    uint32_t ddfx;
    uint32_t rop;
    uint32_t ddrop;
    uint32_t rotation_angle;
    uint32_t zbuffer_op_code;
    uint32_t zbuffer_low;
    uint32_t zbuffer_high;
    uint32_t zbuffer_base_dest;
    uint32_t z_dest_const_bit_depth;
    // The alternative is a pointer; a 32-bit integer can stand in for it because pointers are 4
    // bytes on these targets.
    uint32_t z_dest_const;  // or a z-buffer surface
    uint32_t z_src_const_bit_depth;
    uint32_t z_src_const;  // or a z-buffer surface
    uint32_t alpha_edge_blend_bit_depth;
    uint32_t alpha_edge_blend;
    uint32_t reserved;
    uint32_t alpha_dest_const_bit_depth;
    uint32_t alpha_dest_const;  // or an alpha surface
    uint32_t alpha_src_const_bit_depth;
    uint32_t alpha_src_const;  // or an alpha surface
    // The same colour needs a different number per format: full red is 0xF800 in 565 and 0xFF0000
    // in 32-bit.
    uint32_t fill_color;  // a pixel value in the destination's format
    DDCOLORKEY ck_dest_colorkey;
    DDCOLORKEY ck_src_colorkey;
};
static_assert(sizeof(DDBLTFX) == 100);
// Twenty 4-byte fields precede it, 20 * 4 = 80. The fill value and the destination key then put
// the source key at 80 + 4 + 8 = 92.
static_assert(offsetof(DDBLTFX, fill_color) == 80);
static_assert(offsetof(DDBLTFX, ck_src_colorkey) == 92);

// The mouse state GetDeviceState(16, ...) writes: relative movement, then
// four buttons whose top bit is set while held.
struct DIMOUSESTATE {
    // Counts of movement, not a position, so a caller that wants a pointer position adds them up.
    // The wheel arrives in z.
    int32_t x;
    int32_t y;
    int32_t z;
    // Test a button with & 0x80 rather than against a fixed value.
    uint8_t buttons[4];
};
static_assert(sizeof(DIMOUSESTATE) == 16);

// A transformed and lit vertex.
struct D3DTLVERTEX {
    // Already in screen space, sx and sy in pixels; rhw is the reciprocal of the homogeneous w.
    float sx, sy, sz;
    float rhw;
    uint32_t color;
    uint32_t specular;
    float tu, tv;
};
static_assert(sizeof(D3DTLVERTEX) == 32);
static_assert(offsetof(D3DTLVERTEX, color) == 16 && offsetof(D3DTLVERTEX, tu) == 24);

// ---- Pixel formats of surfaces ---------------------------------------------------
// The library's pixel format codes (1 565, 2 555, 3 packed 24-bit, 4 32-bit)
// of a DirectDraw pixel format: by bit count, 16-bit ones by their green
// mask; 0 for anything else.
constexpr int32_t format_code(const DDPIXELFORMAT &pf) {
    // Flags are not looked at, nor are masks for 24 and 32 bits, so a caller that must rule out
    // the formats in DDPF_NOT_RGB_COLOUR tests the flags itself.
    switch (pf.rgb_bit_count) {
        case 32: return 4;
        case 24: return 3;
        // Green is the telling channel: 0x07E0 is six bits wide, 0x03E0 five. A 16-bit format with
        // four bits per channel has green at 0x00F0 and gives 0.
        case 16: return pf.green_mask == 0x07E0 ? 1 : pf.green_mask == 0x03E0 ? 2 : 0;
        default: return 0;
    }
}

// The plain RGB pixel format of a format code (the size field set); bit
// count 0 for a code without one.
constexpr DDPIXELFORMAT pixel_format_of(int32_t code) {
    // Zeroed first, so an unknown code leaves the switch with bit count 0, which format_code maps
    // back to 0.
    DDPIXELFORMAT pf{};
    pf.size = sizeof(DDPIXELFORMAT);
    switch (code) {
        case 1: pf = {32, DDPF_RGB, 0, 16, 0xF800, 0x07E0, 0x001F, 0}; break;
        // The masks add up to 0x7FFF: bit 15 belongs to no channel, and the alpha mask stays 0.
        case 2: pf = {32, DDPF_RGB, 0, 16, 0x7C00, 0x03E0, 0x001F, 0}; break;
        case 3: pf = {32, DDPF_RGB, 0, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0}; break;
        // Same masks as code 3; only the bit count tells the two apart. The top byte is unused, as
        // DDPF_ALPHAPIXELS is not set.
        case 4: pf = {32, DDPF_RGB, 0, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0}; break;
        default: break;
    }
    return pf;
}
// Checks the round trip at compile time, so a change to a code in one of the two switches without
// the other stops the build.
static_assert(format_code(pixel_format_of(1)) == 1 && format_code(pixel_format_of(2)) == 2);
static_assert(format_code(pixel_format_of(3)) == 3 && format_code(pixel_format_of(4)) == 4);

// ---- Interfaces --------------------------------------------------------------------

struct IDirectDraw7;
// Declared ahead because the callback types and method tables name these interfaces before their
// definitions.
struct IDirectDrawSurface7;
struct IDirect3DDevice7;
struct IDirectInputDevice;

// The three IUnknown slots of interface I.
#define QUORB_DX_IUNKNOWN_SLOTS(I)                                                 \
    HResult(QUORB_DX_CALL *QueryInterface)(I * self, const Guid *iid, void **out); \
    uint32_t(QUORB_DX_CALL *AddRef)(I * self);                                     \
    uint32_t(QUORB_DX_CALL *Release)(I * self)

// The IUnknown calls every interface offers.
#define QUORB_DX_IUNKNOWN_CALLS(I)                                                         \
    HResult QueryInterface(const Guid *iid, void **out) { return vtbl->QueryInterface(this, iid, out); } \
    uint32_t AddRef() { return vtbl->AddRef(this); }                                       \
    uint32_t Release() { return vtbl->Release(this); }

using DDENUMSURFACESCALLBACK7 = HResult(QUORB_DX_CALL *)(IDirectDrawSurface7 *surface, DDSURFACEDESC2 *desc,
                                                         void *context);
using DDENUMMODESCALLBACK2 = HResult(QUORB_DX_CALL *)(DDSURFACEDESC2 *desc, void *context);
using D3DENUMPIXELFORMATSCALLBACK = HResult(QUORB_DX_CALL *)(DDPIXELFORMAT *format, void *context);

struct IDirectDraw7Vtbl {
    // Takes slots 0 to 2, so Compact is slot 3 and CreateSurface slot 6.
    QUORB_DX_IUNKNOWN_SLOTS(IDirectDraw7);
    HResult(QUORB_DX_CALL *Compact)(IDirectDraw7 *self);
    HResult(QUORB_DX_CALL *CreateClipper)(IDirectDraw7 *self, uint32_t flags, void **clipper, void *outer);
    HResult(QUORB_DX_CALL *CreatePalette)(IDirectDraw7 *self, uint32_t flags, void *entries, void **palette,
                                          void *outer);
    // A successful call hands the caller one reference to the new surface, to be given up with
    // Release. Outer is for COM aggregation and is passed as null.
    HResult(QUORB_DX_CALL *CreateSurface)(IDirectDraw7 *self, DDSURFACEDESC2 *desc, IDirectDrawSurface7 **surface,
                                          void *outer);
    HResult(QUORB_DX_CALL *DuplicateSurface)(IDirectDraw7 *self, IDirectDrawSurface7 *surface,
                                             IDirectDrawSurface7 **copy);
    // Context comes before the callback here, the reverse of EnumTextureFormats.
    HResult(QUORB_DX_CALL *EnumDisplayModes)(IDirectDraw7 *self, uint32_t flags, DDSURFACEDESC2 *desc,
                                             void *context, DDENUMMODESCALLBACK2 callback);
    HResult(QUORB_DX_CALL *EnumSurfaces)(IDirectDraw7 *self, uint32_t flags, DDSURFACEDESC2 *desc, void *context,
                                         DDENUMSURFACESCALLBACK7 callback);
    HResult(QUORB_DX_CALL *FlipToGDISurface)(IDirectDraw7 *self);
    HResult(QUORB_DX_CALL *GetCaps)(IDirectDraw7 *self, void *driver_caps, void *emulation_caps);
    HResult(QUORB_DX_CALL *GetDisplayMode)(IDirectDraw7 *self, DDSURFACEDESC2 *desc);
    HResult(QUORB_DX_CALL *GetFourCCCodes)(IDirectDraw7 *self, uint32_t *count, uint32_t *codes);
    HResult(QUORB_DX_CALL *GetGDISurface)(IDirectDraw7 *self, IDirectDrawSurface7 **surface);
    HResult(QUORB_DX_CALL *GetMonitorFrequency)(IDirectDraw7 *self, uint32_t *frequency);
    HResult(QUORB_DX_CALL *GetScanLine)(IDirectDraw7 *self, uint32_t *line);
    HResult(QUORB_DX_CALL *GetVerticalBlankStatus)(IDirectDraw7 *self, int32_t *in_blank);
    HResult(QUORB_DX_CALL *Initialize)(IDirectDraw7 *self, Guid *driver);
    HResult(QUORB_DX_CALL *RestoreDisplayMode)(IDirectDraw7 *self);
    HResult(QUORB_DX_CALL *SetCooperativeLevel)(IDirectDraw7 *self, void *window, uint32_t flags);
    HResult(QUORB_DX_CALL *SetDisplayMode)(IDirectDraw7 *self, uint32_t width, uint32_t height,
                                           uint32_t bits_per_pixel, uint32_t refresh_rate, uint32_t flags);
};
// Offsets are slot number times 4. The asserts pin the slots the wrappers call, so a newly wrapped
// method deserves one too: two slots swapped between pinned ones would go unnoticed.
static_assert(offsetof(IDirectDraw7Vtbl, CreateSurface) == 6 * 4);
static_assert(offsetof(IDirectDraw7Vtbl, GetDisplayMode) == 12 * 4);
static_assert(offsetof(IDirectDraw7Vtbl, SetCooperativeLevel) == 20 * 4);
static_assert(sizeof(IDirectDraw7Vtbl) == 22 * 4);

struct IDirectDraw7 {
    // Has to stay the first and only field: the address of the object is the address of this
    // pointer. The wrappers are not virtual, so they add nothing to the layout.
    const IDirectDraw7Vtbl *vtbl;
    QUORB_DX_IUNKNOWN_CALLS(IDirectDraw7)
    HResult CreateSurface(DDSURFACEDESC2 *desc, IDirectDrawSurface7 **surface, void *outer) {
        return vtbl->CreateSurface(this, desc, surface, outer);
    }
    HResult GetDisplayMode(DDSURFACEDESC2 *desc) { return vtbl->GetDisplayMode(this, desc); }
    HResult SetCooperativeLevel(void *window, uint32_t flags) { return vtbl->SetCooperativeLevel(this, window, flags); }
};

struct IDirectDrawSurface7Vtbl {
    QUORB_DX_IUNKNOWN_SLOTS(IDirectDrawSurface7);
    HResult(QUORB_DX_CALL *AddAttachedSurface)(IDirectDrawSurface7 *self, IDirectDrawSurface7 *attached);
    HResult(QUORB_DX_CALL *AddOverlayDirtyRect)(IDirectDrawSurface7 *self, Rect *rect);
    // The object called is the destination. A null rectangle means the whole surface, and
    // rectangles of different sizes make the copy stretch.
    HResult(QUORB_DX_CALL *Blt)(IDirectDrawSurface7 *self, Rect *dest_rect, IDirectDrawSurface7 *source,
                                Rect *source_rect, uint32_t flags, DDBLTFX *fx);
    HResult(QUORB_DX_CALL *BltBatch)(IDirectDrawSurface7 *self, void *batch, uint32_t count, uint32_t flags);
    // Takes a position instead of a destination rectangle, so it cannot stretch; the copied size
    // is that of source_rect.
    HResult(QUORB_DX_CALL *BltFast)(IDirectDrawSurface7 *self, uint32_t x, uint32_t y, IDirectDrawSurface7 *source,
                                    Rect *source_rect, uint32_t flags);
    HResult(QUORB_DX_CALL *DeleteAttachedSurface)(IDirectDrawSurface7 *self, uint32_t flags,
                                                  IDirectDrawSurface7 *attached);
    HResult(QUORB_DX_CALL *EnumAttachedSurfaces)(IDirectDrawSurface7 *self, void *context,
                                                 DDENUMSURFACESCALLBACK7 callback);
    HResult(QUORB_DX_CALL *EnumOverlayZOrders)(IDirectDrawSurface7 *self, uint32_t flags, void *context,
                                               DDENUMSURFACESCALLBACK7 callback);
    HResult(QUORB_DX_CALL *Flip)(IDirectDrawSurface7 *self, IDirectDrawSurface7 *target, uint32_t flags);
    HResult(QUORB_DX_CALL *GetAttachedSurface)(IDirectDrawSurface7 *self, DDSCAPS2 *caps,
                                               IDirectDrawSurface7 **attached);
    HResult(QUORB_DX_CALL *GetBltStatus)(IDirectDrawSurface7 *self, uint32_t flags);
    HResult(QUORB_DX_CALL *GetCaps)(IDirectDrawSurface7 *self, DDSCAPS2 *caps);
    HResult(QUORB_DX_CALL *GetClipper)(IDirectDrawSurface7 *self, void **clipper);
    HResult(QUORB_DX_CALL *GetColorKey)(IDirectDrawSurface7 *self, uint32_t flags, DDCOLORKEY *key);
    HResult(QUORB_DX_CALL *GetDC)(IDirectDrawSurface7 *self, void **dc);
    HResult(QUORB_DX_CALL *GetFlipStatus)(IDirectDrawSurface7 *self, uint32_t flags);
    HResult(QUORB_DX_CALL *GetOverlayPosition)(IDirectDrawSurface7 *self, int32_t *x, int32_t *y);
    HResult(QUORB_DX_CALL *GetPalette)(IDirectDrawSurface7 *self, void **palette);
    HResult(QUORB_DX_CALL *GetPixelFormat)(IDirectDrawSurface7 *self, DDPIXELFORMAT *format);
    HResult(QUORB_DX_CALL *GetSurfaceDesc)(IDirectDrawSurface7 *self, DDSURFACEDESC2 *desc);
    HResult(QUORB_DX_CALL *Initialize)(IDirectDrawSurface7 *self, IDirectDraw7 *ddraw, DDSURFACEDESC2 *desc);
    HResult(QUORB_DX_CALL *IsLost)(IDirectDrawSurface7 *self);
    HResult(QUORB_DX_CALL *Lock)(IDirectDrawSurface7 *self, Rect *rect, DDSURFACEDESC2 *desc, uint32_t flags,
                                 void *event);
    HResult(QUORB_DX_CALL *ReleaseDC)(IDirectDrawSurface7 *self, void *dc);
    HResult(QUORB_DX_CALL *Restore)(IDirectDrawSurface7 *self);
    HResult(QUORB_DX_CALL *SetClipper)(IDirectDrawSurface7 *self, void *clipper);
    HResult(QUORB_DX_CALL *SetColorKey)(IDirectDrawSurface7 *self, uint32_t flags, DDCOLORKEY *key);
    HResult(QUORB_DX_CALL *SetOverlayPosition)(IDirectDrawSurface7 *self, int32_t x, int32_t y);
    HResult(QUORB_DX_CALL *SetPalette)(IDirectDrawSurface7 *self, void *palette);
    HResult(QUORB_DX_CALL *Unlock)(IDirectDrawSurface7 *self, Rect *rect);
};
static_assert(offsetof(IDirectDrawSurface7Vtbl, Blt) == 5 * 4);
static_assert(offsetof(IDirectDrawSurface7Vtbl, BltFast) == 7 * 4);
static_assert(offsetof(IDirectDrawSurface7Vtbl, GetColorKey) == 16 * 4);
static_assert(offsetof(IDirectDrawSurface7Vtbl, GetPixelFormat) == 21 * 4);
static_assert(offsetof(IDirectDrawSurface7Vtbl, GetSurfaceDesc) == 22 * 4);
static_assert(offsetof(IDirectDrawSurface7Vtbl, Lock) == 25 * 4);
static_assert(offsetof(IDirectDrawSurface7Vtbl, SetColorKey) == 29 * 4);
static_assert(offsetof(IDirectDrawSurface7Vtbl, Unlock) == 32 * 4);
// Unlock is the last slot, number 32, hence 33 entries.
static_assert(sizeof(IDirectDrawSurface7Vtbl) == 33 * 4);

struct IDirectDrawSurface7 {
    const IDirectDrawSurface7Vtbl *vtbl;
    QUORB_DX_IUNKNOWN_CALLS(IDirectDrawSurface7)
    HResult Blt(Rect *dest_rect, IDirectDrawSurface7 *source, Rect *source_rect, uint32_t flags, DDBLTFX *fx) {
        return vtbl->Blt(this, dest_rect, source, source_rect, flags, fx);
    }
    HResult BltFast(uint32_t x, uint32_t y, IDirectDrawSurface7 *source, Rect *source_rect, uint32_t flags) {
        return vtbl->BltFast(this, x, y, source, source_rect, flags);
    }
    // Flags choose which key to read, DDCKEY_SRCBLT for instance. A surface without that key
    // answers DDERR_NOCOLORKEY, which a caller may treat as a plain no.
    HResult GetColorKey(uint32_t flags, DDCOLORKEY *key) { return vtbl->GetColorKey(this, flags, key); }
    HResult GetPixelFormat(DDPIXELFORMAT *format) { return vtbl->GetPixelFormat(this, format); }
    HResult GetSurfaceDesc(DDSURFACEDESC2 *desc) { return vtbl->GetSurfaceDesc(this, desc); }
    // A null rect locks the whole surface. Event is unused by DirectDraw and is passed as null.
    HResult Lock(Rect *rect, DDSURFACEDESC2 *desc, uint32_t flags, void *event) {
        return vtbl->Lock(this, rect, desc, flags, event);
    }
    HResult SetColorKey(uint32_t flags, DDCOLORKEY *key) { return vtbl->SetColorKey(this, flags, key); }
    // Takes the same rectangle as the Lock it ends, null if that was null.
    HResult Unlock(Rect *rect) { return vtbl->Unlock(this, rect); }
};

struct IDirect3DDevice7Vtbl {
    QUORB_DX_IUNKNOWN_SLOTS(IDirect3DDevice7);
    HResult(QUORB_DX_CALL *GetCaps)(IDirect3DDevice7 *self, void *device_desc);
    HResult(QUORB_DX_CALL *EnumTextureFormats)(IDirect3DDevice7 *self, D3DENUMPIXELFORMATSCALLBACK callback,
                                               void *context);
};
static_assert(offsetof(IDirect3DDevice7Vtbl, EnumTextureFormats) == 4 * 4);
// Counts just the declared front part of the table; a real device's table goes on past it, so this
// size must not be used to copy one.
static_assert(sizeof(IDirect3DDevice7Vtbl) == 5 * 4);

struct IDirect3DDevice7 {
    const IDirect3DDevice7Vtbl *vtbl;
    QUORB_DX_IUNKNOWN_CALLS(IDirect3DDevice7)
    HResult EnumTextureFormats(D3DENUMPIXELFORMATSCALLBACK callback, void *context) {
        // The callback runs before this call returns, once per format until it cancels, so context
        // may point to a local of the caller.
        return vtbl->EnumTextureFormats(this, callback, context);
    }
};

struct IDirectInputDeviceVtbl {
    QUORB_DX_IUNKNOWN_SLOTS(IDirectInputDevice);
    HResult(QUORB_DX_CALL *GetCapabilities)(IDirectInputDevice *self, void *caps);
    HResult(QUORB_DX_CALL *EnumObjects)(IDirectInputDevice *self, void *callback, void *context, uint32_t flags);
    HResult(QUORB_DX_CALL *GetProperty)(IDirectInputDevice *self, const Guid *property, void *header);
    HResult(QUORB_DX_CALL *SetProperty)(IDirectInputDevice *self, const Guid *property, const void *header);
    HResult(QUORB_DX_CALL *Acquire)(IDirectInputDevice *self);
    HResult(QUORB_DX_CALL *Unacquire)(IDirectInputDevice *self);
    HResult(QUORB_DX_CALL *GetDeviceState)(IDirectInputDevice *self, uint32_t size, void *state);
};
static_assert(offsetof(IDirectInputDeviceVtbl, Acquire) == 7 * 4);
// Three IUnknown slots and six more methods come first, making this slot 9.
static_assert(offsetof(IDirectInputDeviceVtbl, GetDeviceState) == 9 * 4);
static_assert(sizeof(IDirectInputDeviceVtbl) == 10 * 4);

struct IDirectInputDevice {
    const IDirectInputDeviceVtbl *vtbl;
    QUORB_DX_IUNKNOWN_CALLS(IDirectInputDevice)
    HResult Acquire() { return vtbl->Acquire(this); }
    HResult Unacquire() { return vtbl->Unacquire(this); }
    // Works only between Acquire and Unacquire. Size must match the data format set on the device,
    // 16 for DIMOUSESTATE.
    HResult GetDeviceState(uint32_t size, void *state) { return vtbl->GetDeviceState(this, size, state); }
};

// ddraw.dll's "DirectDrawCreateEx", for hosts and tests that make a real
// object: no driver GUID (the display driver), IID_IDirectDraw7, no outer.
using DirectDrawCreateExFn = HResult(QUORB_DX_CALL *)(Guid *driver, void **out, const Guid *iid, void *outer);

#undef QUORB_DX_IUNKNOWN_SLOTS
#undef QUORB_DX_IUNKNOWN_CALLS

// One pointer each; a virtual method or a second field added to an interface struct would fail
// here.
static_assert(sizeof(IDirectDraw7) == 4 && sizeof(IDirectDrawSurface7) == 4);
static_assert(sizeof(IDirect3DDevice7) == 4 && sizeof(IDirectInputDevice) == 4);

}  // namespace quorb::dx
