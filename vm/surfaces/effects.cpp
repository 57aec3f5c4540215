// Image effects: whole surfaces faded, greyed, mirrored, blurred, masked,
// lit, rescaled and scrolled. The pixel work is the graphics library's,
// reached through the entry table on the locked surface, which a surface
// descriptor describes where the library takes one.
#include <cmath>

#include "banks/bank_table.h"
#include "quorb_vm.h"
#include "surfaces/images.h"
#include "surfaces/surface.h"

namespace quorb::surfaces {
namespace {

namespace bk = quorb::banks;

// The viewport cut to the surface: a viewport the host wrote past the
// picture never lets an effect reach outside it.
QuorbViewport inner_viewport(const Surface &s) {
    auto clamp = [](int32_t v, int32_t hi) { return v < 0 ? 0 : v > hi ? hi : v; };
    const QuorbViewport &v = *s.viewport;
    const int32_t w = max32(s.width(), 0), h = max32(s.height(), 0);
    return QuorbViewport{clamp(v.left, w), clamp(v.top, h), clamp(v.right, w), clamp(v.bottom, h)};
}

// Makes the surface current, runs effect(surface, descriptor, viewport) with
// it locked and set as the library's destination, and makes the surface that
// was current before current again. Nothing for a handle that names no
// surface.
template <class Effect>
void on_surface(int32_t handle, Effect effect) {
    Surface s;
    if (!find_surface(handle, s)) return;
    const int32_t saved = g_current.surface;
    set_current_surface(handle);
    draw_on_current([&](const Surface &cur) {
        const QuorbViewport v = inner_viewport(cur);
        if (gfx().set_viewport) gfx().set_viewport(v.left, v.top, v.right, v.bottom);
        OlvaneSurfaceDesc d = describe_locked(cur);
        d.vp_left = v.left, d.vp_top = v.top, d.vp_right = v.right, d.vp_bottom = v.bottom;
        effect(cur, d, v);
    });
    set_current_surface(saved);
}

// The blur: each channel's nine-sample sum over d, truncated, within 0 … 255.
constexpr int32_t kQuotients = 2304;
void blur_quotients(uint8_t *q, double d) {
    for (int32_t s = 0; s < kQuotients; ++s) {
        const double v = std::trunc(double(s) / d);
        q[s] = uint8_t(v <= 0 ? 0 : v >= 255 ? 255 : v);
    }
}

void blur(OlvaneSurfaceDesc &d, const QuorbViewport &v, double divisor) {
    const int32_t w = v.right - v.left, h = v.bottom - v.top;
    if (w <= 0 || h <= 0 || int64_t(w) * h * 4 >= INT32_MAX) return;
    const int32_t bank = bk::allocate_or_zero(w * h * 4, bk::kPlain, 0);
    if (bank <= 0) return;
    auto *work = reinterpret_cast<uint32_t *>(bk::find(bank)->memory);
    // Word k of work row r is column v.left + k of surface row v.top + r.
    for (int32_t r = 0; r < h; ++r) gfx().peek_pixel_strip(&d, v.left, v.right, v.top + r, work + int64_t(r) * w);
    uint8_t q[kQuotients];
    blur_quotients(q, divisor);
    for (int32_t r = 0; r < h; ++r)
        for (int32_t k = 0; k < w; ++k) {
            int32_t sum[3] = {0, 0, 0};
            for (int32_t dr = -1; dr <= 1; ++dr) {
                const uint32_t *row = work + int64_t((r + dr + h) % h) * w;
                for (int32_t dk = -1; dk <= 1; ++dk) {
                    const uint32_t c = row[(k + dk + w) % w];
                    sum[0] += c >> 16 & 255, sum[1] += c >> 8 & 255, sum[2] += c & 255;
                }
            }
            const uint32_t colour = uint32_t(q[sum[0]]) << 16 | uint32_t(q[sum[1]]) << 8 | q[sum[2]];
            gfx().fast_dot(v.left + k, v.top + r, colour, 1);
        }
    VM_Free(bank);
}

// ---- Scaling -------------------------------------------------------------------

// The textured quad that rebuilds an FX buffer: texels copied as they are.
OlvaneSpriteDrawMode copy_mode() {
    OlvaneSpriteDrawMode m{};
    m.output_mode = 1;
    return m;
}

// New size along one axis: floor(f) when absolute, else size × f truncated;
// 0 when below 1, at most 4000.
int32_t new_extent(int32_t size, float f, bool absolute) {
    const float e = absolute ? std::floor(f) : std::trunc(float(size) * f);
    if (!(e >= 1)) return 0;
    return e > 4000 ? 4000 : int32_t(e);
}

dx::IDirectDrawSurface7 *dds(void *p) { return static_cast<dx::IDirectDrawSurface7 *>(p); }

// The old picture stretched onto a new DirectDraw surface, which replaces it.
void replace_surface(void *&held, dx::IDirectDrawSurface7 *made, int32_t w, int32_t h, int32_t nw, int32_t nh) {
    dx::Rect from{0, 0, w, h}, to{0, 0, nw, nh};
    made->Blt(&to, dds(held), &from, dx::DDBLT_ASYNC, nullptr);
    dds(held)->Release();
    held = made;
}

// Every new representation is made before any old one goes, so that a
// failure leaves the image as it was (and never holding a released surface).
constexpr int32_t kMaxQuadTexels = 32768;

int32_t scale_image(int32_t image, float fx, float fy, int32_t absolute) {
    Surface s;
    if (!find_image(image, s)) return 0;
    QuorbImageRecord *img = s.image;
    const int32_t W = img->width, H = img->height;
    const int32_t w = new_extent(W, fx, absolute != 0), h = new_extent(H, fy, absolute != 0);
    if (w < 1 || h < 1) return 0;
    const int32_t saved = g_current.surface;
    if (s.lock->locked && !unlock_surface(s)) return 0;

    const bool video = (img->image_type & kVideo) && img->has_video == 1 && img->video_surface;
    const bool texture = (img->image_type & kTexture) && img->has_texture == 1 && img->texture_surface;
    const bool fx_buffer = (img->image_type & kFx) != 0;
    // The quad that redraws an FX buffer carries texel positions in signed
    // 16.16 (at most 32767): a picture wider or taller than 32768 pixels
    // cannot be redrawn through it, and is not scaled.
    if (fx_buffer && img->has_fx == 1 && (W > kMaxQuadTexels || H > kMaxQuadTexels)) return 0;
    Surface scr;
    const bool screen = find_screen(img->screen, scr);
    if ((video || texture) && !screen) return 0;
    dx::IDirectDrawSurface7 *new_video = video ? new_video_surface(scr.screen, w, h, (img->image_type & kSysMem) != 0)
                                               : nullptr;
    dx::IDirectDrawSurface7 *new_texture = texture ? new_texture_surface(scr.screen, w, h) : nullptr;
    const int32_t f = img->has_fx == 1 ? img->fx_format : img->lock.format;
    const int32_t pitch = fx_pitch(w, f);
    int32_t bank = 0;
    if (fx_buffer && pitch > 0 && int64_t(h + 100) * pitch <= INT32_MAX)
        bank = bk::allocate_or_zero((h + 100) * pitch, bk::kPlain, 0);
    if ((video && !new_video) || (texture && !new_texture) || (fx_buffer && bank <= 0)) {
        if (new_video) new_video->Release();
        if (new_texture) new_texture->Release();
        if (bank > 0) VM_Free(bank);
        return 0;
    }

    if (video) replace_surface(img->video_surface, new_video, W, H, w, h);
    if (texture) replace_surface(img->texture_surface, new_texture, W, H, w, h);
    if (fx_buffer) {
        uint8_t *pixels = bk::find(bank)->memory;
        const GraphicsEntries &g = gfx();
        if (img->has_fx == 1 && g.set_src_buffer && g.set_viewport && g.set_buffer && g.quad_t) {
            OlvaneSurfaceDesc old{f, img->fx_pixels, img->fx_pitch, 0, W, H, 0, 0, 0, W, H};
            for (int k = 0; k <= 23; ++k)
                if (old.pitch == (int32_t(1) << k)) old.pitch_shift = k;
            OlvaneSpriteDrawMode mode = copy_mode();
            g.set_src_buffer(img->fx_pixels, img->fx_pitch, f);
            g.set_viewport(0, 0, w, h);
            g.set_buffer(pixels, pitch, f);
            // A quad drops rows narrower than two pixels: a one-pixel-wide
            // picture is drawn as the first column of a two-pixel quad.
            const int32_t qw = w > 1 ? w : 2;
            g.quad_t(&old, 0, 0, 0, 0, qw, 0, W - 1, 0, qw, h, W - 1, H - 1, 0, h, 0, H - 1, &mode);
        }
        if (img->has_fx == 1 && img->fx_bank) VM_Free(img->fx_bank);
        img->has_fx = 1;
        img->fx_bank = bank;
        img->fx_pixels = pixels;
        img->fx_pitch = pitch;
        img->fx_format = f;
    }
    img->viewport = QuorbViewport{0, 0, w, h};
    img->width = w;
    img->height = h;
    Quorb_ImageMaskColour(image, img->mask_colour);
    set_current_surface(saved);
    return 1;
}

}  // namespace
}  // namespace quorb::surfaces

