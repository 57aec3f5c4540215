// The drawing commands on the current surface: image blits, clears, dots,
// points, boxes, circles, ellipses, lines and shapes.
#include <algorithm>
#include <cmath>
#include <utility>
#include <cstdint>

#include "quorb_vm.h"
#include "surfaces/images.h"
#include "surfaces/surface.h"

namespace quorb::surfaces {
namespace {

// The destination's kind for the blit paths: a screen draws through its
// DirectDraw surface whatever its render-to says.
int32_t destination_kind(const Surface &s) { return s.screen ? kVideo : s.render_to(); }

struct Rect {
    int32_t left, top, right, bottom;
};

// Rejection of a w x h picture placed at (x, y): wholly off the viewport.
bool rejected(const QuorbViewport &v, int64_t x, int64_t y, int64_t w, int64_t h) {
    return x > v.right || y > v.bottom || x + w < v.left || y + h < v.top;
}

// Clips d to v, moving s with it; true when any edge was cut.
bool clip_to(const QuorbViewport &v, Rect &s, Rect &d) {
    bool cut = false;
    if (d.right >= v.right) s.right += v.right - d.right, d.right = v.right, cut = true;
    if (d.left < v.left) s.left += v.left - d.left, d.left = v.left, cut = true;
    if (d.bottom >= v.bottom) s.bottom += v.bottom - d.bottom, d.bottom = v.bottom, cut = true;
    if (d.top < v.top) s.top += v.top - d.top, d.top = v.top, cut = true;
    return cut;
}

// Draws rectangle s of the image at (x, y) of the current surface. Returns
// 0 when rejected or when a library entry it needs is missing, else 1.
int32_t blit_image(int32_t image, Rect s, int32_t x, int32_t y, int32_t transparent) {
    Surface img, cur;
    if (!find_image(image, img)) return 0;
    if (!current_surface(cur)) return 0;
    const QuorbViewport v = *cur.viewport;
    const int32_t w = s.right - s.left, h = s.bottom - s.top;
    if (rejected(v, x, y, w, h)) return 0;
    const Rect passed = s;
    Rect d{x, y, x + w, y + h};
    const bool clipped = clip_to(v, s, d);

    const int32_t to = destination_kind(cur), from = img.render_to();
    if (to == kVideo && (from == kVideo || from == kTexture)) {
        dx::IDirectDrawSurface7 *src = gfx_surface(img), *dst = gfx_surface(cur);
        if (!src || !dst || s.right <= s.left || s.bottom <= s.top) return 1;
        dx::Rect sr{s.left, s.top, s.right, s.bottom};
        if (clipped) {
            dx::Rect dr{d.left, d.top, d.right, d.bottom};
            dst->Blt(&dr, src, &sr, dx::DDBLT_WAIT | dx::DDBLT_ASYNC | (transparent == 1 ? dx::DDBLT_KEYSRC : 0),
                     nullptr);
        } else {
            uint32_t flags;
            if (from == kVideo)
                flags = transparent == 1 ? dx::DDBLTFAST_SRCCOLORKEY : dx::DDBLTFAST_WAIT;
            else
                flags = dx::DDBLTFAST_WAIT | (transparent == 1 ? dx::DDBLTFAST_SRCCOLORKEY : 0);
            dst->BltFast(static_cast<uint32_t>(x), static_cast<uint32_t>(y), src, &sr, flags);
        }
        return 1;
    }
    const bool software = (to == kVideo && from == kFx) ||
                          (to == kFx && (from == kVideo || from == kFx || from == kTexture));
    if (!software) return 1;
    const GraphicsEntries &g = gfx();
    if (!g.set_buffer || !g.set_viewport || !g.set_src_buffer || !g.blit) return 0;
    if (img.image->has_fx != 1) return 1;
    const QuorbImageRecord *fx = img.image;
    draw_on_current([&](const Surface &) {
        g.set_viewport(v.left, v.top, v.right, v.bottom);
        g.set_src_buffer(fx->fx_pixels, fx->fx_pitch, fx->fx_format);
        // The unclipped rectangle: the library clips by itself.
        g.blit(passed.left, passed.top, passed.right, passed.bottom, x, y, fx->mask_colour, transparent);
    });
    return 1;
}

// The rectangle of an image as a blit may read it: cut to the picture
// (reading beyond it would leave the image's memory); the position moves
// with a cut left or top edge. False when nothing of it is inside.
// The moved position is held to 32 bits: one pushed past INT32_MAX lies
// outside every viewport either way.
bool crop_to_image(int32_t image, Rect &s, int32_t &x, int32_t &y) {
    Surface img;
    if (!find_image(image, img)) return false;
    auto moved = [](int32_t at, int32_t cut) { return int32_t(std::min<int64_t>(int64_t(at) - cut, INT32_MAX)); };
    if (s.left < 0) x = moved(x, s.left), s.left = 0;
    if (s.top < 0) y = moved(y, s.top), s.top = 0;
    s.right = min32(s.right, img.width());
    s.bottom = min32(s.bottom, img.height());
    return s.right > s.left && s.bottom > s.top;
}

// Viewport test of one point of the current surface.
bool inside(const Surface &s, int32_t x, int32_t y) {
    const QuorbViewport &v = *s.viewport;
    return x >= v.left && x < v.right && y >= v.top && y < v.bottom;
}

// Rejection of a shape's bounding box (centre, radii) against the viewport.
bool shape_rejected(const QuorbViewport &v, int64_t x, int64_t y, int64_t rx, int64_t ry) {
    return x + rx < v.left || x - rx >= v.right || y + ry < v.top || y - ry >= v.bottom;
}

}  // namespace
}  // namespace quorb::surfaces

