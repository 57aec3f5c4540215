// The stand-in DirectDraw's Blt and BltFast beside the graphics library
// drawing the same rectangles on the same memory: colour fills (against
// Olvane_Box's plain fill), copies and colour-keyed copies of 32 × 32 and
// 64 × 64 sprites (against Olvane_Blit), onto XRGB and 565 displays, at the
// next of 20,000 places each iteration. The ratios at the end are the time
// of the stand-in's call over the library's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "quorb_olvane.h"
#include "standin/standin.h"

namespace {

namespace si = quorb::standin;
namespace dx = quorb::dx;

constexpr int32_t kW = 640, kH = 480, kPlaces = 20000;

struct Display {
    int32_t format;
    const char *name;
    uint32_t key;   // the key as the format stores it
    uint32_t rgb;   // the same colour as 0x00RRGGBB, for the library
};
const Display displays[] = {{4, "XRGB", 0x00FF00FF, 0x00FF00FF}, {1, "565", 0xF81F, 0x00FF00FF}};

enum class Kind { Fill, Copy, Keyed };
const char *kind_name(Kind k) { return k == Kind::Fill ? "Fill" : k == Kind::Copy ? "Copy" : "Keyed"; }

// A display surface and one sprite surface with a round shape on the key.
struct Scene {
    // Owned by the Scene and released in its destructor. A Scene is used in place, as a copy would
    // hold the same pointers and release them twice.
    dx::IDirectDraw7 *dd = nullptr;
    dx::IDirectDrawSurface7 *screen = nullptr, *sprite = nullptr;
    std::vector<int32_t> xs, ys;
    int32_t side;
    Scene(const Display &d, int32_t s) : side(s) {
        dd = si::create_ddraw(d.format, kW, kH);
        // DirectDraw wants the cooperative level set before surfaces are created.
        dd->SetCooperativeLevel(nullptr, dx::DDSCL_NORMAL);
        dx::DDSURFACEDESC2 desc{};
        desc.size = sizeof desc;
        // No pixel format is given, so both surfaces take the display's; the pixel size of 4 or 2
        // bytes used below relies on that.
        desc.flags = dx::DDSD_CAPS | dx::DDSD_WIDTH | dx::DDSD_HEIGHT;
        desc.caps.caps = dx::DDSCAPS_SYSTEMMEMORY;
        desc.width = kW;
        desc.height = kH;
        dd->CreateSurface(&desc, &screen, nullptr);
        desc.width = desc.height = uint32_t(s);
        dd->CreateSurface(&desc, &sprite, nullptr);
        int32_t pitch = 0;
        uint8_t *bits = si::surface_bits(sprite, &pitch);
        const int32_t bytes = d.format == 4 ? 4 : 2;
        std::mt19937 rng(3);
        for (int32_t y = 0; y < s; ++y)
            for (int32_t x = 0; x < s; ++x) {
                // Twice the distance from the centre, which keeps the even-sided circle in whole
                // numbers: at side 32, x runs from -31 to 31 in steps of 2.
                const int32_t dx = 2 * x - s + 1, dy = 2 * y - s + 1;
                // At side 32 the limit is 819, a radius of about 14.3 pixels. The mask clears the
                // top bit of each byte, which the key has set in both formats, so no pixel inside
                // the circle equals the key.
                uint32_t v = dx * dx + dy * dy < s * s * 8 / 10 ? (rng() & 0x7F7F7F) : d.key;
                // Copies the low bytes of v, which relies on a little-endian machine; in 565 the
                // random colour is simply cut to its low 16 bits.
                std::memcpy(bits + y * pitch + x * bytes, &v, size_t(bytes));
            }
        // Low and high ends are equal, so the key range is a single colour.
        dx::DDCOLORKEY key{d.key, d.key};
        sprite->SetColorKey(dx::DDCKEY_SRCBLT, &key);
        std::mt19937 places(5);
        for (int32_t i = 0; i < kPlaces; ++i) {
            // The + 1 lets a rectangle touch the far edge: at side 32, x goes up to 608 and the
            // right edge to 640, with nothing to clip.
            xs.push_back(int32_t(places() % uint32_t(kW - s + 1)));
            ys.push_back(int32_t(places() % uint32_t(kH - s + 1)));
        }
    }
    ~Scene() {
        // The surfaces go before the object that created them.
        sprite->Release();
        screen->Release();
        dd->Release();
    }
    // The library drawing onto the same memory.
    void bind_library(const Display &d) const {
        int32_t pitch = 0, sprite_pitch = 0;
        uint8_t *bits = si::surface_bits(screen, &pitch), *sprite_bits = si::surface_bits(sprite, &sprite_pitch);
        Olvane_SetMMXState(1);
        // The library draws through these raw pointers, so they hold only as long as this Scene,
        // and each new Scene has to be bound again.
        Olvane_SetBuffer(bits, pitch, d.format);
        Olvane_SetBufferViewPort(0, 0, kW, kH);
        Olvane_SetSrcBuffer(sprite_bits, sprite_pitch, d.format);
    }
};

void per_second(benchmark::State &state) {
    state.counters["calls/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// side 0: the whole display.
void bm_blt(benchmark::State &state, const Display &d, Kind kind, int32_t side, bool fast) {
    // A whole-display run only fills, so the sprite goes unused and 32 merely gives it a valid
    // size.
    Scene s(d, side ? side : 32);
    const int32_t n = side ? side : kW;
    dx::DDBLTFX fx{};
    fx.size = sizeof fx;
    // A pixel in the surface's own format: 0x00FF12CB for XRGB and 0xEA2B for 565.
    fx.fill_color = d.key ^ 0x1234;
    int32_t i = 0;
    for (auto _ : state) {
        const int32_t x = side ? s.xs[i] : 0, y = side ? s.ys[i] : 0;
        // Right and bottom are exclusive. For the whole display n is 640, so the height has to
        // come from kH.
        dx::Rect to{x, y, x + n, y + (side ? n : kH)};
        if (kind == Kind::Fill) s.screen->Blt(&to, nullptr, nullptr, dx::DDBLT_COLORFILL | dx::DDBLT_WAIT, &fx);
        else if (fast)
            s.screen->BltFast(uint32_t(x), uint32_t(y), s.sprite, nullptr,
                              kind == Kind::Keyed ? dx::DDBLTFAST_SRCCOLORKEY | dx::DDBLTFAST_WAIT : dx::DDBLTFAST_WAIT);
        else
            s.screen->Blt(&to, s.sprite, nullptr, kind == Kind::Keyed ? dx::DDBLT_KEYSRC | dx::DDBLT_WAIT : dx::DDBLT_WAIT,
                          nullptr);
        if (++i == kPlaces) i = 0;
    }
    per_second(state);
}

void bm_library(benchmark::State &state, const Display &d, Kind kind, int32_t side) {
    Scene s(d, side ? side : 32);
    s.bind_library(d);
    const int32_t n = side ? side : kW;
    // The library takes 0x00RRGGBB. For XRGB that equals the stored pixel, so both sides fill with
    // the same value; for 565 this is plain red, not the colour bm_blt uses.
    const uint32_t fill = d.format == 4 ? d.key ^ 0x1234 : 0x00FF0000;
    int32_t i = 0;
    for (auto _ : state) {
        const int32_t x = side ? s.xs[i] : 0, y = side ? s.ys[i] : 0;
        if (kind == Kind::Fill) Olvane_Box(x, y, x + n, y + (side ? n : kH), fill, 2);
        else Olvane_Blit(0, 0, n, n, x, y, d.rgb, kind == Kind::Keyed ? 1 : 0);
        if (++i == kPlaces) i = 0;
    }
    per_second(state);
}

std::string name_of(const char *who, const Display &d, Kind k, int32_t side) {
    return std::string(who) + "/" + d.name + "/" + kind_name(k) + "/" + (side ? std::to_string(side) : "screen");
}

struct Row {
    const Display *d;
    Kind kind;
    int32_t side;
};

}  // namespace

int main(int argc, char **argv) {
    Olvane_Init_Lib();
    std::vector<Row> rows;
    // Taken by reference because each Row keeps the address, which must point into the static
    // table and not at a loop copy.
    for (const Display &d : displays) {
        // Side 0 is for fills only: a copy would ask for 640 × 640 pixels of a 32 × 32 sprite.
        for (int32_t side : {32, 64, 0}) rows.push_back({&d, Kind::Fill, side});
        for (Kind k : {Kind::Copy, Kind::Keyed})
            for (int32_t side : {32, 64}) rows.push_back({&d, k, side});
    }
    for (const Row &r : rows) {
        benchmark::RegisterBenchmark(name_of("library", *r.d, r.kind, r.side).c_str(), bm_library, *r.d, r.kind,
                                     r.side);
        benchmark::RegisterBenchmark(name_of("Blt", *r.d, r.kind, r.side).c_str(), bm_blt, *r.d, r.kind, r.side,
                                     false);
        // BltFast has no colour fill. The report still asks for it, gets a time of 0 and passes
        // over it, which leaves 11 ratios per display: 3 for fills and 8 for sprites.
        if (r.kind != Kind::Fill)
            benchmark::RegisterBenchmark(name_of("BltFast", *r.d, r.kind, r.side).c_str(), bm_blt, *r.d, r.kind,
                                         r.side, true);
    }
    // Repeated and interleaved, so that the ratios come from medians of
    // mixed runs on a shared machine; flags on the command line come later.
    bench::initialize_interleaved(argc, argv, 7, {"--benchmark_min_time=0.05"});
    bench::RatioReporter reporter(true);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nTime of the stand-in's call over the library's (processor time, medians of the same run; target at most 1.25):\n");
    for (const Row &r : rows)
        for (const char *who : {"Blt", "BltFast"}) {
            const double ours = reporter.time_of(name_of(who, *r.d, r.kind, r.side)),
                         lib = reporter.time_of(name_of("library", *r.d, r.kind, r.side));
            if (ours <= 0 || lib <= 0) continue;
            std::printf("  %-7s %-4s %-5s %-6s  %5.2f  (%s)\n", who, r.d->name, kind_name(r.kind),
                        r.side ? std::to_string(r.side).c_str() : "screen", ours / lib,
                        ours / lib <= 1.25 ? "met" : "MISSED");
        }
    benchmark::Shutdown();
    return 0;
}