namespace sf = quorb::surfaces;

QUORB_API(void) Quorb_ImageFade(int32_t surface, int32_t level) {
    if (!sf::gfx().fill_rect_fade) return;
    sf::on_surface(surface, [&](const sf::Surface &, OlvaneSurfaceDesc &d, const QuorbViewport &) {
        sf::gfx().fill_rect_fade(&d, level);
    });
}

QUORB_API(void) Quorb_ImageGreyScale(int32_t surface) {
    if (!sf::gfx().fill_rect_grey_scale) return;
    sf::on_surface(surface, [&](const sf::Surface &, OlvaneSurfaceDesc &d, const QuorbViewport &) {
        sf::gfx().fill_rect_grey_scale(&d);
    });
}

QUORB_API(void) Quorb_ImageMirror(int32_t surface, int32_t horizontal, int32_t vertical) {
    if (!sf::gfx().mirror_rect) return;
    sf::on_surface(surface, [&](const sf::Surface &, OlvaneSurfaceDesc &, const QuorbViewport &v) {
        const int32_t rect[4] = {v.left, v.top, v.right, v.bottom};
        sf::gfx().mirror_rect(rect, horizontal, vertical);
    });
}

QUORB_API(void) Quorb_ImageRGBMask(int32_t surface, int32_t colour, int32_t mode) {
    if (!sf::gfx().box) return;
    sf::on_surface(surface, [&](const sf::Surface &, OlvaneSurfaceDesc &, const QuorbViewport &v) {
        sf::gfx().box(v.left, v.top, v.right, v.bottom, static_cast<uint32_t>(colour), mode);
    });
}

