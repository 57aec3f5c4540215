// Screens in one call: a DirectDraw object, its display surface and a
// device, and the screen record a host builds from them.
#include <cstring>

#include "quorb_vm.h"
#include "standin/standin.h"

namespace quorb::standin {

using namespace dx;

// Makes and releases a DirectDraw object, its display surface and a device as one set, and
// describes them in a host's screen record. open_screen hands over all three references or
// releases what it made and leaves the output null; close_screen gives them back.
// fill_screen_record copies the pointers without adding references, so the record must not be used
// after the screen is closed.
bool open_screen(int32_t format, int32_t width, int32_t height, Screen *out) {
    *out = Screen{};
    IDirectDraw7 *ddraw = create_ddraw(format, width, height);
    if (!ddraw) return false;
    DDSURFACEDESC2 desc{};
    desc.size = sizeof desc;
    desc.flags = DDSD_CAPS;
    desc.caps.caps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface7 *display = nullptr;
    DDPIXELFORMAT formats[max_texture_formats];
    int32_t count = typical_texture_formats(format, formats, max_texture_formats);
    IDirect3DDevice7 *device = nullptr;
    // The cooperative level has to be set before CreateSurface. The device comes last, so on
    // failure there is never a device to release.
    if (ddraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL) != DD_OK ||
        ddraw->CreateSurface(&desc, &display, nullptr) != DD_OK || !(device = create_device(formats, count))) {
        if (display) display->Release();
        ddraw->Release();
        return false;
    }
    *out = Screen{ddraw, display, device};
    return true;
}

void close_screen(Screen *screen) {
    // Null members are skipped and the struct is cleared at the end, so closing twice does no
    // harm.
    if (screen->device) screen->device->Release();
    if (screen->display) screen->display->Release();
    if (screen->ddraw) screen->ddraw->Release();
    *screen = Screen{};
}

bool fill_screen_record(void *record, const Screen &screen) {
    if (!record || !screen.display) return false;
    DDSURFACEDESC2 desc{};
    desc.size = sizeof desc;
    if (screen.display->GetSurfaceDesc(&desc) != DD_OK) return false;
    int32_t format = format_code(desc.pixel_format);
    // The last check comes before the first write, so a failed call leaves the record unchanged.
    if (!format) return false;
    auto *r = static_cast<QuorbScreenRecord *>(record);
    r->width = static_cast<int32_t>(desc.width);
    r->height = static_cast<int32_t>(desc.height);
    r->depth = static_cast<int32_t>(desc.pixel_format.rgb_bit_count);
    r->viewport = QuorbViewport{0, 0, r->width, r->height};
    r->lock = QuorbLockRecord{0, nullptr, 0, format};
    r->image_type = 1;
    r->render_to = 1;
    r->ddraw = screen.ddraw;
    r->display_surface = screen.display;
    r->device = screen.device;
    return true;
}

}  // namespace quorb::standin