namespace sf = quorb::surfaces;
namespace dx = quorb::dx;

QUORB_API(int32_t) Quorb_ImageBlt(int32_t image, int32_t x, int32_t y, int32_t transparent) {
    sf::Surface img;
    if (!sf::find_image(image, img)) return 0;
    return sf::blit_image(image, sf::Rect{0, 0, img.width(), img.height()}, x, y, transparent);
}

QUORB_API(int32_t) Quorb_ImageBltRect(int32_t image, const int32_t *rect, int32_t x, int32_t y, int32_t transparent) {
    if (!rect) return 0;
    sf::Rect s{rect[0], rect[1], rect[2], rect[3]};
    if (!sf::crop_to_image(image, s, x, y)) return 0;
    return sf::blit_image(image, s, x, y, transparent);
}

QUORB_API(int32_t) Quorb_ImageBltFX(int32_t image, int32_t x, int32_t y, int32_t p4, int32_t /*p5*/, int32_t p6,
                                    int32_t p7, int32_t p8, int32_t p9) {
    // p8 = 1 asks for the blend variant, which reads the BlitFX surface at
    // the source's coordinates in the source's format.
    const bool wants_blend = p8 == 1;
    sf::Surface img, cur;
    if (!sf::find_image(image, img) || !sf::current_surface(cur)) return 0;
    const QuorbViewport v = *cur.viewport;
    const int32_t w = img.width(), h = img.height();
    if (sf::rejected(v, x, y, w, h)) return 0;
    const int32_t to = sf::destination_kind(cur);
    if ((to != sf::kVideo && to != sf::kFx) || !img.drawable()) return 1;
    const sf::GraphicsEntries &g = sf::gfx();
    if (!g.set_buffer || !g.set_viewport || !g.set_src_buffer || !g.blit_fx) return 0;
    // The source's pixels: an FX buffer is always at hand; a DirectDraw
    // picture only while the program holds a lock on it.
    const QuorbImageRecord *src = img.image;
    uint8_t *pixels = src->render_to == sf::kFx ? src->fx_pixels : src->lock.locked ? src->lock.pixels : nullptr;
    const int32_t pitch = src->render_to == sf::kFx ? src->fx_pitch : src->lock.pitch;
    const int32_t format = src->render_to == sf::kFx ? src->fx_format : src->lock.format;
    if (!pixels) return 1;
    sf::Surface blend;
    const bool has_blend = sf::g_current.blitfx_surface && sf::find_surface(sf::g_current.blitfx_surface, blend);
    // Without a BlitFX surface covering the image, the blend variant would
    // read whatever blend buffer the library last had: nothing is drawn.
    if (wants_blend && (!has_blend || blend.width() < w || blend.height() < h)) return 1;
    sf::draw_on_current([&](const sf::Surface &) {
        g.set_viewport(v.left, v.top, v.right, v.bottom);
        g.set_src_buffer(pixels, pitch, format);
        bool blend_here = false;
        const bool blend_locked = has_blend && g.set_src_blend_buffer && sf::ensure_locked(blend, &blend_here);
        if (blend_locked) g.set_src_blend_buffer(blend.lock->pixels, blend.lock->pitch, blend.lock->format);
        if (!wants_blend || (blend_locked && blend.lock->format == format))
            g.blit_fx(0, 0, w, h, x, y, p4, src->mask_colour, p6, p7, p8, p9);
        sf::unlock_if(blend, blend_here);
    });
    return 1;
}