QUORB_API(void) Quorb_ImagePhongMap(int32_t surface, int32_t cx, int32_t cy, int32_t colour, float intensity,
                                    float falloff) {
    if (!sf::gfx().fill_rect_phong_map) return;
    sf::on_surface(surface, [&](const sf::Surface &, OlvaneSurfaceDesc &d, const QuorbViewport &) {
        sf::gfx().fill_rect_phong_map(&d, cx, cy, static_cast<uint32_t>(colour), intensity, falloff, 0);
    });
}

QUORB_API(void) Quorb_ImageLight(int32_t surface, int32_t cx, int32_t cy, float intensity, float falloff) {
    if (!sf::gfx().fill_rect_light) return;
    sf::on_surface(surface, [&](const sf::Surface &, OlvaneSurfaceDesc &d, const QuorbViewport &) {
        sf::gfx().fill_rect_light(&d, cx, cy, intensity, falloff, 0);
    });
}

QUORB_API(void) Quorb_ImageBlur(int32_t surface, float divisor) {
    if (divisor == 0 || std::isnan(divisor)) return;
    const double d = divisor < -255 ? -255.0 : divisor > 255 ? 255.0 : double(divisor);
    if (!sf::gfx().peek_pixel_strip || !sf::gfx().fast_dot) return;
    sf::on_surface(surface, [&](const sf::Surface &, OlvaneSurfaceDesc &desc, const QuorbViewport &v) {
        sf::blur(desc, v, d);
    });
}

QUORB_API(int32_t) Quorb_ImageScale(int32_t image, float fx, float fy, int32_t absolute) {
    return sf::scale_image(image, fx, fy, absolute);
}

// The clone is tiled so that its pixel (0, 0) falls at (dx, dy) modulo the
// image's size, whatever the viewport's top-left corner: every pixel inside
// the viewport moves by (dx, dy), wrapping round the picture. A scroll along
// one axis moves the picture along that axis.
QUORB_API(void) Quorb_ImageScroll(int32_t image, int32_t dx, int32_t dy, int32_t transparent) {
    sf::Surface s;
    if (!sf::find_image(image, s) || s.width() < 1 || s.height() < 1) return;
    dx %= s.width();
    dy %= s.height();
    if (dx == 0 && dy == 0) return;
    const int32_t saved = sf::g_current.surface;
    sf::set_current_surface(image);
    const int32_t clone = Quorb_ImageClone(image);
    if (clone > 0) {
        sf::find_image(image, s);
        Quorb_ImageBltTile(clone, dx - s.viewport->left, dy - s.viewport->top, transparent);
        Quorb_ImageDelete(clone);
    }
    sf::set_current_surface(saved);
}
