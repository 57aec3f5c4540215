// Textured fill rate: a 256×256 texture drawn onto a 640×480 buffer as an
// upright and as a rotated quad, beside pixman drawing the same pixels
// (its clip region is the quad's own rows) with a nearest or bilinear
// transform. Rates are texels written per second.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "quorb_olvane.h"

namespace {

constexpr int32_t TS = 256, DW = 640, DH = 480;

// Textures and destination buffers shared by all the benchmarks. The vectors get their final size
// in the initialiser list and must not be resized later, as the descriptors are made from their
// data pointers.
struct Scene {
    std::vector<uint32_t> tex32, dst32;
    std::vector<uint16_t> tex16, dst16;
    OlvaneSurfaceDesc *src32, *src16;
    Scene() : tex32(TS * TS), dst32(DW * DH), tex16(TS * TS), dst16(DW * DH) {
        Olvane_Init_Lib();
        std::mt19937 rng(1);
        for (auto &t : tex32) t = rng() & 0xFFFFFF;
        // The same picture in 565, so both formats draw equal content.
        for (size_t i = 0; i < tex16.size(); ++i) tex16[i] = uint16_t(RGBto565(int32_t(tex32[i])));
        // A sprite's transparent corners: texels in the mask colour.
        for (int32_t y = 0; y < TS; ++y)
            for (int32_t x = 0; x < TS; ++x)
                if ((x - 128) * (x - 128) + (y - 128) * (y - 128) > 128 * 128) {
                    // Texels farther than 128 from (128, 128) get the mask colour: (0, 0) has
                    // 32768 > 16384 and is masked, (128, 0) has exactly 16384 and is kept.
                    tex32[size_t(y * TS + x)] = 0xFF00FF;
                    tex16[size_t(y * TS + x)] = 0xF81F;
                }
        src32 = Olvane_AllocSurfaceDesc(4, tex32.data(), TS * 4, TS, TS);
        src16 = Olvane_AllocSurfaceDesc(1, tex16.data(), TS * 2, TS, TS);
        // Both masks are given as 24-bit colours, though the 565 texels hold the converted value
        // 0xF81F.
        Olvane_SetSurfaceDescMaskColour(src32, 0xFF00FF);
        Olvane_SetSurfaceDescMaskColour(src16, 0xFF00FF);
    }
};
// The first call also initialises the library, so it must come before any other library call.
Scene &scene() {
    static Scene s;
    return s;
}

// The quad's corners: upright at (192, 112), or turned by 30° about the
// buffer's centre.
struct Quad {
    int32_t x[4], y[4];
};
// Corners run top-left, top-right, bottom-right, bottom-left, the order in which the draws below
// pair them with texture corners. Rotated, the first is 320 - 110.85 + 64 = 273.15 and 240 - 64 -
// 110.85 = 65.15, rounded to (273, 65).
Quad quad(bool rotated) {
    const double a = rotated ? M_PI / 6 : 0, c = std::cos(a), s = std::sin(a);
    const double cx[4] = {-128, 128, 128, -128}, cy[4] = {-128, -128, 128, 128};
    Quad q;
    for (int k = 0; k < 4; ++k) {
        q.x[k] = int32_t(std::lround(320 + cx[k] * c - cy[k] * s));
        q.y[k] = int32_t(std::lround(240 + cx[k] * s + cy[k] * c));
    }
    return q;
}

// Rows the quad covers, measured once from what our quad draws.
std::vector<pixman_box32_t> coverage(bool rotated) {
    // Called for its effect: the first call sets up the library that the lines below use.
    Scene &sc = scene();
    std::vector<uint32_t> probe(DW * DH, 0);
    // No texel is 0, so a pixel of the zeroed probe that is not 0 afterwards was drawn.
    std::vector<uint32_t> white(TS * TS, 0xFFFFFF);
    OlvaneSurfaceDesc *w = Olvane_AllocSurfaceDesc(4, white.data(), TS * 4, TS, TS);
    OlvaneSpriteDrawMode *rec = TPD_Alloc();
    // This points the library at a local buffer that is gone after the return. Callers must
    // therefore set their own buffer again before they draw.
    Olvane_SetBuffer(probe.data(), DW * 4, 4);
    Olvane_SetBufferViewPort(0, 0, DW, DH);
    Quad q = quad(rotated);
    Olvane_QuadT(w, q.x[0], q.y[0], 0, 0, q.x[1], q.y[1], TS - 1, 0, q.x[2], q.y[2], TS - 1, TS - 1, q.x[3], q.y[3],
                 0, TS - 1, rec);
    std::vector<pixman_box32_t> rows;
    for (int32_t y = 0; y < DH; ++y) {
        // l is the first drawn column and r one past the last, so pixels 192 to 447 would give the
        // box 192 to 448. One span is enough because the quad is convex.
        int32_t l = -1, r = -1;
        for (int32_t x = 0; x < DW; ++x)
            if (probe[size_t(y * DW + x)]) {
                if (l < 0) l = x;
                r = x + 1;
            }
        // Rows without a drawn pixel add no box. Boxes are one row high and come in order of
        // increasing y.
        if (l >= 0) rows.push_back({l, y, r, y + 1});
    }
    TPD_Free(rec);
    Olvane_FreeSurfaceDesc(w);
    (void)sc;
    return rows;
}

// Sums widths only, which is the area because each box is one row high.
int64_t area(const std::vector<pixman_box32_t> &rows) {
    int64_t n = 0;
    for (auto &b : rows) n += b.x2 - b.x1;
    return n;
}

// Chooses the texture, destination buffer and draw mode in BM_Olvane; DIRECT32 keeps the record as
// TPD_Alloc returns it.
enum Kind { DIRECT32, MASKED565, BILINEAR32, EFFECT32 };

void BM_Olvane(benchmark::State &state, Kind kind, bool rotated) {
    Scene &sc = scene();
    OlvaneSpriteDrawMode *rec = TPD_Alloc();
    OlvaneSurfaceDesc *src = sc.src32;
    if (kind == MASKED565) {
        src = sc.src16;
        Olvane_SetBuffer(sc.dst16.data(), DW * 2, 1);
        TPD_UpdateSpriteDrawMode(rec, 1, 0xFFFFFF, 0, 0);
    } else {
        Olvane_SetBuffer(sc.dst32.data(), DW * 4, 4);
        // The cast gives the int32_t with only its top bit set, -2147483648.
        if (kind == BILINEAR32) TPD_UpdateSpriteDrawMode(rec, int32_t(0x80000000u), 0xFFFFFF, 0, 0);
        if (kind == EFFECT32) TPD_UpdateSpriteDrawMode(rec, 0, 0xC08040, 0, 0);
    }
    Olvane_SetBufferViewPort(0, 0, DW, DH);
    Quad q = quad(rotated);
    for (auto _ : state) {
        Olvane_QuadT(src, q.x[0], q.y[0], 0, 0, q.x[1], q.y[1], TS - 1, 0, q.x[2], q.y[2], TS - 1, TS - 1, q.x[3],
                     q.y[3], 0, TS - 1, rec);
        benchmark::ClobberMemory();
    }
    // coverage() switches the library's buffer, so it must run after the timed loop. It counts the
    // pixels a white texture covers, which gives the same area for each kind and for pixman.
    state.SetItemsProcessed(state.iterations() * area(coverage(rotated)));
    TPD_Free(rec);
}

// pixman: the same texture mapped onto the same pixels.
// half_texel moves pixman's samples by half a texel, onto the positions our
// rows sample (their texel coordinates start at texel centres, where the
// bilinear taps are half a texel apart); without it pixman samples texel
// centres, which its upright bilinear path reduces to a copy.
// tint: a solid component-alpha mask of 0xC08040, pixman's per-channel
// multiply, beside our tint effect.
void BM_Pixman(benchmark::State &state, bool bilinear, pixman_op_t op, bool to565, bool rotated, bool half_texel,
               bool tint) {
    Scene &sc = scene();
    // pixman takes its bits as uint32_t pointers with strides in bytes, here 512 or 1024 for the
    // texture. Under OVER the top byte is read as alpha, while the x8 format ignores it.
    pixman_image_t *src =
        to565 ? pixman_image_create_bits(PIXMAN_r5g6b5, TS, TS, reinterpret_cast<uint32_t *>(sc.tex16.data()), TS * 2)
              : pixman_image_create_bits(op == PIXMAN_OP_OVER ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8, TS, TS,
                                         sc.tex32.data(), TS * 4);
    pixman_image_t *dst =
        to565 ? pixman_image_create_bits(PIXMAN_r5g6b5, DW, DH, reinterpret_cast<uint32_t *>(sc.dst16.data()), DW * 2)
              : pixman_image_create_bits(PIXMAN_x8r8g8b8, DW, DH, sc.dst32.data(), DW * 4);
    // Destination to source: undo the quad's rotation and placement.
    const double a = rotated ? -M_PI / 6 : 0, c = std::cos(a), s = std::sin(a);
    // Each step applies after the ones before it: move the buffer's centre to the origin, turn
    // back, move to the texture's centre. Thus (320, 240) maps to (128, 128), and the rotated
    // corner (273.15, 65.15) to (0, 0). The null arguments skip the inverse transform, which is
    // not needed.
    pixman_f_transform_t ft;
    pixman_f_transform_init_identity(&ft);
    pixman_f_transform_translate(&ft, nullptr, -320, -240);
    pixman_f_transform_rotate(&ft, nullptr, c, s);
    pixman_f_transform_translate(&ft, nullptr, half_texel ? 128.5 : 128, half_texel ? 128.5 : 128);
    pixman_transform_t t;
    // pixman images take 16.16 fixed point, so the steps are combined in doubles and rounded once
    // here.
    pixman_transform_from_pixman_f_transform(&t, &ft);
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, bilinear ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
    std::vector<pixman_box32_t> rows = coverage(rotated);
    pixman_region32_t clip;
    pixman_region32_init_rects(&clip, rows.data(), int(rows.size()));
    // Limits pixman to the pixels our quad draws, so both sides fill the same area.
    pixman_image_set_clip_region32(dst, &clip);
    // Points into clip, so clip must not be released before the timed loop has ended.
    pixman_box32_t *ext = pixman_region32_extents(&clip);
    // The 8-bit channels of 0xC08040 widened to 16 bits by repeating the byte: 0xC0 becomes
    // 0xC0C0.
    const pixman_color_t tint_colour{0xC0C0, 0x8080, 0x4040, 0xFFFF};
    pixman_image_t *mask = tint ? pixman_image_create_solid_fill(&tint_colour) : nullptr;
    // Without this only the mask's alpha would count, and as that is fully opaque the tint would
    // change nothing.
    if (mask) pixman_image_set_component_alpha(mask, 1);
    for (auto _ : state) {
        // The source origin equals the destination origin because the transform expects absolute
        // buffer positions; starting at 0, 0 would shift the texture. The box is the bounding
        // rectangle, and the clip trims it to the quad.
        pixman_image_composite32(op, src, mask, dst, ext->x1, ext->y1, 0, 0, ext->x1, ext->y1, ext->x2 - ext->x1,
                                 ext->y2 - ext->y1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * area(rows));
    if (mask) pixman_image_unref(mask);
    pixman_region32_fini(&clip);
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

// Registers each of our variants next to its pixman counterparts, first upright and then rotated.
// The arguments after BM_Pixman are, in order, bilinear, operator, 565, rotated, half texel and
// tint.
void register_all() {
    for (bool rotated : {false, true}) {
        const std::string shape = rotated ? "rotated" : "upright";
        benchmark::RegisterBenchmark(("olvane_direct32/" + shape).c_str(), BM_Olvane, DIRECT32, rotated);
        benchmark::RegisterBenchmark(("pixman_nearest_src32/" + shape).c_str(), BM_Pixman, false, PIXMAN_OP_SRC,
                                     false, rotated, false, false);
        benchmark::RegisterBenchmark(("pixman_nearest_over32/" + shape).c_str(), BM_Pixman, false, PIXMAN_OP_OVER,
                                     false, rotated, false, false);
        benchmark::RegisterBenchmark(("olvane_masked565/" + shape).c_str(), BM_Olvane, MASKED565, rotated);
        benchmark::RegisterBenchmark(("pixman_nearest_src565/" + shape).c_str(), BM_Pixman, false, PIXMAN_OP_SRC,
                                     true, rotated, false, false);
        benchmark::RegisterBenchmark(("olvane_bilinear32/" + shape).c_str(), BM_Olvane, BILINEAR32, rotated);
        benchmark::RegisterBenchmark(("pixman_bilinear_src32/" + shape).c_str(), BM_Pixman, true, PIXMAN_OP_SRC,
                                     false, rotated, false, false);
        // Differs from the run before it only in the half-texel shift, so the pair shows what real
        // bilinear blending costs pixman.
        benchmark::RegisterBenchmark(("pixman_bilinear_src32_half_texel/" + shape).c_str(), BM_Pixman, true,
                                     PIXMAN_OP_SRC, false, rotated, true, false);
        benchmark::RegisterBenchmark(("pixman_bilinear_over32/" + shape).c_str(), BM_Pixman, true, PIXMAN_OP_OVER,
                                     false, rotated, false, false);
        benchmark::RegisterBenchmark(("olvane_tint_effect32/" + shape).c_str(), BM_Olvane, EFFECT32, rotated);
        benchmark::RegisterBenchmark(("pixman_nearest_src32_tint/" + shape).c_str(), BM_Pixman, false, PIXMAN_OP_SRC,
                                     false, rotated, false, true);
    }
}

}  // namespace

int main(int argc, char **argv) {
    // Must come before the run, which only sees benchmarks already registered. The library itself
    // is set up later, when the first benchmark calls scene().
    register_all();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
