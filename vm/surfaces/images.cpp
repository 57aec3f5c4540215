// Images: creation, release, clones, moving pixels between representations,
// mask colour, render-to and rectangle copies between any two surfaces.
#include "surfaces/images.h"

#include <cstring>
#include <initializer_list>

#include "pixel_format.h"
#include "banks/bank_table.h"
#include "quorb_vm.h"

namespace quorb::surfaces {

namespace bk = quorb::banks;

namespace {

// The VM-wide state of this file: the lock a sync holds on a video or
// texture surface while it reads it, and the texture-caching flag.
struct ImageState {
    // Set while sync_to_fx has a DirectDraw surface locked, and cleared only once Unlock reports
    // success. While its locked flag is set, sync_to_fx returns without copying anything.
    QuorbLockRecord sync_lock;
    int32_t cache_textures;
};
ImageState g_images{};

dx::IDirectDraw7 *ddraw_of(const QuorbScreenRecord *screen) { return static_cast<dx::IDirectDraw7 *>(screen->ddraw); }
dx::IDirectDrawSurface7 *dds(void *p) { return static_cast<dx::IDirectDrawSurface7 *>(p); }

// Gives null when the screen has no DirectDraw object or CreateSurface fails. The caller owns the
// returned reference: it must store it in an image record or Release it. No pixel format is asked
// for, so DirectDraw gives the surface the display's own.
dx::IDirectDrawSurface7 *create_video(const QuorbScreenRecord *screen, int32_t w, int32_t h, bool sysmem) {
    dx::IDirectDraw7 *dd = ddraw_of(screen);
    if (!dd) return nullptr;
    dx::DDSURFACEDESC2 desc{};
    desc.size = sizeof desc;
    desc.flags = dx::DDSD_CAPS | dx::DDSD_HEIGHT | dx::DDSD_WIDTH;
    desc.height = static_cast<uint32_t>(h);
    desc.width = static_cast<uint32_t>(w);
    desc.caps.caps = sysmem ? dx::DDSCAPS_SYSTEMMEMORY : dx::DDSCAPS_VIDEOMEMORY;
    dx::IDirectDrawSurface7 *made = nullptr;
    if (dd->CreateSurface(&desc, &made, nullptr) != dx::DD_OK) return nullptr;
    return made;
}

// Context passed through EnumTextureFormats to choose_texture_format. The format pointer aims into
// the caller's surface descriptor, so a match is written straight where CreateSurface will read
// it.
struct Chooser {
    dx::DDPIXELFORMAT *format;
    uint32_t depth;
};

// The first plain RGB format without alpha at the screen's depth.
dx::HResult QUORB_DX_CALL choose_texture_format(dx::DDPIXELFORMAT *offered, void *context) {
    auto *c = static_cast<Chooser *>(context);
    // Each rejected format returns D3DENUMRET_OK, which asks Direct3D for the next one. A nonzero
    // fourcc marks a compressed or otherwise non-RGB layout.
    if ((offered->flags & dx::DDPF_NOT_RGB_COLOUR) || offered->fourcc || offered->rgb_bit_count != c->depth ||
        (offered->flags & dx::DDPF_ALPHAPIXELS))
        return dx::D3DENUMRET_OK;
    *c->format = *offered;
    // Ends the enumeration, so a later format that also fits cannot overwrite the first match.
    return dx::D3DENUMRET_CANCEL;
}

// Needs both the DirectDraw object and the Direct3D device of the screen, since the device is what
// lists the texture formats. The caller owns the returned reference, as with create_video.
dx::IDirectDrawSurface7 *create_texture(const QuorbScreenRecord *screen, int32_t w, int32_t h) {
    dx::IDirectDraw7 *dd = ddraw_of(screen);
    auto *device = static_cast<dx::IDirect3DDevice7 *>(screen->device);
    if (!dd || !device) return nullptr;
    dx::DDSURFACEDESC2 desc{};
    desc.size = sizeof desc;
    desc.flags = dx::DDSD_CAPS | dx::DDSD_HEIGHT | dx::DDSD_WIDTH | dx::DDSD_PIXELFORMAT | dx::DDSD_CKSRCBLT |
                 dx::DDSD_TEXTURESTAGE;
    desc.caps.caps = dx::DDSCAPS_TEXTURE | dx::DDSCAPS_VIDEOMEMORY;
    Chooser chooser{&desc.pixel_format, static_cast<uint32_t>(screen->depth)};
    device->EnumTextureFormats(choose_texture_format, &chooser);
    // The descriptor started zeroed, so a bit count still at 0 means that the enumeration found no
    // fitting format.
    if (desc.pixel_format.rgb_bit_count == 0) return nullptr;
    desc.width = static_cast<uint32_t>(w);
    desc.height = static_cast<uint32_t>(h);
    dx::IDirectDrawSurface7 *made = nullptr;
    if (dd->CreateSurface(&desc, &made, nullptr) != dx::DD_OK) return nullptr;
    return made;
}

// A zeroed FX bank for the image in format f; false when it cannot be had.
bool create_fx(QuorbImageRecord *img, int32_t w, int32_t h, int32_t f) {
    // The image's FX fields are overwritten without freeing an earlier bank, so callers come here
    // only for an image that holds no FX buffer. Nothing in the record changes on failure.
    const int32_t pitch = fx_pitch(w, f);
    // The product is formed in 64 bits, because a large width and height can pass INT32_MAX while
    // the bank size is a 32-bit value. A pitch of 0 is how fx_pitch reports a row that is too
    // long.
    const int64_t bytes = static_cast<int64_t>(pitch) * h;
    if (pitch <= 0 || bytes > INT32_MAX) return false;
    const int32_t bank = bk::allocate_or_zero(static_cast<int32_t>(bytes), bk::kPlain, 0);
    if (bank <= 0) return false;
    img->has_fx = 1;
    img->fx_bank = bank;
    // A cached copy of the bank's memory address. Whoever resizes the bank has to take it again,
    // as Quorb_ImageClone_ORIGINAL does.
    img->fx_pixels = bk::find(bank)->memory;
    img->fx_pitch = pitch;
    img->fx_format = f;
    return true;
}

// Both fields are taken by reference and cleared, so a second call on the same representation does
// nothing and cannot release the surface twice.
void release_surface(int32_t &has, void *&surface) {
    if (has == 1 && surface) dds(surface)->Release();
    has = 0;
    surface = nullptr;
}

// Releases the representations in which (bits of kVideo, kFx, kTexture) that
// the image holds, whatever its image type says.
void release_held(QuorbImageRecord *img, int32_t which) {
    // Each branch tests the has_ field before letting go of anything, so callers may name
    // representations that the image never had. The failure paths of make_representations rely on
    // this.
    if (which & kVideo) release_surface(img->has_video, img->video_surface);
    if (which & kTexture) release_surface(img->has_texture, img->texture_surface);
    if (which & kFx) {
        if (img->has_fx == 1 && img->fx_bank) VM_Free(img->fx_bank);
        img->has_fx = 0;
        img->fx_bank = 0;
    }
}

// The screen an image was made for, when it is still a screen.
bool image_screen(const Surface &image, Surface &screen) { return find_screen(image.image->screen, screen); }

// The colour goes to DirectDraw as a raw pixel value with no conversion from 0x00RRGGBB. The
// caller in Quorb_ImageCreate passes 0, which needs none.
void fill_rect(dx::IDirectDrawSurface7 *s, dx::Rect *rect, uint32_t colour) {
    dx::DDBLTFX fx{};
    fx.size = sizeof fx;
    fx.fill_color = colour;
    s->Blt(rect, nullptr, nullptr, dx::DDBLT_COLORFILL, &fx);
}

// One rectangle serves as source and destination, so the picture is never stretched. A null on
// either side makes the call do nothing, which lets the clone code call it for representations the
// image lacks.
void copy_surface(void *from, void *to, int32_t w, int32_t h) {
    if (!from || !to) return;
    dx::Rect r{0, 0, w, h};
    dds(to)->Blt(&r, dds(from), &r, dx::DDBLT_ASYNC, nullptr);
}

// The key's low and high ends are the same, so exactly one colour is transparent. DirectDraw keeps
// the key on the surface itself, so this has to run again whenever a surface is replaced, as
// scale_image does after rescaling. An FX buffer has no key: the stored mask_colour is passed to
// the library at each blit.
void apply_mask_colour(QuorbImageRecord *img, int32_t colour) {
    dx::DDCOLORKEY key{static_cast<uint32_t>(colour), static_cast<uint32_t>(colour)};
    if (img->has_video && img->video_surface) dds(img->video_surface)->SetColorKey(dx::DDCKEY_SRCBLT, &key);
    if (img->has_texture && img->texture_surface) dds(img->texture_surface)->SetColorKey(dx::DDCKEY_SRCBLT, &key);
    img->mask_colour = colour;
}

// Copies the picture of a video (from = kVideo) or texture (kTexture)
// surface into the FX buffer through the graphics library.
void sync_to_fx(const Surface &image, int32_t from) {
    QuorbImageRecord *img = image.image;
    void *source = from == kVideo ? (img->has_video == 1 ? img->video_surface : nullptr)
                                  : (img->has_texture == 1 ? img->texture_surface : nullptr);
    QuorbLockRecord &sync = g_images.sync_lock;
    // Needs an FX buffer already in place, since this function fills one but never makes one.
    if (!source || img->has_fx != 1 || sync.locked) return;
    dx::DDSURFACEDESC2 desc{};
    desc.size = sizeof desc;
    if (dds(source)->Lock(nullptr, &desc, dx::DDLOCK_WAIT, nullptr) != dx::DD_OK) return;
    // The address and pitch that DirectDraw returns hold only until Unlock, so they are recorded
    // afresh for each sync.
    sync = QuorbLockRecord{1, static_cast<uint8_t *>(desc.surface), desc.pitch, dx::format_code(desc.pixel_format)};
    const GraphicsEntries &g = gfx();
    if (g.set_src_buffer && g.set_buffer && g.set_viewport && g.blit) {
        g.set_src_buffer(sync.pixels, sync.pitch, sync.format);
        // This points the library at the image's FX buffer and the next line changes its viewport;
        // neither is put back here. Quorb_ImagePrepareFX selects the current surface again after
        // its syncs for that reason.
        g.set_buffer(img->fx_pixels, img->fx_pitch, img->fx_format);
        g.set_viewport(0, 0, img->width, img->height);
        // The final 0 turns transparency off, so pixels in the mask colour are copied like the
        // others and the FX buffer gets the complete picture.
        g.blit(0, 0, img->width, img->height, 0, 0, img->mask_colour, 0);
    }
    if (dds(source)->Unlock(nullptr) == dx::DD_OK) sync = QuorbLockRecord{};
}

// The representations a new image or an original-form clone holds: made
// through the screen; false (with whatever was made released) on failure.
bool make_representations(QuorbImageRecord *img, const QuorbScreenRecord *screen, int32_t w, int32_t h,
                          int32_t type, int32_t *render_to) {
    // The image must hold no representation on entry. They are made in the order video, FX,
    // texture, and each success overwrites render_to, so the last one made wins: a type with
    // kVideo and kFx ends up rendering to kFx.
    if (type & kVideo) {
        img->video_surface = create_video(screen, w, h, (type & kSysMem) != 0);
        if (!img->video_surface) return false;
        img->has_video = 1;
        *render_to = kVideo;
    }
    if (type & kFx) {
        // The FX buffer takes the screen's pixel format, read from the screen's lock record.
        if (!create_fx(img, w, h, screen->lock.format)) {
            release_held(img, kVideo);
            return false;
        }
        *render_to = kFx;
    }
    if (type & kTexture) {
        img->texture_surface = create_texture(screen, w, h);
        if (!img->texture_surface) {
            release_held(img, kVideo | kFx);
            return false;
        }
        img->has_texture = 1;
        *render_to = kTexture;
    }
    return true;
}

}  // namespace

// Bytes per row of an FX buffer: the row is cut down to a multiple of 8 and 8 is added, so there
// are always 1 to 8 spare bytes. At 2 bytes per pixel, a width of 5 gives 10 - 2 + 8 = 16, and a
// width of 4 gives 8 - 0 + 8 = 16 as well. An unknown format counts as 1 byte per pixel, a
// negative width as 0, and a pitch beyond INT32_MAX returns 0, which callers must treat as
// failure.
int32_t fx_pitch(int32_t width, int32_t format) {
    const int64_t b = olvane::valid_format(format) ? olvane::bytes_per_pixel(format) : 1;
    const int64_t n = static_cast<int64_t>(width < 0 ? 0 : width) * b;
    const int64_t pitch = n - n % 8 + 8;
    return pitch > INT32_MAX ? 0 : static_cast<int32_t>(pitch);
}

// The 24-bit format stores red first; a DirectDraw fill writes its value low
// byte first, so red goes in the low byte there.
uint32_t colour_for_format(uint32_t colour, int32_t format) {
    // For the 24-bit format the lowest and third bytes trade places: a buffer value of 0x112233
    // becomes 0x332211, whose low byte 0x11 is stored first.
    const uint32_t v = olvane::rgb_for_buffer(colour, format);
    if (format == olvane::PIXFMT_RGB24) return (v & 0xFF) << 16 | (v & 0xFF00) | (v >> 16 & 0xFF);
    return v;
}

// Lets scale_image build a replacement surface before it gives up the old one. The caller owns the
// result, and the same holds for new_texture_surface.
dx::IDirectDrawSurface7 *new_video_surface(const QuorbScreenRecord *screen, int32_t w, int32_t h, bool sysmem) {
    return create_video(screen, w, h, sysmem);
}

dx::IDirectDrawSurface7 *new_texture_surface(const QuorbScreenRecord *screen, int32_t w, int32_t h) {
    return create_texture(screen, w, h);
}

}  // namespace quorb::surfaces

