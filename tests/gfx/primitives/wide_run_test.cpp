// The run writers' wide steps (32 and 64 bytes) and 16-byte steps against
// the per-pixel rule, called directly: every start address within a 64-byte
// step and every length around the step sizes, each path the processor has,
// for the modes that have a wide rule. Through the exports only the widest
// path would be reached.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "primitives/span_run.h"
#include "support/guarded_buffer.h"

namespace {

using namespace olvane;
using quorb::test::GuardedBuffer;

enum class Path { Narrow, Wide32, Wide64 };

const char *path_name(Path p) { return p == Path::Narrow ? "16-byte" : p == Path::Wide32 ? "32-byte" : "64-byte"; }

bool available(Path p) {
    return p == Path::Narrow || (p == Path::Wide32 ? span::wide_bytes() >= 32 : span::wide_bytes() >= 64);
}

template <class F, class Op, Top T>
void run_on(Path path, uint8_t *p, int32_t n, uint32_t colour, ModeArgs args) {
    switch (path) {
        case Path::Narrow: span::narrow_run<F, Op, T, true>(p, n, colour, args); break;
#if !defined(__EMSCRIPTEN__)  // (wasm has no wide steps: available() says so)
        case Path::Wide32: span::wide_runs_32<F, Op, T>(span::OneRun{p, n}, colour, args); break;
        case Path::Wide64: span::wide_runs_64<F, Op, T>(span::OneRun{p, n}, colour, args); break;
#else
        default: break;
#endif
    }
}

// Lengths up to past the widest step's unrolled loop, and around the point
// where runs start to take the wide steps.
std::vector<int32_t> lengths(int32_t bytes) {
    std::vector<int32_t> n;
    for (int32_t i = 0; i <= 4 * 64 / bytes + 9; ++i) n.push_back(i);
    for (int32_t b : {span::kWideRunBytes, 512, 1024})
        for (int32_t d = -2; d <= 2; ++d) n.push_back(b / bytes + d);
    return n;
}

template <class F, class Op, Top T>
void check_mode(const char *name) {
    std::mt19937 rng(17);
    constexpr int32_t W = 300;
    for (Path path : {Path::Narrow, Path::Wide32, Path::Wide64}) {
        // (16-bit blends have no wide rule: the run writers never take them there.)
        if (!available(path) || (path != Path::Narrow && !span::has_wide_rule<F, Op>())) continue;
        for (int32_t start = 0; start < 64 / F::bytes + 1; ++start)
            for (int32_t n : lengths(F::bytes)) {
                if (start + n > W) continue;
                // An odd pitch puts row 1 at every byte offset as well.
                GuardedBuffer got(W, 2, F::format, W * F::bytes + 1), want(W, 2, F::format, W * F::bytes + 1);
                got.fill_random(rng());
                std::memcpy(want.pixels(), got.pixels(), size_t(got.pitch()) * 2);
                const uint32_t colour = rng();
                const ModeArgs args{int32_t(1 + rng() % 254)};
                for (int32_t y = 0; y < 2; ++y) {
                    const auto before = got.snapshot();
                    run_on<F, Op, T>(path, got.at(start, y), n, colour, args);
                    span::scalar_run<F, Op, T>(want.at(start, y), n, colour, args);
                    ASSERT_TRUE(got.unchanged_outside(before, {start, y, start + n, y + 1}))
                        << name << " " << path_name(path) << " start " << start << " length " << n;
                    for (int32_t x = start; x < start + n; ++x)
                        ASSERT_EQ(got.get(x, y), want.get(x, y))
                            << name << " " << path_name(path) << " format " << F::format << " start " << start
                            << " length " << n << " row " << y << " at " << x << " colour " << std::hex << colour
                            << " alpha " << std::dec << args.alpha;
                }
            }
    }
}

template <int32_t Format>
using Fm = FormatTraits<Format>;

TEST(WideRuns, MultiplyGivesThePerPixelRule) {
    check_mode<Fm<PIXFMT_565>, OpMult, Top::Zero>("mult");
    check_mode<Fm<PIXFMT_555>, OpMult, Top::Zero>("mult");
    check_mode<Fm<PIXFMT_XRGB>, OpMult, Top::Zero>("mult");
    check_mode<Fm<PIXFMT_XRGB>, OpMult, Top::Channel>("mult, top byte as a channel");
    check_mode<Fm<PIXFMT_ARGB>, OpMult, Top::Channel>("mult, top byte as a channel");
}

TEST(WideRuns, BlendGivesThePerPixelRule) {
    check_mode<Fm<PIXFMT_XRGB>, OpBlend, Top::Zero>("blend");
    check_mode<Fm<PIXFMT_ARGB>, OpBlend, Top::Zero>("blend");
    check_mode<Fm<PIXFMT_565>, OpBlend, Top::Zero>("blend");
}

// Extremes the random colours seldom hit: full channels on both sides and
// the ends of the alpha range.
TEST(WideRuns, ExtremeValues) {
    for (Path path : {Path::Narrow, Path::Wide32, Path::Wide64}) {
        if (!available(path)) continue;
        for (uint32_t d : {0u, 0xFFFFFFFFu, 0x80808080u})
            for (uint32_t c : {0u, 0xFFFFFFFFu, 0x7F01FE80u})
                for (int32_t alpha : {1, 128, 254}) {
                    using F = Fm<PIXFMT_ARGB>;
                    std::vector<uint32_t> got(200, d), want(200, d);
                    run_on<F, OpMult, Top::Channel>(path, reinterpret_cast<uint8_t *>(got.data()), 200, c, {});
                    span::scalar_run<F, OpMult, Top::Channel>(reinterpret_cast<uint8_t *>(want.data()), 200, c, {});
                    ASSERT_EQ(got, want) << path_name(path) << " mult " << std::hex << c << " on " << d;
                    std::fill(got.begin(), got.end(), d);
                    std::fill(want.begin(), want.end(), d);
                    run_on<F, OpBlend, Top::Zero>(path, reinterpret_cast<uint8_t *>(got.data()), 200, c, {alpha});
                    span::scalar_run<F, OpBlend, Top::Zero>(reinterpret_cast<uint8_t *>(want.data()), 200, c,
                                                            {alpha});
                    ASSERT_EQ(got, want) << path_name(path) << " blend " << std::hex << c << " on " << d << " alpha "
                                         << std::dec << alpha;
                }
    }
}

}  // namespace
