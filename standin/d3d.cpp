// Software Direct3D device: as much of one as choosing a texture format
// needs, a list of formats offered in a fixed order.
#include <cstdlib>

#include "pixel_format.h"
#include "standin/objects.h"

namespace quorb::standin {

using namespace dx;

namespace {

// Keeps its formats by value, so the caller's array may go away once create_device or
// set_texture_formats returns. Entries from index count on are not offered, whatever an earlier,
// longer list left there.
struct Device : IDirect3DDevice7 {
    Object obj;
    DDPIXELFORMAT formats[max_texture_formats];
    int32_t count;
};

Device *as_device(const void *p) { return stand_in<Device, IDirect3DDevice7>(p, Kind::Device); }

// Offers each format in turn until the callback answers D3DENUMRET_CANCEL.
// The callback gets a copy, so it cannot change the list.
HResult QUORB_DX_CALL device_enum_texture_formats(IDirect3DDevice7 *self, D3DENUMPIXELFORMATSCALLBACK callback,
                                                  void *context) {
    if (HResult fault = enter(self, Method::EnumTextureFormats)) return fault;
    if (!callback) return DDERR_INVALIDPARAMS;
    Device *d = as_device(self);
    for (int32_t i = 0; i < d->count; ++i) {
        DDPIXELFORMAT offered = d->formats[i];
        if (callback(&offered, context) == D3DENUMRET_CANCEL) break;
    }
    // Stopping early counts as success too, and an empty list gives D3D_OK without one callback.
    return D3D_OK;
}

constexpr IDirect3DDevice7Vtbl device_vtbl = {
    .QueryInterface = slot_query_interface<IDirect3DDevice7, nullptr>,
    .AddRef = slot_add_ref<IDirect3DDevice7>,
    .Release = slot_release<IDirect3DDevice7>,
    .GetCaps = unsupported,
    .EnumTextureFormats = device_enum_texture_formats,
};

// The memory comes from calloc, so free is its match and no destructor runs.
void destroy_device(Object *o) { std::free(whole<Device, IDirect3DDevice7>(o)); }

// Takes alpha first, as names such as 1555 do, while the struct wants it last, after blue.
constexpr DDPIXELFORMAT with_alpha(uint32_t bits, uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return DDPIXELFORMAT{sizeof(DDPIXELFORMAT), DDPF_RGB | DDPF_ALPHAPIXELS, 0, bits, r, g, b, a};
}

}  // namespace

IDirect3DDevice7 *create_device(const DDPIXELFORMAT *formats, int32_t count) {
    auto *d = static_cast<Device *>(std::calloc(1, sizeof(Device)));
    if (!d) return nullptr;
    d->vtbl = &device_vtbl;
    // Registered before the formats are checked, because the failure path below gives the device
    // up through release.
    register_object(&d->obj, static_cast<IDirect3DDevice7 *>(d), Kind::Device, destroy_device);
    if (!set_texture_formats(d, formats, count)) {
        release(static_cast<IDirect3DDevice7 *>(d));
        return nullptr;
    }
    return d;
}

// Checks everything before writing, so a refused call leaves the old list whole. Null formats are
// accepted with a count of 0, which empties the list.
bool set_texture_formats(IDirect3DDevice7 *device, const DDPIXELFORMAT *formats, int32_t count) {
    Device *d = as_device(device);
    if (!d || count < 0 || count > max_texture_formats || (count && !formats)) return false;
    for (int32_t i = 0; i < count; ++i) d->formats[i] = formats[i];
    d->count = count;
    return true;
}

int32_t typical_texture_formats(int32_t display_format, DDPIXELFORMAT *out, int32_t capacity) {
    DDPIXELFORMAT list[8];
    int32_t n = 0;
    list[n++] = with_alpha(16, 0x8000, 0x7C00, 0x03E0, 0x001F);  // 1555
    list[n++] = with_alpha(16, 0xF000, 0x0F00, 0x00F0, 0x000F);  // 4444
    // The display's own format goes ahead of the 8888 entry; the loop below skips it so that it is
    // not listed twice.
    if (olvane::valid_format(display_format) && display_format != olvane::PIXFMT_ARGB)
        list[n++] = pixel_format_of(display_format);
    list[n++] = with_alpha(32, 0xFF000000, 0xFF0000, 0x00FF00, 0x0000FF);  // 8888
    for (int32_t code = olvane::PIXFMT_565; code <= olvane::PIXFMT_XRGB; ++code)
        if (code != display_format) list[n++] = pixel_format_of(code);
    // A short capacity cuts the tail: 3 with a 565 display gives 1555, 4444, 565. A negative one
    // copies nothing and returns 0.
    int32_t written = n < capacity ? n : capacity;
    for (int32_t i = 0; i < written; ++i) out[i] = list[i];
    return written < 0 ? 0 : written;
}

}  // namespace quorb::standin