namespace sf = quorb::surfaces;
namespace dx = quorb::dx;
namespace bk = quorb::banks;

// Returns the new handle, or 0 on failure with nothing left allocated. The type must name at least
// one of kVideo, kFx and kTexture; kSysMem alone is refused, as it only says where a video surface
// lives.
QUORB_API(int32_t) Quorb_ImageCreate(int32_t screen, int32_t width, int32_t height, int32_t depth, int32_t type) {
    sf::Surface scr;
    if (!sf::find_screen(screen, scr) || width < 1 || height < 1 || !(type & (sf::kVideo | sf::kFx | sf::kTexture)))
        return 0;
    const int32_t handle = bk::allocate_or_zero(sizeof(QuorbImageRecord), bk::kImage, 0);
    if (handle <= 0) return 0;
    sf::Surface image;
    sf::find_image(handle, image);
    QuorbImageRecord *img = image.image;
    int32_t render_to = 0;
    // On failure make_representations has already released what it made, so only the record itself
    // remains to be freed.
    if (!sf::make_representations(img, scr.screen, width, height, type, &render_to)) {
        VM_Free(handle);
        return 0;
    }
    img->marker = 1;
    img->render_to = render_to;
    img->image_type = type;
    img->width = width;
    img->height = height;
    img->depth = depth;
    img->screen = screen;
    img->ddraw = scr.screen->ddraw;
    // Filled in before any lock is taken, because Quorb_Box reads the format from here to convert
    // its fill colour, and scale_image does so for an image without an FX buffer.
    img->lock.format = scr.screen->lock.format;
    // Has to follow make_representations, since the colour key is set on surfaces that must
    // already exist.
    Quorb_ImageMaskColour(handle, 0);
    // Comes before the clear below, which takes its rectangle from the viewport stored in the
    // record.
    Quorb_SurfaceSetViewport(handle, 0, 0, width, height);
    // New DirectDraw surfaces hold whatever memory had; the FX bank is zeroed.
    dx::Rect r{img->viewport.left, img->viewport.top, img->viewport.right, img->viewport.bottom};
    for (void *s : {img->video_surface, img->texture_surface})
        if (s) sf::fill_rect(sf::dds(s), &r, 0);
    return handle;
}

