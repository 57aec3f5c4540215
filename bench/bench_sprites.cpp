// Sprites onto a 640 × 480 screen through Olvane_Blit beside SDL2's software
// blitter (SDL_BlitSurface) drawing the same sprite at the same places:
// 32 × 32 and 64 × 64, opaque, colour-keyed and with per-pixel alpha, onto
// XRGB and 565 screens. One sprite per iteration, at the next of 20,000
// places; the ratios at the end are the time of ours over SDL's.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "quorb_olvane.h"

namespace {

// Times two routes for drawing the same sprite and prints how they compare. For each screen
// format, sprite kind and side, main registers one run through the library and one through SDL.
// Both build their Sprite and Places from fixed seeds and draw into the one buffer that
// screen_bytes keeps per format, so pixels, positions and memory match. The names made by name_of
// tie a run to its time: the reporter stores times under them and main looks them up again for the
// ratios. Olvane_Init_Lib comes before any run.
constexpr int32_t kW = 640, kH = 480, kPlaces = 20000;
constexpr uint32_t kKey = 0x00FF00FF;  // the key colour, 0x00RRGGBB

enum class Kind { Opaque, Keyed, Alpha };
const char *kind_name(Kind k) { return k == Kind::Opaque ? "Opaque" : k == Kind::Keyed ? "Keyed" : "Alpha"; }

struct Screen {
    int32_t format;  // library code: 1 (565) or 4 (XRGB)
    const char *name;
    int32_t bytes;
    uint32_t sdl_format;
};
const Screen screens[] = {{4, "XRGB", 4, SDL_PIXELFORMAT_XRGB8888}, {1, "565", 2, SDL_PIXELFORMAT_RGB565}};

// The shifts bind tighter than the masks, and the masks drop any alpha byte. The key 0x00FF00FF
// gives 0xF800 for red, 0 for green and 0x1F for blue, so 0xF81F.
uint32_t to_565(uint32_t rgb) { return (rgb >> 8 & 0xF800) | (rgb >> 5 & 0x07E0) | (rgb >> 3 & 0x1F); }

// A sprite as 0xAARRGGBB: a round shape on a clear (or key-coloured)
// ground, with a soft edge for the alpha kind.
std::vector<uint32_t> sprite_pixels(int32_t side, Kind kind) {
    std::vector<uint32_t> px(size_t(side) * side);
    std::mt19937 rng(7);
    const float r = side * 0.45f, c = (side - 1) * 0.5f;
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            const float dx = x - c, dy = y - c, d = std::sqrt(dx * dx + dy * dy);
            // The OR keeps every channel at 16 or more. The key has no green, so no sprite pixel
            // can match it, even after 565 has cut green to six bits (16 becomes 4).
            uint32_t colour = (rng() & 0xFFFFFF) | 0x00101010;
            if (colour == kKey) colour ^= 1;
            // Alpha falls from 255 to 0 over the last two pixels of the radius. At side 32, r is
            // 14.4, so a distance of 12 gives 255, 13.4 gives 127 and 15 gives 0.
            uint32_t a = d < r - 2 ? 255 : d < r ? uint32_t(255 * (r - d) / 2) : 0;
            if (kind == Kind::Opaque) a = 255;
            // Any nonzero alpha counts as inside, so the keyed shape has a hard edge at the same
            // radius.
            if (kind == Kind::Keyed) px[y * side + x] = a ? 0xFF000000 | colour : 0xFF000000 | kKey;
            else px[y * side + x] = a << 24 | colour;
        }
    return px;
}

struct Places {
    std::vector<int32_t> x, y;
    explicit Places(int32_t side) {
        std::mt19937 rng(5);
        for (int32_t i = 0; i < kPlaces; ++i) {
            // The largest x is kW - side - 1, so at side 32 it is 607 and the sprite ends at
            // column 639. Every sprite lies wholly on the screen and neither side has clipping to
            // do.
            x.push_back(int32_t(rng() % uint32_t(kW - side)));
            y.push_back(int32_t(rng() % uint32_t(kH - side)));
        }
    }
};

// The sprite in the form both sides take it: the screen's format for
// opaque and keyed sprites, 32-bit ARGB for alpha ones.
struct Sprite {
    int32_t side, format, pitch;
    std::vector<uint8_t> bytes;
    Sprite(int32_t s, Kind kind, const Screen &screen) : side(s) {
        const std::vector<uint32_t> px = sprite_pixels(s, kind);
        // Alpha sprites stay 32-bit on the 565 screen too, so those runs include the conversion to
        // 565.
        if (kind == Kind::Alpha || screen.bytes == 4) {
            format = kind == Kind::Alpha ? 5 : screen.format;
            pitch = s * 4;
            bytes.resize(px.size() * 4);
            for (size_t i = 0; i < px.size(); ++i) {
                // The top byte is cleared so that a key pixel is stored as 0x00FF00FF, exactly the
                // value both sides are given as the key.
                const uint32_t v = kind == Kind::Alpha ? px[i] : px[i] & 0xFFFFFF;
                std::memcpy(&bytes[i * 4], &v, 4);
            }
        } else {
            format = screen.format;
            pitch = s * 2;
            bytes.resize(px.size() * 2);
            for (size_t i = 0; i < px.size(); ++i) {
                const uint16_t v = uint16_t(to_565(px[i]));
                std::memcpy(&bytes[i * 2], &v, 2);
            }
        }
    }
};

