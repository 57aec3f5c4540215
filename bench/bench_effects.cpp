// Rectangle effects on a 640×480 32-bit picture beside pixman doing the same
// work in the same run: fade (OVER through a solid mask), grey scale (the
// saturation blend of a grey source, which keeps each pixel's luminosity),
// the 3×3 box blur (a convolution filter with wrap-around repeat) and
// scaling ×0.5 and ×2 (a scale transform with the nearest and bilinear
// filters). Rates are destination pixels per second.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <random>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "quorb_olvane.h"

namespace {

constexpr int32_t W = 640, H = 480;

std::vector<uint32_t> &picture() {
    static std::vector<uint32_t> p = [] {
        std::vector<uint32_t> v(size_t(W) * H);
        std::mt19937 rng(3);
        for (auto &c : v) c = rng() & 0xFFFFFF;
        return v;
    }();
    return p;
}

enum Effect { FADE, GREY, BLUR };

void BM_Olvane(benchmark::State &state, Effect e) {
    Olvane_Init_Lib();
    std::vector<uint32_t> pixels = picture();
    OlvaneSurfaceDesc *d = Olvane_AllocSurfaceDesc(4, pixels.data(), W * 4, W, H);
    for (auto _ : state) {
        // Fade by 100 % and blur by 9 keep the picture: every run sees the same pixels.
        if (e == FADE) Olvane_FillRect_Fade(d, 100);
        else if (e == GREY) Olvane_FillRect_GreyScale(d);
        else Olvane_FillRect_Blur(d, 9);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * W * H);
    Olvane_FreeSurfaceDesc(d);
}

void BM_Pixman(benchmark::State &state, Effect e) {
    std::vector<uint32_t> pixels = picture(), out(size_t(W) * H);
    pixman_image_t *src = pixman_image_create_bits(PIXMAN_x8r8g8b8, W, H, pixels.data(), W * 4);
    pixman_image_t *dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, W, H, out.data(), W * 4);
    const pixman_color_t half{0, 0, 0, 0x8000}, grey{0x8000, 0x8000, 0x8000, 0xFFFF};
    pixman_image_t *solid = pixman_image_create_solid_fill(e == FADE ? &half : &grey);
    pixman_fixed_t kernel[2 + 9] = {pixman_int_to_fixed(3), pixman_int_to_fixed(3)};
    for (int k = 0; k < 9; ++k) kernel[2 + k] = pixman_double_to_fixed(1.0 / 9);
    if (e == BLUR) {
        pixman_image_set_filter(src, PIXMAN_FILTER_CONVOLUTION, kernel, 11);
        pixman_image_set_repeat(src, PIXMAN_REPEAT_NORMAL);
    }
    for (auto _ : state) {
        if (e == FADE) pixman_image_composite32(PIXMAN_OP_OVER, src, solid, dst, 0, 0, 0, 0, 0, 0, W, H);
        else if (e == GREY) pixman_image_composite32(PIXMAN_OP_HSL_SATURATION, solid, nullptr, src, 0, 0, 0, 0, 0, 0, W, H);
        else pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, W, H);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * W * H);
    pixman_image_unref(solid);
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

// Scaling the picture to ratio × its size (0.5 or 2) in mode 0, 1 or 1111.
void BM_OlvaneScale(benchmark::State &state, double ratio, int32_t mode) {
    Olvane_Init_Lib();
    std::vector<uint32_t> pixels = picture();
    const int32_t dw = int32_t(W * ratio), dh = int32_t(H * ratio);
    std::vector<uint32_t> out(size_t(dw) * dh);
    OlvaneSurfaceDesc *s = Olvane_AllocSurfaceDesc(4, pixels.data(), W * 4, W, H);
    OlvaneSurfaceDesc *d = Olvane_AllocSurfaceDesc(4, out.data(), dw * 4, dw, dh);
    for (auto _ : state) {
        Olvane_ScaleSurface(s, d, mode);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * dw * dh);
    Olvane_FreeSurfaceDesc(s);
    Olvane_FreeSurfaceDesc(d);
}

void BM_PixmanScale(benchmark::State &state, double ratio, bool bilinear) {
    std::vector<uint32_t> pixels = picture();
    const int32_t dw = int32_t(W * ratio), dh = int32_t(H * ratio);
    std::vector<uint32_t> out(size_t(dw) * dh);
    pixman_image_t *src = pixman_image_create_bits(PIXMAN_x8r8g8b8, W, H, pixels.data(), W * 4);
    pixman_image_t *dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, dw, dh, out.data(), dw * 4);
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(1 / ratio), pixman_double_to_fixed(1 / ratio));
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, bilinear ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
    pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, dw, dh);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * dw * dh);
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

}  // namespace

int main(int argc, char **argv) {
    benchmark::RegisterBenchmark("olvane_fade", BM_Olvane, FADE);
    benchmark::RegisterBenchmark("pixman_fade_over_solid_mask", BM_Pixman, FADE);
    benchmark::RegisterBenchmark("olvane_grey", BM_Olvane, GREY);
    benchmark::RegisterBenchmark("pixman_grey_hsl_saturation", BM_Pixman, GREY);
    benchmark::RegisterBenchmark("olvane_blur", BM_Olvane, BLUR);
    benchmark::RegisterBenchmark("pixman_blur_convolution", BM_Pixman, BLUR);
    for (double r : {0.5, 2.0}) {
        const std::string k = r < 1 ? "_half" : "_double";
        benchmark::RegisterBenchmark(("olvane_scale_nearest" + k).c_str(), BM_OlvaneScale, r, 0);
        benchmark::RegisterBenchmark(("pixman_scale_nearest" + k).c_str(), BM_PixmanScale, r, false);
        benchmark::RegisterBenchmark(("olvane_scale_bilinear1111" + k).c_str(), BM_OlvaneScale, r, 1111);
        benchmark::RegisterBenchmark(("olvane_scale_linear1" + k).c_str(), BM_OlvaneScale, r, 1);
        benchmark::RegisterBenchmark(("pixman_scale_bilinear" + k).c_str(), BM_PixmanScale, r, true);
    }
    // Repeated runs in random order, so that both sides of a ratio meet the
    // same load on a shared machine; the ratios use the medians. Arguments
    // given on the command line come later and win.
    bench::initialize_interleaved(argc, argv, 7);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Medians where the runs were repeated (--benchmark_repetitions=N).
    const std::pair<const char *, const char *> pairs[] = {
        {"pixman_fade_over_solid_mask", "olvane_fade"},
        {"pixman_grey_hsl_saturation", "olvane_grey"},
        {"pixman_blur_convolution", "olvane_blur"},
        {"pixman_scale_nearest_half", "olvane_scale_nearest_half"},
        {"pixman_scale_nearest_double", "olvane_scale_nearest_double"},
        {"pixman_scale_bilinear_half", "olvane_scale_bilinear1111_half"},
        {"pixman_scale_bilinear_half", "olvane_scale_linear1_half"},
        {"pixman_scale_bilinear_double", "olvane_scale_bilinear1111_double"},
        {"pixman_scale_bilinear_double", "olvane_scale_linear1_double"}};
    std::printf("\nspeed against pixman (pixman's time / ours: 1 or more is at least pixman's rate)\n");
    for (const auto &p : pairs) {
        const double ref = reporter.time_of(p.first), ours = reporter.time_of(p.second);
        if (ref > 0 && ours > 0) std::printf("  %-30s / %-34s %6.2f\n", p.first, p.second, ref / ours);
    }
    benchmark::Shutdown();
    return 0;
}