// Returns 0 and frees nothing when the handle is no image or when the screen it was made for is
// gone.
QUORB_API(int32_t) Quorb_ImageDelete(int32_t image) {
    sf::Surface s, scr;
    if (!sf::find_image(image, s) || !sf::image_screen(s, scr)) return 0;
    // The current surface moves to the image's screen first, so that it never refers to a record
    // about to be freed.
    if (sf::g_current.surface == image) sf::set_current_surface(s.image->screen);
    // A deleted image is no blend source any more.
    if (sf::g_current.blitfx_surface == image) sf::g_current.blitfx_surface = 0;
    if (s.lock->locked) sf::unlock_surface(s);
    // The surface pointers and the FX bank handle live in the record, so they are released before
    // the record is freed.
    sf::release_held(s.image, sf::kVideo | sf::kFx | sf::kTexture);
    VM_Free(image);
    return 1;
}

// Returns -1 when the image or its screen is missing but 0 when the copy cannot be created, so
// callers should test for a result above 0, as Quorb_ImageScroll does. The clone gets a viewport
// over the whole picture, not the source's viewport.
QUORB_API(int32_t) Quorb_ImageClone(int32_t image) {
    sf::Surface src, scr;
    if (!sf::find_image(image, src) || !sf::image_screen(src, scr)) return -1;
    const QuorbImageRecord *from = src.image;
    const int32_t copy = Quorb_ImageCreate(from->screen, from->width, from->height, from->depth, from->image_type);
    if (!copy) return 0;
    sf::Surface dst;
    sf::find_image(copy, dst);
    sf::find_image(image, src);  // the table may have grown
    QuorbImageRecord *to = dst.image;
    // Taken again from the refreshed lookup, since the earlier pointer dates from before
    // Quorb_ImageCreate allocated.
    from = src.image;
    if (from->image_type & sf::kVideo) sf::copy_surface(from->video_surface, to->video_surface, from->width, from->height);
    if ((from->image_type & sf::kFx) && from->has_fx == 1 && to->has_fx == 1) {
        const bk::Bank *a = bk::find(from->fx_bank), *b = bk::find(to->fx_bank);
        // The two banks can differ in size: scale_image allocates 100 extra rows, while create_fx
        // allocates exactly h. With a pitch of 808 and a height of 50 that is 121200 bytes against
        // 40400, and the smaller count keeps the copy inside both banks.
        if (a && b) std::memcpy(b->memory, a->memory, static_cast<size_t>(sf::min32(a->size, b->size)));
    }
    if (from->image_type & sf::kTexture)
        sf::copy_surface(from->texture_surface, to->texture_surface, from->width, from->height);
    // Quorb_ImageCreate set the mask colour to 0, so the source's colour and key replace it here.
    sf::apply_mask_colour(to, from->mask_colour);
    // Creation chose the last representation made, while the source may have been switched by
    // Quorb_ImageRenderTo.
    to->render_to = from->render_to;
    return copy;
}