std::vector<uint8_t> &screen_bytes(const Screen &s) {
    static std::vector<uint8_t> b[2];
    std::vector<uint8_t> &v = b[s.bytes == 4 ? 0 : 1];
    if (v.empty()) {
        // Sized for four bytes a pixel in both cases; 565 uses the first half. It is filled once
        // and not reset, so later runs draw over what earlier ones left.
        v.resize(size_t(kW) * kH * 4);
        for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t(i * 13 + (i >> 11));
    }
    return v;
}

void sprites_per_second(benchmark::State &state) {
    state.counters["sprites/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void bm_ours(benchmark::State &state, const Screen &screen, Kind kind, int32_t side) {
    Sprite sprite(side, kind, screen);
    Places places(side);
    Olvane_SetMMXState(1);
    // The target, viewport and source are set again in every run, because runs are mixed and the
    // previous one may have used another format or sprite.
    Olvane_SetBuffer(screen_bytes(screen).data(), kW * screen.bytes, screen.format);
    Olvane_SetBufferViewPort(0, 0, kW, kH);
    Olvane_SetSrcBuffer(sprite.bytes.data(), sprite.pitch, sprite.format);
    const int32_t mode = kind == Kind::Keyed ? 1 : 0;
    int32_t i = 0;
    for (auto _ : state) {
        Olvane_Blit(0, 0, side, side, places.x[i], places.y[i], kKey, mode);
        if (++i == kPlaces) i = 0;
    }
    benchmark::ClobberMemory();
    sprites_per_second(state);
}

void bm_sdl(benchmark::State &state, const Screen &screen, Kind kind, int32_t side) {
    Sprite sprite(side, kind, screen);
    Places places(side);
    // SDL draws straight into the caller's memory here and does not own it, so freeing the surface
    // later leaves the buffer intact.
    SDL_Surface *dst = SDL_CreateRGBSurfaceWithFormatFrom(screen_bytes(screen).data(), kW, kH, screen.bytes * 8,
                                                          kW * screen.bytes, screen.sdl_format);
    const uint32_t src_format = kind == Kind::Alpha ? uint32_t(SDL_PIXELFORMAT_ARGB8888) : screen.sdl_format;
    SDL_Surface *src = SDL_CreateRGBSurfaceWithFormatFrom(sprite.bytes.data(), side, side,
                                                          SDL_BYTESPERPIXEL(src_format) * 8, sprite.pitch, src_format);
    if (!dst || !src) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_SetSurfaceBlendMode(src, kind == Kind::Alpha ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    // SDL wants the key as a pixel of the source format, 0xF81F for 565, whereas Olvane_Blit is
    // given 0x00RRGGBB for both screens.
    if (kind == Kind::Keyed)
        SDL_SetColorKey(src, SDL_TRUE, screen.bytes == 4 ? kKey : to_565(kKey));
    int32_t i = 0;
    for (auto _ : state) {
        // SDL_BlitSurface writes the clipped rectangle back into its argument, so it is built
        // afresh for each call.
        SDL_Rect at{places.x[i], places.y[i], side, side};
        SDL_BlitSurface(src, nullptr, dst, &at);
        if (++i == kPlaces) i = 0;
    }
    benchmark::ClobberMemory();
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
    sprites_per_second(state);
}

std::string name_of(const char *who, const Screen &s, Kind k, int32_t side) {
    return std::string(who) + "/" + s.name + "/" + kind_name(k) + "/" + std::to_string(side);
}

}  // namespace

int main(int argc, char **argv) {
    Olvane_Init_Lib();
    for (const Screen &s : screens)
        for (Kind k : {Kind::Opaque, Kind::Keyed, Kind::Alpha})
            for (int32_t side : {32, 64}) {
                benchmark::RegisterBenchmark(name_of("ours", s, k, side).c_str(), bm_ours, s, k, side);
                benchmark::RegisterBenchmark(name_of("sdl", s, k, side).c_str(), bm_sdl, s, k, side);
            }
    // Repeated and interleaved, so that the ratios come from medians of
    // mixed runs on a shared machine; flags on the command line come later.
    bench::initialize_interleaved(argc, argv, 7, {"--benchmark_min_time=0.05"});
    bench::RatioReporter reporter(true);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nTime of ours over SDL_BlitSurface's (processor time, medians of the same run; target at most 0.67):\n");
    for (const Screen &s : screens)
        for (Kind k : {Kind::Opaque, Kind::Keyed, Kind::Alpha})
            for (int32_t side : {32, 64}) {
                const double ours = reporter.time_of(name_of("ours", s, k, side)),
                             sdl = reporter.time_of(name_of("sdl", s, k, side));
                // time_of returns 0 for a run that was filtered out or skipped with an error; such
                // a pair gets no line, which also avoids dividing by zero.
                if (ours <= 0 || sdl <= 0) continue;
                std::printf("  %-4s %-6s %2dx%-2d  %5.2f  (%s)\n", s.name, kind_name(k), side, side, ours / sdl,
                            ours / sdl <= 0.67 ? "met" : "MISSED");
            }
    benchmark::Shutdown();
    return 0;
}
