// Blits of a 640 × 480 picture beside memcpy of the same rows and pixman
// doing the same conversion or blend, in the same run.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "quorb_olvane.h"
#include "bench_support.h"

namespace {

// Each timed pass covers the full picture, so an iteration handles 640 * 480 = 307200 pixels.
constexpr int32_t W = 640, H = 480;

// Owns the pixels of one source or destination. Library and pixman calls receive raw pointers into
// words, so a Picture must outlive their use and words must not be resized meanwhile.
struct Picture {
    std::vector<uint32_t> words;  // 32-bit storage keeps rows 4-byte aligned
    int32_t pitch;
    // Rows are packed without padding, and 16 spare words follow the last one. At 2 bytes a pixel
    // that is 153600 + 16 words with a pitch of 1280; at 3 bytes the pitch is 1920, still a
    // multiple of 4.
    explicit Picture(int32_t bytes_per_pixel)
        : words(size_t(W) * H * bytes_per_pixel / 4 + 16), pitch(W * bytes_per_pixel) {}
    uint8_t *bytes() { return reinterpret_cast<uint8_t *>(words.data()); }
};

uint32_t next(uint32_t &s) {
    // A linear congruential step modulo 2^32, whose low bits repeat quickly. The return value
    // mixes higher bits into them, while the state itself stays unmixed.
    s = s * 1664525u + 1013904223u;
    return s ^ (s >> 13);
}

// The seed is taken by value, so the same seed gives the same picture each time. The spare words
// are filled as well.
void fill_random(Picture &p, uint32_t seed) {
    for (uint32_t &w : p.words) w = next(seed);
}

// A sprite-like alpha picture: runs of clear, opaque and edge pixels.
void fill_sprite(Picture &p, uint32_t seed) {
    for (size_t i = 0; i < p.words.size(); ++i) {
        uint32_t c = next(seed) & 0xFFFFFF;
        // Runs are 24 pixels long: 0 to 23 clear, 24 to 47 opaque, 48 to 71 edges, then clear
        // again. One word counts as one pixel, so this suits 4-byte pictures only. As 640 is not a
        // multiple of 72, the pattern shifts from row to row.
        switch ((i / 24) % 3) {
            case 0: p.words[i] = c; break;                      // alpha 0
            case 1: p.words[i] = 0xFF000000 | c; break;         // opaque
            // A second draw supplies the alpha, which keeps it independent of the colour. It may
            // also come out as 0 or 255.
            default: p.words[i] = (next(seed) & 0xFF000000) | c;  // edges
        }
    }
}

// Every fourth pixel in the mask colour.
void sprinkle(Picture &p, int32_t bytes_per_pixel, uint32_t value) {
    // Copies the low bytes of value, which relies on little-endian order: 0xF81F at 2 bytes a
    // pixel is stored as 1F F8.
    for (int32_t i = 0; i < W * H; i += 4)
        std::memcpy(p.bytes() + size_t(i) * bytes_per_pixel, &value, bytes_per_pixel);
}

// Olvane_Blit takes no picture arguments, so the buffers set here are the ones it works on. The
// format numbers, as the registrations below use them, are 1 for 565, 2 for 555, 3 for RGB24, 4
// for XRGB and 5 for ARGB.
void bind(Picture &dest, int32_t dest_format, Picture &src, int32_t src_format) {
    Olvane_SetBuffer(dest.bytes(), dest.pitch, dest_format);
    Olvane_SetBufferViewPort(0, 0, W, H);
    Olvane_SetSrcBuffer(src.bytes(), src.pitch, src_format);
}

void pixels_processed(benchmark::State &state) {
    state.SetItemsProcessed(state.iterations() * int64_t(W) * H);
}

// Times the blit of the whole source onto the destination.
void blit_run(benchmark::State &state, Picture &dest, int32_t dest_format, Picture &src, int32_t src_format,
              uint32_t mask, int32_t mode) {
    // Binding happens once before the loop, so only the blits are timed.
    bind(dest, dest_format, src, src_format);
    for (auto _ : state) {
        Olvane_Blit(0, 0, W, H, 0, 0, mask, mode);
        // Makes the compiler treat the written pixels as observed, so the work cannot be
        // discarded.
        benchmark::ClobberMemory();
    }
    pixels_processed(state);
}

// ---- Same format, opaque ------------------------------------------------------

template <int32_t Format, int32_t Bytes>
void BM_Blit_Opaque(benchmark::State &state) {
    Picture src(Bytes), dest(Bytes);
    fill_random(src, 1);
    blit_run(state, dest, Format, src, Format, 0, 0);
}

template <int32_t Bytes>
void BM_Memcpy_Rows(benchmark::State &state) {
    Picture src(Bytes), dest(Bytes);
    fill_random(src, 1);
    for (auto _ : state) {
        // The rows are contiguous, yet they are copied one at a time: 480 copies of 2560 bytes for
        // 4-byte pixels.
        for (int32_t y = 0; y < H; ++y)
            std::memcpy(dest.bytes() + y * dest.pitch, src.bytes() + y * src.pitch, W * Bytes);
        benchmark::ClobberMemory();
    }
    pixels_processed(state);
}

// ---- Conversions ---------------------------------------------------------------

template <int32_t DestFormat, int32_t SrcFormat, int32_t Mmx>
void BM_Blit_Convert(benchmark::State &state) {
    // Formats 1 and 2 get 2 bytes a pixel and others 4, so this template does not fit the 3-byte
    // format 3.
    Picture src(SrcFormat <= 2 ? 2 : 4), dest(DestFormat <= 2 ? 2 : 4);
    fill_random(src, 2);
    Olvane_SetMMXState(Mmx);
    blit_run(state, dest, DestFormat, src, SrcFormat, 0, 0);
    // The switch outlives this function, so it goes back to 1. Otherwise benchmarks that run later
    // would inherit the MMXOff setting.
    Olvane_SetMMXState(1);
}

void pixman_run(benchmark::State &state, pixman_op_t op, pixman_format_code_t dest_format, int32_t dest_bpp,
                pixman_format_code_t src_format, int32_t src_bpp, bool sprite) {
    Picture src(src_bpp), dest(dest_bpp);
    // The seeds, 3 for sprites, 2 for random sources and 4 for the destination, match those of the
    // alpha blits, so both sides blend the same pixels.
    if (sprite) fill_sprite(src, 3);
    else fill_random(src, 2);
    fill_random(dest, 4);
    // pixman works directly on the vectors' memory and does not take ownership of it. The images
    // are released below while both pictures still exist.
    pixman_image_t *s = pixman_image_create_bits(src_format, W, H, src.words.data(), src.pitch);
    pixman_image_t *d = pixman_image_create_bits(dest_format, W, H, dest.words.data(), dest.pitch);
    for (auto _ : state) {
        // The null argument means no mask image, and the zeros are the source, mask and
        // destination offsets.
        pixman_image_composite32(op, s, nullptr, d, 0, 0, 0, 0, 0, 0, W, H);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(s);
    pixman_image_unref(d);
    pixels_processed(state);
}

void BM_Pixman_565_to_XRGB(benchmark::State &state) {
    pixman_run(state, PIXMAN_OP_SRC, PIXMAN_x8r8g8b8, 4, PIXMAN_r5g6b5, 2, false);
}
void BM_Pixman_XRGB_to_565(benchmark::State &state) {
    pixman_run(state, PIXMAN_OP_SRC, PIXMAN_r5g6b5, 2, PIXMAN_x8r8g8b8, 4, false);
}

// ---- Transparent -------------------------------------------------------------------

// Stored: the mask colour as the source format stores it.
template <int32_t Format, int32_t Bytes, uint32_t Stored>
void BM_Blit_Masked(benchmark::State &state) {
    Picture src(Bytes), dest(Bytes);
    fill_random(src, 5);
    // Must follow fill_random, which would overwrite the mask pixels.
    sprinkle(src, Bytes, Stored);
    // The blit gets the mask as 8-bit channels even for 565 pictures. Red and blue of 0xFF become
    // 31 there, and 31 << 11 | 31 is 0xF81F, the Stored value of that registration.
    blit_run(state, dest, Format, src, Format, 0x00FF00FF, 1);
}

// ---- Alpha ---------------------------------------------------------------------

template <bool Sprite>
void BM_Blit_ARGB_over_XRGB(benchmark::State &state) {
    Picture src(4), dest(4);
    if (Sprite) fill_sprite(src, 3);
    else fill_random(src, 2);
    // Filled once, so each pass blends over the result of the one before. The pixman run does the
    // same.
    fill_random(dest, 4);
    blit_run(state, dest, 4, src, 5, 0, 0);
}

template <bool Sprite>
void BM_Pixman_ARGB_over_XRGB(benchmark::State &state) {
    pixman_run(state, PIXMAN_OP_OVER, PIXMAN_x8r8g8b8, 4, PIXMAN_a8r8g8b8, 4, Sprite);
}

// Alpha onto the 16- and 24-bit formats.
template <int32_t DestFormat, int32_t Bytes, bool Sprite, int32_t Mmx>
void BM_Blit_ARGB_over(benchmark::State &state) {
    // The source has 4 bytes a pixel whatever the destination; Bytes describes the destination
    // only and must agree with DestFormat.
    Picture src(4), dest(Bytes);
    if (Sprite) fill_sprite(src, 3);
    else fill_random(src, 2);
    fill_random(dest, 4);
    Olvane_SetMMXState(Mmx);
    blit_run(state, dest, DestFormat, src, 5, 0, 0);
    Olvane_SetMMXState(1);
}

// Takes pixman's own format code in place of the library's number; Bytes must again be the size of
// a destination pixel.
template <pixman_format_code_t DestFormat, int32_t Bytes, bool Sprite>
void BM_Pixman_ARGB_over(benchmark::State &state) {
    pixman_run(state, PIXMAN_OP_OVER, DestFormat, Bytes, PIXMAN_a8r8g8b8, 4, Sprite);
}

BENCHMARK(BM_Blit_Opaque<4, 4>)->Name("BM_Blit_XRGB_Opaque");
BENCHMARK(BM_Memcpy_Rows<4>)->Name("BM_Memcpy_XRGB_Rows");
BENCHMARK(BM_Blit_Opaque<1, 2>)->Name("BM_Blit_565_Opaque");
BENCHMARK(BM_Memcpy_Rows<2>)->Name("BM_Memcpy_565_Rows");
// The destination format comes first: <4, 1, 1> reads 565, writes XRGB and leaves MMX on.
BENCHMARK(BM_Blit_Convert<4, 1, 1>)->Name("BM_Blit_565_to_XRGB");
BENCHMARK(BM_Blit_Convert<4, 1, 0>)->Name("BM_Blit_565_to_XRGB_MMXOff");
BENCHMARK(BM_Pixman_565_to_XRGB);
BENCHMARK(BM_Blit_Convert<1, 4, 1>)->Name("BM_Blit_XRGB_to_565");
BENCHMARK(BM_Blit_Convert<1, 4, 0>)->Name("BM_Blit_XRGB_to_565_MMXOff");
BENCHMARK(BM_Pixman_XRGB_to_565);
BENCHMARK(BM_Blit_Masked<1, 2, 0xF81F>)->Name("BM_Blit_565_Masked");
BENCHMARK(BM_Blit_Masked<4, 4, 0x00FF00FF>)->Name("BM_Blit_XRGB_Masked");
BENCHMARK(BM_Blit_ARGB_over_XRGB<false>)->Name("BM_Blit_ARGB_over_XRGB_Random");
BENCHMARK(BM_Pixman_ARGB_over_XRGB<false>)->Name("BM_Pixman_ARGB_over_XRGB_Random");
BENCHMARK(BM_Blit_ARGB_over_XRGB<true>)->Name("BM_Blit_ARGB_over_XRGB_Sprite");
BENCHMARK(BM_Pixman_ARGB_over_XRGB<true>)->Name("BM_Pixman_ARGB_over_XRGB_Sprite");
// Arguments are destination format, its bytes a pixel, sprite or random source, and the MMX state.
// The names given here are looked up again in main's table, so a renamed benchmark needs its entry
// there changed too.
BENCHMARK(BM_Blit_ARGB_over<1, 2, false, 1>)->Name("BM_Blit_ARGB_over_565_Random");
BENCHMARK(BM_Blit_ARGB_over<1, 2, false, 0>)->Name("BM_Blit_ARGB_over_565_Random_MMXOff");
BENCHMARK(BM_Pixman_ARGB_over<PIXMAN_r5g6b5, 2, false>)->Name("BM_Pixman_ARGB_over_565_Random");
BENCHMARK(BM_Blit_ARGB_over<1, 2, true, 1>)->Name("BM_Blit_ARGB_over_565_Sprite");
BENCHMARK(BM_Pixman_ARGB_over<PIXMAN_r5g6b5, 2, true>)->Name("BM_Pixman_ARGB_over_565_Sprite");
BENCHMARK(BM_Blit_ARGB_over<2, 2, false, 1>)->Name("BM_Blit_ARGB_over_555_Random");
BENCHMARK(BM_Pixman_ARGB_over<PIXMAN_x1r5g5b5, 2, false>)->Name("BM_Pixman_ARGB_over_555_Random");
BENCHMARK(BM_Blit_ARGB_over<3, 3, false, 1>)->Name("BM_Blit_ARGB_over_RGB24_Random");
BENCHMARK(BM_Blit_ARGB_over<3, 3, false, 0>)->Name("BM_Blit_ARGB_over_RGB24_Random_MMXOff");
BENCHMARK(BM_Pixman_ARGB_over<PIXMAN_r8g8b8, 3, false>)->Name("BM_Pixman_ARGB_over_RGB24_Random");
BENCHMARK(BM_Blit_ARGB_over<3, 3, true, 1>)->Name("BM_Blit_ARGB_over_RGB24_Sprite");
BENCHMARK(BM_Pixman_ARGB_over<PIXMAN_r8g8b8, 3, true>)->Name("BM_Pixman_ARGB_over_RGB24_Sprite");

}  // namespace

int main(int argc, char **argv) {
    // Comes before the benchmarks because they call into the library.
    Olvane_Init_Lib();
    // The pairs are close: repeat and interleave by default so that the
    // ratios come from medians of mixed runs. Flags given on the command
    // line come later and win.
    bench::initialize_interleaved(argc, argv, 9, {"--benchmark_min_time=0.1"});
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A target of 0 means the pair is printed without a verdict. One reference may serve several
    // entries, as the pixman runs do for MMX on and off.
    const struct {
        const char *ours, *reference;
        double target;
    } pairs[] = {
        {"BM_Blit_XRGB_Opaque", "BM_Memcpy_XRGB_Rows", 0.8},
        {"BM_Blit_565_Opaque", "BM_Memcpy_565_Rows", 0.8},
        {"BM_Blit_565_to_XRGB", "BM_Pixman_565_to_XRGB", 1.0},
        {"BM_Blit_565_to_XRGB_MMXOff", "BM_Pixman_565_to_XRGB", 0},
        {"BM_Blit_XRGB_to_565", "BM_Pixman_XRGB_to_565", 1.0},
        {"BM_Blit_XRGB_to_565_MMXOff", "BM_Pixman_XRGB_to_565", 0},
        {"BM_Blit_565_Masked", "BM_Memcpy_565_Rows", 0},
        {"BM_Blit_XRGB_Masked", "BM_Memcpy_XRGB_Rows", 0},
        {"BM_Blit_ARGB_over_XRGB_Random", "BM_Pixman_ARGB_over_XRGB_Random", 1.0},
        {"BM_Blit_ARGB_over_XRGB_Sprite", "BM_Pixman_ARGB_over_XRGB_Sprite", 1.0},
        {"BM_Blit_ARGB_over_565_Random", "BM_Pixman_ARGB_over_565_Random", 1.0},
        {"BM_Blit_ARGB_over_565_Random_MMXOff", "BM_Pixman_ARGB_over_565_Random", 0},
        {"BM_Blit_ARGB_over_565_Sprite", "BM_Pixman_ARGB_over_565_Sprite", 1.0},
        {"BM_Blit_ARGB_over_555_Random", "BM_Pixman_ARGB_over_555_Random", 1.0},
        {"BM_Blit_ARGB_over_RGB24_Random", "BM_Pixman_ARGB_over_RGB24_Random", 1.0},
        {"BM_Blit_ARGB_over_RGB24_Random_MMXOff", "BM_Pixman_ARGB_over_RGB24_Random", 0},
        {"BM_Blit_ARGB_over_RGB24_Sprite", "BM_Pixman_ARGB_over_RGB24_Sprite", 1.0},
    };
    std::printf("\nSpeed against the reference (reference time over ours, same run, medians when repeated;"
                " >1 is faster):\n");
    for (const auto &p : pairs) {
        double ours = reporter.time_of(p.ours), reference = reporter.time_of(p.reference);
        // Skips a pair that lacks a usable time on either side, which also keeps the division
        // below from dividing by zero.
        if (ours <= 0 || reference <= 0) continue;
        // Reference over ours, so higher is better. With 90 microseconds for the reference and 100
        // for ours the speed is 0.90, which meets a target of 0.8 and misses one of 1.0.
        double speed = reference / ours;
        if (p.target > 0)
            std::printf("  %-30s vs %-32s %5.2fx  (target %.1fx: %s)\n", p.ours, p.reference, speed, p.target,
                        speed >= p.target ? "met" : "missed");
        else
            std::printf("  %-30s vs %-32s %5.2fx\n", p.ours, p.reference, speed);
    }
    benchmark::Shutdown();
    return 0;
}