// The earlier form: the record copied word for word, then given surfaces and
// an FX bank of its own (never the source's), holding the source's pixels.
QUORB_API(int32_t) Quorb_ImageClone_ORIGINAL(int32_t image) {
    // Unlike Quorb_ImageClone, this decides what to build from the representations the source
    // actually holds rather than from its image type, and the copied record brings the source's
    // viewport along.
    sf::Surface src, scr;
    if (!sf::find_image(image, src) || !sf::image_screen(src, scr)) return 0;
    const int32_t copy = bk::allocate_or_zero(sizeof(QuorbImageRecord), bk::kImage, 0);
    if (copy <= 0) return 0;
    sf::Surface dst;
    sf::find_image(copy, dst);
    sf::find_image(image, src);
    sf::find_screen(src.image->screen, scr);
    const QuorbImageRecord *from = src.image;
    QuorbImageRecord *to = dst.image;
    *to = *from;
    // The copy starts unlocked even if the source is locked; only the pixel format carries over.
    to->lock = QuorbLockRecord{0, nullptr, 0, from->lock.format};
    // After the record copy these fields still name the source's surfaces and bank. They are
    // cleared before anything is built, or a failure in make_representations would release what
    // belongs to the source.
    to->has_video = to->has_fx = to->has_texture = 0;
    to->video_surface = to->texture_surface = nullptr;
    to->fx_bank = 0;
    to->fx_pixels = nullptr;
    const int32_t held = (from->has_video == 1 ? sf::kVideo : 0) | (from->has_texture == 1 ? sf::kTexture : 0) |
                         (from->has_fx == 1 ? sf::kFx : 0);
    // The copied record already has the source's render_to, so the choice made by
    // make_representations is dropped.
    int32_t ignored = 0;
    if (!sf::make_representations(to, scr.screen, from->width, from->height, held | (from->image_type & sf::kSysMem),
                                  &ignored)) {
        VM_Free(copy);
        return 0;
    }
    // The FX buffer keeps the source's format and pitch.
    if (held & sf::kFx) {
        to->fx_format = from->fx_format;
        to->fx_pitch = from->fx_pitch;
        const bk::Bank *a = bk::find(from->fx_bank);
        // make_representations sized the bank for the screen's format, so it is brought to the
        // source bank's size before the whole of that bank is copied.
        if (!a || !bk::resize(to->fx_bank, a->size)) {
            sf::release_held(to, sf::kVideo | sf::kFx | sf::kTexture);
            VM_Free(copy);
            return 0;
        }
        const bk::Bank *b = bk::find(to->fx_bank);
        // Resizing may move the memory, so the pixel pointer set by create_fx is replaced.
        to->fx_pixels = b->memory;
        std::memcpy(b->memory, a->memory, static_cast<size_t>(a->size));
    }
    sf::copy_surface(from->video_surface, to->video_surface, from->width, from->height);
    sf::copy_surface(from->texture_surface, to->texture_surface, from->width, from->height);
    // The mask colour came across with the record, but the new DirectDraw surfaces have no colour
    // key until this sets one.
    sf::apply_mask_colour(to, from->mask_colour);
    return copy;
}