QUORB_API(void) Quorb_ImageBltGrid(int32_t image, int32_t x, int32_t y, int32_t columns, int32_t rows,
                                   int32_t transparent) {
    sf::Surface img, cur;
    if (columns < 1 || rows < 1 || !sf::find_image(image, img) || !sf::current_surface(cur)) return;
    const QuorbViewport v = *cur.viewport;
    const int64_t w = img.width(), h = img.height();
    if (w < 1 || h < 1) return;
    if (x >= v.right || y >= v.bottom || x + columns * w <= v.left || y + rows * h <= v.top) return;
    // Only the tiles that reach into the viewport: a grid of millions of
    // tiles crossing it costs the ones it shows.
    auto floor_div = [](int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    auto first = [&](int64_t lo, int64_t origin, int64_t size) {  // origin + (k + 1) * size > lo
        return std::max<int64_t>(floor_div(lo - origin - size, size) + 1, 0);
    };
    auto last = [&](int64_t hi, int64_t origin, int64_t size, int64_t n) {  // origin + k * size < hi
        return std::min<int64_t>(floor_div(hi - origin - 1, size), n - 1);
    };
    const int64_t i0 = first(v.top, y, h), i1 = last(v.bottom, y, h, rows);
    const int64_t j0 = first(v.left, x, w), j1 = last(v.right, x, w, columns);
    for (int64_t i = i0; i <= i1; ++i)
        for (int64_t j = j0; j <= j1; ++j)
            Quorb_ImageBlt(image, static_cast<int32_t>(x + j * w), static_cast<int32_t>(y + i * h), transparent);
}

QUORB_API(void) Quorb_ImageBltTile(int32_t image, int32_t x, int32_t y, int32_t transparent) {
    sf::Surface img, cur;
    if (!sf::find_image(image, img) || !sf::current_surface(cur)) return;
    const int32_t w = img.width(), h = img.height();
    if (w <= 0 || h <= 0) return;
    const QuorbViewport v = *cur.viewport;
    const int64_t x0 = int64_t(v.left) + x % w - w, y0 = int64_t(v.top) + y % h - h;
    for (int64_t yy = y0; yy < int64_t(v.bottom) + 1; yy += h)
        for (int64_t xx = x0; xx < int64_t(v.right) + 1; xx += w)
            Quorb_ImageBlt(image, static_cast<int32_t>(xx), static_cast<int32_t>(yy), transparent);
}

QUORB_API(void) Quorb_Cls(int32_t colour) {
    sf::Surface cur;
    if (!sf::current_surface(cur)) return;
    const QuorbViewport v = *cur.viewport;
    Quorb_Box(v.left, v.top, v.right, v.bottom, colour, 2);
}

namespace {

// Dots take the draw-mode bits only; no mode is a plain store.
int32_t dot_mode(int32_t mode) {
    mode &= 0xFFF0;
    return mode ? mode : 1;
}

}  // namespace

QUORB_API(void) Quorb_Dot(int32_t x, int32_t y, int32_t colour, int32_t mode) {
    sf::Surface cur;
    if (!sf::current_surface(cur) || !sf::inside(cur, x, y) || !sf::gfx().fast_dot) return;
    sf::draw_on_current(
        [&](const sf::Surface &) { sf::gfx().fast_dot(x, y, static_cast<uint32_t>(colour), dot_mode(mode)); });
}

QUORB_API(void) Quorb_Dot2(int32_t x, int32_t y, int32_t colour, int32_t mode) {
    sf::Surface cur;
    if (!sf::current_surface(cur) || !sf::inside(cur, x, y) || !sf::gfx().fast_dot) return;
    sf::gfx().fast_dot(x, y, static_cast<uint32_t>(colour), dot_mode(mode));
}

QUORB_API(void) Quorb_FastDot(int32_t x, int32_t y, int32_t colour, int32_t mode) {
    if (sf::gfx().fast_dot) sf::gfx().fast_dot(x, y, static_cast<uint32_t>(colour), mode);
}

QUORB_API(int32_t) Quorb_Point(int32_t x, int32_t y) {
    sf::Surface cur;
    if (!sf::current_surface(cur) || !sf::inside(cur, x, y) || !sf::gfx().point) return 0;
    int32_t value = 0;
    sf::draw_on_current([&](const sf::Surface &) { value = static_cast<int32_t>(sf::gfx().point(x, y)); });
    return value;
}

QUORB_API(int32_t) Quorb_FastPoint(int32_t x, int32_t y) {
    return sf::gfx().fast_point ? static_cast<int32_t>(sf::gfx().fast_point(x, y)) : 0;
}

QUORB_API(int32_t) Quorb_PixelRunLength(int32_t x, int32_t y, int32_t a, int32_t b, int32_t c) {
    sf::Surface cur;
    if (!sf::current_surface(cur) || !sf::inside(cur, x, y) || !sf::gfx().pixel_run_length) return 0;
    int32_t value = 0;
    sf::draw_on_current(
        [&](const sf::Surface &) { value = sf::gfx().pixel_run_length(x, y, a, b, static_cast<uint32_t>(c)); });
    return value;
}

QUORB_API(void) Quorb_Box(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour, int32_t mode) {
    sf::Surface cur;
    if (!sf::current_surface(cur)) return;
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    const QuorbViewport v = *cur.viewport;
    if (x2 < v.left || x1 >= v.right || y2 < v.top || y1 >= v.bottom) return;
    x1 = sf::max32(x1, v.left), y1 = sf::max32(y1, v.top), x2 = sf::min32(x2, v.right), y2 = sf::min32(y2, v.bottom);
    const int32_t to = sf::destination_kind(cur);
    if ((to == sf::kVideo || to == sf::kTexture) && mode == 2) {
        dx::IDirectDrawSurface7 *dd = sf::gfx_surface(cur);
        if (!dd) return;
        // DirectDraw refuses to fill a locked surface; it stays unlocked.
        if (cur.lock->locked && !sf::unlock_surface(cur)) return;
        if (x2 <= x1 || y2 <= y1) return;
        dx::DDBLTFX fx{};
        fx.size = sizeof fx;
        // Colours are 0x00RRGGBB on both paths: the fill gets the pixel value.
        fx.fill_color = sf::colour_for_format(static_cast<uint32_t>(colour), cur.lock->format);
        dx::Rect r{x1, y1, x2, y2};
        dd->Blt(&r, nullptr, nullptr, dx::DDBLT_WAIT | dx::DDBLT_COLORFILL | dx::DDBLT_ASYNC, &fx);
        return;
    }
    if (!sf::gfx().box) return;
    sf::draw_on_current(
        [&](const sf::Surface &) { sf::gfx().box(x1, y1, x2, y2, static_cast<uint32_t>(colour), mode); });
}

QUORB_API(void) Quorb_ShadeBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t c1, int32_t c2, int32_t c3,
                               int32_t c4, int32_t mode, int32_t /*alpha*/) {
    sf::Surface cur;
    if (!sf::current_surface(cur) || !sf::gfx().shade_box) return;
    const QuorbViewport v = *cur.viewport;
    if (x2 < v.left || x1 >= v.right || y2 < v.top || y1 >= v.bottom) return;
    sf::draw_on_current([&](const sf::Surface &) {
        sf::gfx().shade_box(x1, y1, x2, y2, static_cast<uint32_t>(c1), static_cast<uint32_t>(c2),
                            static_cast<uint32_t>(c3), static_cast<uint32_t>(c4), mode);
    });
}

