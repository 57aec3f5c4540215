// Filled triangles, flat and Gouraud, beside pixman's triangle rasteriser on
// the same triangles in the same run.
//
// Each iteration draws one right triangle with legs of N pixels (a box of
// N × N) at the next of 64 fixed places in a 640 × 480 buffer. Flat
// triangles are measured against pixman with a solid source, Gouraud ones
// against pixman with a two-stop linear gradient source (pixman has no
// per-vertex colours; the gradient is its nearest per-pixel colour work).
// pixman is run with an a1 mask (aliased, as this library draws) and with
// an a8 mask (antialiased, its usual use).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "quorb_olvane.h"
#include "bench_support.h"

namespace {

constexpr int32_t kWidth = 640, kHeight = 480;
constexpr int32_t kPlaces = 64;

enum Format : int32_t { F565 = 1, XRGB = 4 };
enum Kind { Flat, Gouraud };

int32_t bytes_of(int32_t format) { return format == F565 ? 2 : 4; }

struct Target {
    std::vector<uint32_t> pixels;  // 32-bit words, so pixman can use them too
    int32_t format, pitch;
    explicit Target(int32_t f) : pixels(size_t(kWidth) * kHeight), format(f), pitch(kWidth * bytes_of(f)) {}
    void clear() { std::memset(pixels.data(), 0, pixels.size() * 4); }
    // Pixels that are not 0.
    int64_t covered() const {
        const auto *b = reinterpret_cast<const uint8_t *>(pixels.data());
        int64_t n = 0;
        const int32_t bpp = bytes_of(format);
        for (int32_t i = 0; i < kWidth * kHeight; ++i) {
            bool any = false;
            for (int32_t k = 0; k < bpp; ++k) any |= b[i * bpp + k] != 0;
            n += any;
        }
        return n;
    }
};

// Top-left corners of the triangles, spread over the buffer.
struct Place {
    int32_t x, y;
};
std::vector<Place> places(int32_t n) {
    std::vector<Place> p;
    uint32_t s = 12345;
    for (int32_t i = 0; i < kPlaces; ++i) {
        s = s * 1664525u + 1013904223u;
        int32_t x = int32_t((s >> 8) % uint32_t(kWidth - n));
        s = s * 1664525u + 1013904223u;
        int32_t y = int32_t((s >> 8) % uint32_t(kHeight - n));
        p.push_back({x, y});
    }
    return p;
}

void olvane_triangle(Kind kind, const Place &p, int32_t n) {
    if (kind == Flat) Olvane_Tri(p.x, p.y, p.x + n, p.y, p.x, p.y + n, 0x00C08040, 2);
    else Olvane_TriG(p.x, p.y, 0x00FF0000, p.x + n, p.y, 0x0000FF00, p.x, p.y + n, 0x000000FF, 2);
}

void set_rates(benchmark::State &state, int64_t pixels_per_triangle) {
    state.SetItemsProcessed(state.iterations());
    state.counters["tri/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["Mpix/s"] = benchmark::Counter(double(pixels_per_triangle) / 1e6,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

template <Kind K, int32_t Fmt>
void BM_Olvane(benchmark::State &state) {
    const int32_t n = int32_t(state.range(0));
    Target t(Fmt);
    Olvane_SetBuffer(t.pixels.data(), t.pitch, t.format);
    Olvane_SetBufferViewPort(0, 0, kWidth, kHeight);
    const auto at = places(n);
    t.clear();
    olvane_triangle(K, at[0], n);
    const int64_t per = t.covered();
    size_t i = 0;
    for (auto _ : state) {
        olvane_triangle(K, at[i], n);
        i = (i + 1) % at.size();
        benchmark::ClobberMemory();
    }
    set_rates(state, per);
}

pixman_image_t *source(Kind kind) {
    if (kind == Flat) {
        pixman_color_t c{0xC0C0, 0x8080, 0x4040, 0xFFFF};
        return pixman_image_create_solid_fill(&c);
    }
    pixman_gradient_stop_t stops[2] = {{pixman_int_to_fixed(0), {0xFFFF, 0, 0, 0xFFFF}},
                                       {pixman_int_to_fixed(1), {0, 0, 0xFFFF, 0xFFFF}}};
    pixman_point_fixed_t a{0, 0}, b{pixman_int_to_fixed(kWidth), pixman_int_to_fixed(kHeight)};
    return pixman_image_create_linear_gradient(&a, &b, stops, 2);
}

void pixman_triangle(pixman_image_t *src, pixman_image_t *dst, pixman_format_code_t mask, const Place &p,
                     int32_t n) {
    pixman_triangle_t tri{{pixman_int_to_fixed(p.x), pixman_int_to_fixed(p.y)},
                          {pixman_int_to_fixed(p.x + n), pixman_int_to_fixed(p.y)},
                          {pixman_int_to_fixed(p.x), pixman_int_to_fixed(p.y + n)}};
    // OVER with an opaque source stores the colour where the mask covers;
    // SRC would clear the rest of the destination on every call.
    pixman_composite_triangles(PIXMAN_OP_OVER, src, dst, mask, 0, 0, 0, 0, 1, &tri);
}

template <Kind K, int32_t Fmt, pixman_format_code_t Mask>
void BM_Pixman(benchmark::State &state) {
    const int32_t n = int32_t(state.range(0));
    Target t(Fmt);
    pixman_image_t *dst = pixman_image_create_bits(Fmt == F565 ? PIXMAN_r5g6b5 : PIXMAN_x8r8g8b8, kWidth, kHeight,
                                                   t.pixels.data(), t.pitch);
    pixman_image_t *src = source(K);
    const auto at = places(n);
    t.clear();
    pixman_triangle(src, dst, Mask, at[0], n);
    const int64_t per = t.covered();
    size_t i = 0;
    for (auto _ : state) {
        pixman_triangle(src, dst, Mask, at[i], n);
        i = (i + 1) % at.size();
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    set_rates(state, per);
}

#define SIZES ->Arg(10)->Arg(50)->Arg(200)
BENCHMARK(BM_Olvane<Flat, XRGB>)->Name("Flat/XRGB/olvane") SIZES;
BENCHMARK(BM_Pixman<Flat, XRGB, PIXMAN_a1>)->Name("Flat/XRGB/pixman_a1") SIZES;
BENCHMARK(BM_Pixman<Flat, XRGB, PIXMAN_a8>)->Name("Flat/XRGB/pixman_a8") SIZES;
BENCHMARK(BM_Olvane<Flat, F565>)->Name("Flat/565/olvane") SIZES;
BENCHMARK(BM_Pixman<Flat, F565, PIXMAN_a1>)->Name("Flat/565/pixman_a1") SIZES;
BENCHMARK(BM_Pixman<Flat, F565, PIXMAN_a8>)->Name("Flat/565/pixman_a8") SIZES;
BENCHMARK(BM_Olvane<Gouraud, XRGB>)->Name("Gouraud/XRGB/olvane") SIZES;
BENCHMARK(BM_Pixman<Gouraud, XRGB, PIXMAN_a1>)->Name("Gouraud/XRGB/pixman_a1") SIZES;
BENCHMARK(BM_Pixman<Gouraud, XRGB, PIXMAN_a8>)->Name("Gouraud/XRGB/pixman_a8") SIZES;
BENCHMARK(BM_Olvane<Gouraud, F565>)->Name("Gouraud/565/olvane") SIZES;
BENCHMARK(BM_Pixman<Gouraud, F565, PIXMAN_a1>)->Name("Gouraud/565/pixman_a1") SIZES;
BENCHMARK(BM_Pixman<Gouraud, F565, PIXMAN_a8>)->Name("Gouraud/565/pixman_a8") SIZES;

}  // namespace

int main(int argc, char **argv) {
    Olvane_Init_Lib();
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nSpeed of this library over pixman (pixman's time per triangle / ours, same run):\n");
    for (const char *kind : {"Flat", "Gouraud"})
        for (const char *format : {"XRGB", "565"})
            for (const char *size : {"10", "50", "200"}) {
                const std::string base = std::string(kind) + "/" + format + "/";
                const auto ours = reporter.seconds.find(base + "olvane/" + size);
                if (ours == reporter.seconds.end() || ours->second <= 0) continue;
                std::printf("  %-8s %-5s %4s×%-4s", kind, format, size, size);
                for (const char *mask : {"pixman_a1", "pixman_a8"}) {
                    const auto ref = reporter.seconds.find(base + mask + "/" + size);
                    if (ref != reporter.seconds.end()) std::printf("  vs %s %7.2f", mask, ref->second / ours->second);
                }
                std::printf("\n");
            }
    benchmark::Shutdown();
    return 0;
}