// Copies only towards the FX buffer, which must already exist. The result is 0 on every path, so
// it does not tell whether pixels were copied.
QUORB_API(int32_t) Quorb_ImageSync(int32_t image, int32_t from, int32_t to) {
    sf::Surface s;
    if (!sf::find_image(image, s) || !(to & sf::kFx)) return 0;
    // From the video surface, or else from the texture.
    if ((from & sf::kVideo) && s.image->has_video == 1)
        sf::sync_to_fx(s, sf::kVideo);
    else if ((from & sf::kTexture) && s.image->has_texture == 1)
        sf::sync_to_fx(s, sf::kTexture);
    return 0;
}

// Turns the image into one that holds only an FX buffer: make the buffer, copy the picture into
// it, then drop the DirectDraw surfaces. An image that was current does not stay so; its screen is
// current afterwards.
QUORB_API(int32_t) Quorb_ImagePrepareFX(int32_t image) {
    sf::Surface s, scr;
    if (!sf::find_image(image, s) || !sf::image_screen(s, scr)) {
        sf::set_current_surface(sf::g_current.surface);
        return 0;
    }
    QuorbImageRecord *img = s.image;
    if (sf::g_current.surface == image) sf::set_current_surface(img->screen);
    // An existing FX buffer is kept along with its format; only a missing one is made, in the
    // screen's format.
    if (img->has_fx != 1 && !sf::create_fx(img, img->width, img->height, scr.screen->lock.format)) return 0;
    // A DirectDraw lock would make the copy below fail.
    if (s.lock->locked && !sf::unlock_surface(s)) return 0;
    // The representation being rendered to is the one copied. If that is already the FX buffer,
    // neither sync runs and its contents stay as they are.
    if (img->render_to & sf::kVideo) Quorb_ImageSync(image, sf::kVideo, sf::kFx);
    if (img->render_to & sf::kTexture) Quorb_ImageSync(image, sf::kTexture, sf::kFx);
    // Must come after the syncs, which read from these surfaces.
    sf::release_held(img, sf::kVideo | sf::kTexture);
    img->image_type = sf::kFx;
    img->render_to = sf::kFx;
    sf::set_current_surface(sf::g_current.surface);
    return 1;
}