QUORB_API(void) Quorb_Circle(int32_t x, int32_t y, int32_t r, int32_t colour, int32_t a5) {
    sf::Surface cur;
    if (!sf::current_surface(cur) || !sf::gfx().circle || sf::shape_rejected(*cur.viewport, x, y, r, r)) return;
    sf::draw_on_current([&](const sf::Surface &) { sf::gfx().circle(x, y, r, static_cast<uint32_t>(colour), a5); });
}

QUORB_API(void) Quorb_Ellipse(int32_t x, int32_t y, int32_t rx, int32_t ry, int32_t colour, int32_t a6) {
    sf::Surface cur;
    if (!sf::current_surface(cur) || !sf::gfx().ellipse || sf::shape_rejected(*cur.viewport, x, y, rx, ry)) return;
    sf::draw_on_current(
        [&](const sf::Surface &) { sf::gfx().ellipse(x, y, rx, ry, static_cast<uint32_t>(colour), a6); });
}

QUORB_API(void) Quorb_DrawShape(int32_t a, int32_t b, int32_t c, int32_t d) {
    if (!sf::gfx().draw_shape_span_buffer) return;
    sf::draw_on_current([&](const sf::Surface &) {
        sf::gfx().draw_shape_span_buffer(reinterpret_cast<int32_t *>(static_cast<intptr_t>(a)), b,
                                         static_cast<uint32_t>(c), d);
    });
}

