// Sprites per second through the VM's image blit, on the software path (an
// FX image on a stand-in screen) and the DirectDraw path (a video image,
// BltFast), opaque and keyed, beside pixman compositing the same sprite at
// the same places; and the per-call cost of the three dot commands beside a
// plain pixel store.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <random>
#include <vector>

#include "quorb_olvane.h"
#include "quorb_vm.h"
#include "bench_support.h"
#include "standin/standin.h"

namespace {

namespace si = quorb::standin;

constexpr int kW = 640, kH = 480, kSprite = 32;

// One stand-in 565 screen with a video and an FX sprite, made once.
struct Scene {
    si::Screen screen{};
    int32_t screen_bank = 0, video = 0, fx = 0;
    std::vector<int32_t> xs, ys;
    Scene() {
        Olvane_Init_Lib();
        VM_OpenMemoryManager(64);
        si::open_screen(1, kW, kH, &screen);
        screen_bank = VM_TypedAlloc(sizeof(QuorbScreenRecord), 8, 0);
        si::fill_screen_record(VM_BankPtr(screen_bank), screen);
        video = Quorb_ImageCreate(screen_bank, kSprite, kSprite, 16, 1);
        fx = Quorb_ImageCreate(screen_bank, kSprite, kSprite, 16, 2);
        for (int32_t img : {video, fx}) {
            Quorb_SetCurrentSurface(img);
            Quorb_Box(0, 0, kSprite, kSprite, 0x3080F0, 2);
            Quorb_Box(8, 8, 24, 24, 0xFF00FF, 2);
        }
        // The key in each path's own form: the pixel for DirectDraw, the
        // colour for the library.
        Quorb_ImageMaskColour(video, 0xF81F);
        Quorb_ImageMaskColour(fx, 0xFF00FF);
        Quorb_SetCurrentSurface(screen_bank);
        std::mt19937 rng(5);
        for (int i = 0; i < 4096; ++i) {
            xs.push_back(static_cast<int32_t>(rng() % (kW - kSprite)));
            ys.push_back(static_cast<int32_t>(rng() % (kH - kSprite)));
        }
    }
};

Scene &scene() {
    static Scene s;
    return s;
}

void sprites(benchmark::State &state, int32_t image, int32_t transparent) {
    Scene &s = scene();
    Quorb_SetCurrentSurface(s.screen_bank);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Quorb_ImageBlt(image, s.xs[i], s.ys[i], transparent));
        i = (i + 1) & 4095;
    }
    state.counters["sprites/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Sprite_Software_Opaque(benchmark::State &state) { sprites(state, scene().fx, 0); }
void BM_Sprite_Software_Keyed(benchmark::State &state) { sprites(state, scene().fx, 1); }
void BM_Sprite_DirectDraw_Opaque(benchmark::State &state) { sprites(state, scene().video, 0); }
void BM_Sprite_DirectDraw_Keyed(benchmark::State &state) { sprites(state, scene().video, 1); }

// The reference: pixman drawing a 32 x 32 r5g6b5 picture into a 640 x 480
// one, copied (SRC) or through an a1 mask of the same shape (OVER).
void pixman_sprites(benchmark::State &state, bool keyed) {
    Scene &s = scene();
    std::vector<uint16_t> dst(kW * kH), src(kSprite * kSprite, 0x3410);
    std::vector<uint32_t> mask_bits(kSprite * kSprite / 32, 0xFFFFFFFF);
    for (int y = 8; y < 24; ++y) mask_bits[y] = 0xFF0000FF;
    pixman_image_t *d = pixman_image_create_bits(PIXMAN_r5g6b5, kW, kH, reinterpret_cast<uint32_t *>(dst.data()), kW * 2);
    pixman_image_t *p = pixman_image_create_bits(PIXMAN_r5g6b5, kSprite, kSprite,
                                                 reinterpret_cast<uint32_t *>(src.data()), kSprite * 2);
    pixman_image_t *m = pixman_image_create_bits(PIXMAN_a1, kSprite, kSprite, mask_bits.data(), kSprite / 8);
    size_t i = 0;
    for (auto _ : state) {
        pixman_image_composite(keyed ? PIXMAN_OP_OVER : PIXMAN_OP_SRC, p, keyed ? m : nullptr, d, 0, 0, 0, 0,
                               static_cast<int16_t>(s.xs[i]), static_cast<int16_t>(s.ys[i]), kSprite, kSprite);
        i = (i + 1) & 4095;
    }
    benchmark::DoNotOptimize(dst.data());
    pixman_image_unref(m);
    pixman_image_unref(p);
    pixman_image_unref(d);
    state.counters["sprites/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Sprite_Pixman_Opaque(benchmark::State &state) { pixman_sprites(state, false); }
void BM_Sprite_Pixman_Keyed(benchmark::State &state) { pixman_sprites(state, true); }

// ---- Dots --------------------------------------------------------------------------

// Quorb_Dot locks and unlocks the surface for every dot; Dot2 tests the
// viewport only; FastDot goes straight to the library. All on the FX image.
template <void(QUORB_CALL *Dot)(int32_t, int32_t, int32_t, int32_t)>
void dots(benchmark::State &state) {
    Scene &s = scene();
    Quorb_SetCurrentSurface(s.fx);
    Quorb_LockSurface(s.fx);
    Quorb_FastDot_SetCurrentBuffer();
    Quorb_UnLockSurface(s.fx);
    uint32_t i = 0;
    for (auto _ : state) {
        Dot(static_cast<int32_t>(i & 31), static_cast<int32_t>((i >> 5) & 31), static_cast<int32_t>(i), 0);
        ++i;
    }
    Quorb_SetCurrentSurface(s.screen_bank);
    state.counters["dots/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Dot(benchmark::State &state) { dots<Quorb_Dot>(state); }
void BM_Dot2(benchmark::State &state) { dots<Quorb_Dot2>(state); }
void BM_FastDot(benchmark::State &state) { dots<Quorb_FastDot>(state); }

// The reference: storing the converted pixel directly.
void BM_Dot_PlainStore(benchmark::State &state) {
    std::vector<uint16_t> buf(32 * 32);
    uint32_t i = 0;
    for (auto _ : state) {
        const uint32_t c = i;
        buf[(i & 31) + ((i >> 5) & 31) * 32] =
            static_cast<uint16_t>(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x1F));
        benchmark::DoNotOptimize(buf.data());
        ++i;
    }
    state.counters["dots/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Sprite_Pixman_Opaque);
BENCHMARK(BM_Sprite_Software_Opaque);
BENCHMARK(BM_Sprite_DirectDraw_Opaque);
BENCHMARK(BM_Sprite_Pixman_Keyed);
BENCHMARK(BM_Sprite_Software_Keyed);
BENCHMARK(BM_Sprite_DirectDraw_Keyed);
BENCHMARK(BM_Dot_PlainStore);
BENCHMARK(BM_Dot);
BENCHMARK(BM_Dot2);
BENCHMARK(BM_FastDot);

}  // namespace

int main(int argc, char **argv) {
    // Repeated and interleaved by default, so that the ratios come from
    // medians of mixed runs; flags on the command line come later and win.
    bench::initialize_interleaved(argc, argv, 5);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Medians of the repetitions.
    auto median = [](const char *name) { return std::string(name) + "_median"; };
    const std::string so = median("BM_Sprite_Software_Opaque"), po = median("BM_Sprite_Pixman_Opaque"),
                      sk = median("BM_Sprite_Software_Keyed"), pk = median("BM_Sprite_Pixman_Keyed"),
                      ds = median("BM_Dot"), ps = median("BM_Dot_PlainStore"), fd = median("BM_FastDot");
    bench::print_ratios(reporter, "Ratios (time of the first over the second, same run; below 1 is faster):",
                        {{so.c_str(), po.c_str()},
                         {sk.c_str(), pk.c_str()},
                         {so.c_str(), sk.c_str()},
                         {ds.c_str(), ps.c_str()},
                         {fd.c_str(), ps.c_str()}},
                        32);
    benchmark::Shutdown();
    return 0;
}