QUORB_API(int32_t) Quorb_ImageMaskColour(int32_t image, int32_t colour) {
    sf::Surface s;
    if (!sf::find_image(image, s)) return 0;
    sf::apply_mask_colour(s.image, colour);
    return 1;
}

// A result of 0 can mean either a mask colour of 0 or a handle that names no image.
QUORB_API(int32_t) Quorb_ImageGetMaskColour(int32_t image) {
    sf::Surface s;
    return sf::find_image(image, s) ? s.image->mask_colour : 0;
}

// Returns 0 whether or not the switch happened; Quorb_ImageGetRenderTo shows the outcome. The kind
// must be exactly one of the three values, as a combination equals none of them.
QUORB_API(int32_t) Quorb_ImageRenderTo(int32_t image, int32_t kind) {
    sf::Surface s;
    if (!sf::find_image(image, s)) return 0;
    if ((kind != sf::kVideo && kind != sf::kFx && kind != sf::kTexture) || !(s.image->image_type & kind)) return 0;
    // A lock that cannot be given up stays with the representation it was taken on.
    if (s.lock->locked && !sf::unlock_surface(s)) return 0;
    s.image->render_to = kind;
    // If the image is current, it is selected again because the representation behind it has just
    // changed.
    if (sf::g_current.surface == image) sf::set_current_surface(image);
    return 0;
}