namespace quorb::surfaces {
namespace {

struct Point {
    float x, y;
};

// The clip window of lines: the viewport with right and bottom inclusive.
struct Window {
    float left, top, right, bottom;
};

constexpr int kRight = 1, kLeft = 2, kBottom = 4, kTop = 8;

int outcode(const Window &w, Point p) {
    return (p.x < w.left ? kLeft : p.x > w.right ? kRight : 0) | (p.y < w.top ? kTop : p.y > w.bottom ? kBottom : 0);
}

bool between(float e, float a, float b) { return a < b ? a <= e && e <= b : b <= e && e <= a; }

// Where the segment a-b meets the horizontal line y = e with x in lo .. hi.
bool cross_horizontal(Point a, Point b, float e, float lo, float hi, Point &out) {
    if (!between(e, a.y, b.y)) return false;
    const float x = a.y == b.y ? a.x : a.x + (e - a.y) * (b.x - a.x) / (b.y - a.y);
    if (x < lo || x > hi) return false;
    out = Point{std::floor(x), std::floor(e)};
    return true;
}

// Where it meets the vertical line x = e with y in lo .. hi.
bool cross_vertical(Point a, Point b, float e, float lo, float hi, Point &out) {
    if (!between(e, a.x, b.x)) return false;
    const float y = a.x == b.x ? a.y : a.y + (e - a.x) * (b.y - a.y) / (b.x - a.x);
    if (y < lo || y > hi) return false;
    out = Point{std::floor(e), std::floor(y)};
    return true;
}

// One end outside, the other inside: edges tried top, left, right, bottom.
bool clip_one(const Window &w, Point end, int code, Point other, Point &out) {
    return ((code & kTop) && cross_horizontal(end, other, w.top, w.left, w.right, out)) ||
           ((code & kLeft) && cross_vertical(end, other, w.left, w.top, w.bottom, out)) ||
           ((code & kRight) && cross_vertical(end, other, w.right, w.top, w.bottom, out)) ||
           ((code & kBottom) && cross_horizontal(end, other, w.bottom, w.left, w.right, out));
}

// Both ends outside: edges tried right (rows top .. bottom - 1), left, top, bottom.
bool clip_both(const Window &w, Point end, int code, Point other, Point &out) {
    return ((code & kRight) && cross_vertical(end, other, w.right, w.top, w.bottom - 1, out)) ||
           ((code & kLeft) && cross_vertical(end, other, w.left, w.top, w.bottom, out)) ||
           ((code & kTop) && cross_horizontal(end, other, w.top, w.left, w.right, out)) ||
           ((code & kBottom) && cross_horizontal(end, other, w.bottom, w.left, w.right, out));
}

bool clip_ends(const Window &w, Point &a, Point &b);

bool inside(const Window &w, Point p) {
    return p.x >= w.left && p.x <= w.right && p.y >= w.top && p.y <= w.bottom;
}

// The visible part of a-b, or false when none.
bool clip_line(const QuorbViewport &v, Point &a, Point &b) {
    // An end that is no number (or infinite) has no place on the surface,
    // and one whose crossing overflows the float range gives none either:
    // the library would be handed coordinates outside the viewport.
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return false;
    const Window w{float(v.left), float(v.top), float(v.right - 1), float(v.bottom - 1)};
    if (!clip_ends(w, a, b)) return false;
    return inside(w, a) && inside(w, b);
}

bool clip_ends(const Window &w, Point &a, Point &b) {
    const int ca = outcode(w, a), cb = outcode(w, b);
    if (!ca && !cb) return true;
    if (ca & cb) return false;
    if (!ca || !cb) {
        Point &end = ca ? a : b;
        const Point other = ca ? b : a;
        return clip_one(w, end, ca ? ca : cb, other, end);
    }
    Point na, nb;
    const bool fa = clip_both(w, a, ca, b, na), fb = clip_both(w, b, cb, a, nb);
    if (!fa && !fb) return false;
    a = fa ? na : nb;
    b = fb ? nb : na;
    return true;
}

}  // namespace
}  // namespace quorb::surfaces

QUORB_API(void) Quorb_Line(float x1, float y1, float x2, float y2, int32_t colour, int32_t mode) {
    sf::Surface cur;
    if (!sf::current_surface(cur) || !sf::gfx().write_line) return;
    sf::Point a{x1, y1}, b{x2, y2};
    if (!sf::clip_line(*cur.viewport, a, b)) return;
    sf::draw_on_current([&](const sf::Surface &) {
        sf::gfx().write_line(static_cast<int32_t>(a.x), static_cast<int32_t>(a.y), static_cast<int32_t>(b.x),
                             static_cast<int32_t>(b.y), static_cast<uint32_t>(colour), mode);
    });
}