QUORB_API(int32_t) Quorb_ImageGetType(int32_t image) {
    sf::Surface s;
    return sf::find_image(image, s) ? s.image->image_type : 0;
}

QUORB_API(int32_t) Quorb_ImageGetRenderTo(int32_t image) {
    sf::Surface s;
    return sf::find_image(image, s) ? s.image->render_to : 0;
}

QUORB_API(int32_t) Quorb_CacheTexturesChanges(int32_t flag) {
    sf::g_images.cache_textures = flag;
    return flag;
}

namespace quorb::surfaces {
namespace {

bool is_directdraw(const Surface &s) {
    // A screen is always drawn through its DirectDraw surface.
    return s.screen || s.render_to() == kVideo || s.render_to() == kTexture;
}

// Copies a rectangle between two surfaces, where -1 stands for the current one. The rectangle is
// clipped to the destination's viewport, then cropped to the source picture, with both rectangles
// kept the same size. Two DirectDraw surfaces use Blt; a pair with an FX buffer in it is locked
// and copied by the library.
void copy_rect(int32_t source, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t destination, int32_t x,
               int32_t y, int32_t keyed) {
    if (source == -1) source = g_current.surface;
    if (destination == -1) destination = g_current.surface;
    Surface src, dst;
    if (!find_surface(source, src) || !find_surface(destination, dst)) return;
    // In 64 bits: corners anywhere in the integer range give sizes and
    // shifts past it; what is left after cropping lies on the two surfaces.
    struct Rect64 {
        int64_t left, top, right, bottom;
    };
    // The source corners may come in either order, so they are sorted first.
    Rect64 r{min32(x1, x2), min32(y1, y2), max32(x1, x2), max32(y1, y2)};
    Rect64 d{x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
    const QuorbViewport v = *dst.viewport;
    // Rectangles that merely touch the viewport pass this test; the emptiness check after cropping
    // stops them.
    if (v.right < d.left || d.right < v.left || v.bottom < d.top || d.bottom < v.top) return;
    // Each cut moves the matching source edge by the same amount. With a viewport ending at 640, a
    // destination of 600 to 700 and a source of 0 to 100, the source's right edge becomes 100 +
    // (640 - 700) = 40.
    if (d.right >= v.right) r.right += v.right - d.right, d.right = v.right;
    if (d.bottom >= v.bottom) r.bottom += v.bottom - d.bottom, d.bottom = v.bottom;
    if (d.left < v.left) r.left += v.left - d.left, d.left = v.left;
    if (d.top < v.top) r.top += v.top - d.top, d.top = v.top;
    // Cropping at the source's edges crops the destination with it (never a stretch).
    if (r.right > src.width()) d.right -= r.right - src.width(), r.right = src.width();
    if (r.bottom > src.height()) d.bottom -= r.bottom - src.height(), r.bottom = src.height();
    // A source starting at -10 with the destination at 100 becomes a source at 0 and a destination
    // at 110, so both lose 10 columns.
    if (r.left < 0) d.left -= r.left, r.left = 0;
    if (r.top < 0) d.top -= r.top, r.top = 0;
    if (r.right <= r.left || r.bottom <= r.top || d.right <= d.left || d.bottom <= d.top) return;
    const dx::Rect rs{int32_t(r.left), int32_t(r.top), int32_t(r.right), int32_t(r.bottom)};
    const dx::Rect ds{int32_t(d.left), int32_t(d.top), int32_t(d.right), int32_t(d.bottom)};

    const bool dd_src = is_directdraw(src), dd_dst = is_directdraw(dst);
    const bool fx_src = !dd_src && src.render_to() == kFx, fx_dst = !dd_dst && dst.render_to() == kFx;
    if (dd_src && dd_dst) {
        dx::IDirectDrawSurface7 *from = gfx_surface(src), *to = gfx_surface(dst);
        dx::Rect to_rect = ds, from_rect = rs;
        // Only this path looks at keyed; it uses the colour key stored on the source surface.
        const uint32_t flags = dx::DDBLT_ASYNC | (keyed == 1 ? dx::DDBLT_KEYSRC : 0);
        if (from && to) to->Blt(&to_rect, from, &from_rect, flags, nullptr);
        return;
    }
    if (!((fx_src || dd_src) && (fx_dst || dd_dst))) return;
    const GraphicsEntries &g = gfx();
    if (!g.set_src_buffer || !g.set_viewport || !g.set_buffer || !g.blit) return;
    bool src_here = false, dst_here = false;
    const bool src_ok = ensure_locked(src, &src_here);
    // A copy within one surface shares a single lock, so dst_here stays false and the lock is
    // given back once.
    const bool dst_ok = source == destination ? src_ok : ensure_locked(dst, &dst_here);
    if (src_ok && dst_ok) {
        g.set_src_buffer(src.lock->pixels, src.lock->pitch, src.lock->format);
        // The destination rectangle itself serves as the library's viewport, which confines the
        // blit to the area left after clipping.
        g.set_viewport(ds.left, ds.top, ds.right, ds.bottom);
        g.set_buffer(dst.lock->pixels, dst.lock->pitch, dst.lock->format);
        g.blit(rs.left, rs.top, rs.right, rs.bottom, ds.left, ds.top, 0, 0);
    }
    // Runs even when one of the locks failed, so that a lock taken here is still given back; the
    // flags leave alone a lock that was held before the call.
    unlock_if(src, src_here);
    if (source != destination) unlock_if(dst, dst_here);
}

}  // namespace
}  // namespace quorb::surfaces

QUORB_API(void) Quorb_SurfaceCopyRect(int32_t source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                      int32_t destination, int32_t x, int32_t y, int32_t keyed) {
    sf::copy_rect(source, x1, y1, x2, y2, destination, x, y, keyed);
    // Puts the current surface's viewport back into the library.
    sf::set_current_surface(sf::g_current.surface);
}
