// Fill rate of boxes on a 640 × 480 buffer, in Mpixels/s, against memset
// and memcpy over the same bytes and pixman filling and compositing a buffer
// of the same size, all in one run; and the same rectangle drawn as strips,
// one span per row. The summary at the end gives the ratios.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "quorb_olvane.h"

namespace {

constexpr int W = 640, H = 480;
constexpr double PIXELS = double(W) * H;

struct Target {
    int32_t format;  // library code
    const char *name;
    int bytes;
    pixman_format_code_t pixman;
};
const Target targets[] = {
    {1, "565", 2, PIXMAN_r5g6b5},
    {4, "XRGB", 4, PIXMAN_x8r8g8b8},
    {5, "ARGB", 4, PIXMAN_a8r8g8b8},
};

struct Mode {
    int32_t code;
    const char *name;
};
const Mode modes[] = {{2, "SOLID"}, {16, "BLEND"}, {32, "HALF"}, {64, "ADD"}, {128, "SUB"}, {2048, "MULT"}};

// One buffer per format, kept for the whole run (pixel contents do not
// change the work any routine does).
uint8_t *buffer(const Target &t) {
    static std::map<int32_t, std::vector<uint8_t>> buffers;
    auto &b = buffers[t.format];
    if (b.empty()) {
        b.resize(size_t(W) * H * size_t(t.bytes) + 64);
        for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 37 + (i >> 9));
    }
    // 64-byte aligned start, as a locked surface would be.
    return b.data() + ((64 - reinterpret_cast<uintptr_t>(b.data()) % 64) % 64);
}

void rate(benchmark::State &state) {
    state.counters["Mpix/s"] = benchmark::Counter(PIXELS / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void bm_memset(benchmark::State &state, const Target &t) {
    uint8_t *p = buffer(t);
    int v = 0;
    for (auto _ : state) {
        std::memset(p, ++v & 0xFF, size_t(W) * H * size_t(t.bytes));
        benchmark::ClobberMemory();
    }
    rate(state);
}

// A copy of the buffer into a second one of the same size.
void bm_memcpy(benchmark::State &state, const Target &t) {
    const size_t bytes = size_t(W) * H * size_t(t.bytes);
    static std::vector<uint8_t> other;
    other.resize(bytes + 64);
    uint8_t *p = buffer(t), *q = other.data() + ((64 - reinterpret_cast<uintptr_t>(other.data()) % 64) % 64);
    for (auto _ : state) {
        std::memcpy(q, p, bytes);
        benchmark::ClobberMemory();
    }
    rate(state);
}

// The box in rows with a gap after each (the buffer's rows 64 bytes
// longer, the same pixels per row): the span filler, one span per row, as
// for any filled shape.
void bm_spans(benchmark::State &state, const Target &t, const Mode &m) {
    static std::vector<uint8_t> padded;
    padded.resize(size_t(W * t.bytes + 64) * H + 64, 0x5A);
    uint8_t *p = padded.data() + ((64 - reinterpret_cast<uintptr_t>(padded.data()) % 64) % 64);
    Olvane_SetMMXState(1);
    Olvane_SetBuffer(p, W * t.bytes + 64, t.format);
    Olvane_SetBufferViewPort(0, 0, W, H);
    Olvane_SetInkAlpha(128);
    for (auto _ : state) {
        Olvane_Box(0, 0, W, H, 0x00604020, m.code | 2);
        benchmark::ClobberMemory();
    }
    rate(state);
}

// The whole buffer as 480 strips of one row each, one call per row.
void bm_strips(benchmark::State &state, const Target &t, const Mode &m) {
    Olvane_SetMMXState(1);
    Olvane_SetBuffer(buffer(t), W * t.bytes, t.format);
    Olvane_SetBufferViewPort(0, 0, W, H);
    Olvane_SetInkAlpha(128);
    for (auto _ : state) {
        for (int32_t y = 0; y < H; ++y) Olvane_DrawStrip(y, 0, W, 0x00604020, m.code);
        benchmark::ClobberMemory();
    }
    rate(state);
}

void bm_box(benchmark::State &state, const Target &t, const Mode &m, int32_t mmx) {
    if (Olvane_SetMMXState(mmx) != mmx) {
        state.SkipWithError("MMX state not available");
        return;
    }
    uint8_t *p = buffer(t);
    Olvane_SetBuffer(p, W * t.bytes, t.format);
    Olvane_SetBufferViewPort(0, 0, W, H);
    Olvane_SetInkAlpha(128);
    // Mode 2 alone is the plain fill; any draw mode goes through the span filler.
    int32_t mode = m.code == 2 ? 2 : m.code | 2;
    uint32_t colour = 0x00604020;
    for (auto _ : state) {
        Olvane_Box(0, 0, W, H, colour, mode);
        benchmark::ClobberMemory();
    }
    rate(state);
}

pixman_image_t *pixman_dest(const Target &t) {
    return pixman_image_create_bits(t.pixman, W, H, reinterpret_cast<uint32_t *>(buffer(t)), W * t.bytes);
}

void bm_pixman_fill(benchmark::State &state, const Target &t) {
    uint8_t *p = buffer(t);
    for (auto _ : state) {
        pixman_fill(reinterpret_cast<uint32_t *>(p), W * t.bytes / 4, t.bytes * 8, 0, 0, W, H, 0x12345678);
        benchmark::ClobberMemory();
    }
    rate(state);
}

void bm_pixman_fill_rectangles(benchmark::State &state, const Target &t) {
    pixman_image_t *dest = pixman_dest(t);
    pixman_color_t colour = {0x6000, 0x4000, 0x2000, 0xFFFF};
    pixman_rectangle16_t r = {0, 0, W, H};
    for (auto _ : state) {
        pixman_image_fill_rectangles(PIXMAN_OP_SRC, dest, &colour, 1, &r);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(dest);
    rate(state);
}

// Compositing onto the whole buffer: from a translucent solid colour (the
// counterpart of a box fill), or from a second buffer of the same size.
void bm_pixman_composite(benchmark::State &state, const Target &t, pixman_op_t op, bool from_buffer) {
    pixman_image_t *dest = pixman_dest(t);
    pixman_color_t colour = {0x6000, 0x4000, 0x2000, 0x8000};
    std::vector<uint32_t> src_bits;
    pixman_image_t *src;
    if (from_buffer) {
        src_bits.assign(size_t(W) * H, 0x80604020);
        src = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, src_bits.data(), W * 4);
    } else {
        src = pixman_image_create_solid_fill(&colour);
    }
    for (auto _ : state) {
        pixman_image_composite32(op, src, nullptr, dest, 0, 0, 0, 0, 0, 0, W, H);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dest);
    rate(state);
}

// Keeps every run's rate for the summary.
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> mpix;  // median of the repetitions
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &r : runs) {
            auto it = r.counters.find("Mpix/s");
            if (it != r.counters.end() && !r.error_occurred && r.run_type == Run::RT_Aggregate &&
                r.aggregate_name == "median")
                mpix[r.run_name.function_name] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void summary(const Collector &c) {
    auto get = [&](const std::string &name) {
        auto it = c.mpix.find(name);
        return it == c.mpix.end() ? 0.0 : it->second;
    };
    std::printf("\nRatios (Mpixels/s of the box over the reference, MMX on / off)\n");
    for (const Target &t : targets) {
        std::string f = t.name;
        double ms = get("memset/" + f), pf = get("pixman_fill/" + f), pr = get("pixman_fill_rectangles/" + f);
        double add = get("pixman_composite_solid/ADD/" + f), over = get("pixman_composite_solid/OVER/" + f);
        double addb = get("pixman_composite_buffer/ADD/" + f), overb = get("pixman_composite_buffer/OVER/" + f);
        if (ms == 0) continue;  // filtered out
        std::printf(
            "%s: memset %.0f, pixman fill %.0f, fill_rectangles %.0f, ADD solid %.0f / buffer %.0f, "
            "OVER solid %.0f / buffer %.0f Mpix/s\n",
            t.name, ms, pf, pr, add, addb, over, overb);
        for (const Mode &m : modes) {
            std::string mode = m.name;
            double on = get("box/" + f + "/" + mode + "/mmx1"), off = get("box/" + f + "/" + mode + "/mmx0");
            if (on == 0 && off == 0) continue;
            const char *ref_name;
            double ref, target;
            if (mode == "SOLID")
                ref_name = "memset", ref = ms, target = 0.9;
            else if (mode == "BLEND")
                ref_name = "pixman OVER (solid)", ref = over, target = 1.0;
            else if (mode == "MULT")
                ref_name = "pixman ADD (solid)", ref = add, target = 0.0;
            else
                ref_name = "pixman ADD (solid)", ref = add, target = 1.0;
            std::printf("  %-5s %7.0f / %7.0f Mpix/s  = %5.2f / %5.2f x %s%s\n", m.name, on, off, ref ? on / ref : 0,
                        ref ? off / ref : 0, ref_name,
                        target == 0.0        ? ""
                        : on / ref >= target ? "  (target met)"
                                             : "  (TARGET MISSED)");
        }
    }
    // The targets as time ratios (time of ours over the reference's).
    std::printf("\nTargets (time of ours over the reference's, medians of the same run):\n");
    auto target = [&](const std::string &ours, const std::string &ref, double most) {
        double o = get(ours), r = get(ref);
        if (o == 0 || r == 0) return;
        std::printf("  %-24s / %-30s %5.2f  (at most %.2f: %s)\n", ours.c_str(), ref.c_str(), r / o, most,
                    r / o <= most ? "met" : "MISSED");
    };
    for (const Target &t : targets) {
        std::string f = t.name;
        target("box/" + f + "/MULT/mmx1", "pixman_composite_solid/ADD/" + f, 0.6);
        target("spans/" + f + "/MULT", "pixman_composite_solid/ADD/" + f, 0.6);
    }
    target("box/XRGB/BLEND/mmx1", "memcpy/XRGB", 1.5);
    std::printf("Strips, one call per row (no target):\n");
    for (const Target &t : targets) {
        const std::string f = t.name;
        const double o = get("strips/" + f + "/MULT"), r = get("pixman_composite_solid/ADD/" + f);
        if (o > 0 && r > 0) std::printf("  strips/%s/MULT / pixman ADD %5.2f\n", t.name, r / o);
    }
}

// SOLID boxes against memset of the same bytes, the two timed alternately
// in one loop: both see the same neighbours on a shared machine, and the
// fastest of many rounds of each is compared.
void back_to_back() {
    using clock = std::chrono::steady_clock;
    std::printf("\nSOLID box against memset, alternating, fastest of 400 rounds each:\n");
    for (const Target &t : targets) {
        uint8_t *p = buffer(t);
        const size_t bytes = size_t(W) * H * size_t(t.bytes);
        Olvane_SetMMXState(1);
        Olvane_SetBuffer(p, W * t.bytes, t.format);
        Olvane_SetBufferViewPort(0, 0, W, H);
        double best_memset = 1e30, best_box = 1e30;
        for (int round = 0; round < 400; ++round) {
            auto t0 = clock::now();
            std::memset(p, round & 0xFF, bytes);
            benchmark::ClobberMemory();
            auto t1 = clock::now();
            Olvane_Box(0, 0, W, H, 0x00604020u + uint32_t(round), 2);
            benchmark::ClobberMemory();
            auto t2 = clock::now();
            best_memset = std::min(best_memset, std::chrono::duration<double>(t1 - t0).count());
            best_box = std::min(best_box, std::chrono::duration<double>(t2 - t1).count());
        }
        const double ratio = best_memset / best_box;
        std::printf("  %-5s box speed / memset speed %5.2f%s\n", t.name, ratio,
                    ratio >= 0.9 ? "  (target met)" : "  (TARGET MISSED)");
    }
}

}  // namespace

// Every benchmark runs five times; the summary uses the medians.
template <class... Args>
void add(const std::string &name, Args &&...args) {
    benchmark::RegisterBenchmark(name.c_str(), std::forward<Args>(args)...)
        ->Repetitions(5)
        ->DisplayAggregatesOnly(true);
}

int main(int argc, char **argv) {
    Olvane_Init_Lib();
    for (const Target &t : targets) {
        std::string f = t.name;
        add("memset/" + f, bm_memset, t);
        add("memcpy/" + f, bm_memcpy, t);
        for (const Mode &m : modes)
            if (m.code == 2048 || m.code == 16) {
                add("strips/" + f + "/" + m.name, bm_strips, t, m);
                add("spans/" + f + "/" + m.name, bm_spans, t, m);
            }
        add("pixman_fill/" + f, bm_pixman_fill, t);
        add("pixman_fill_rectangles/" + f, bm_pixman_fill_rectangles, t);
        for (auto [op, name] : {std::pair{PIXMAN_OP_ADD, "ADD"}, std::pair{PIXMAN_OP_OVER, "OVER"}}) {
            add("pixman_composite_solid/" + std::string(name) + "/" + f, bm_pixman_composite, t, op, false);
            add("pixman_composite_buffer/" + std::string(name) + "/" + f, bm_pixman_composite, t, op, true);
        }
        for (const Mode &m : modes)
            for (int32_t mmx : {1, 0}) add("box/" + f + "/" + m.name + "/mmx" + std::to_string(mmx), bm_box, t, m, mmx);
    }
    // Interleaved by default, so that neighbours on a shared machine weigh
    // on every benchmark alike; flags on the command line come later and win.
    bench::initialize_interleaved(argc, argv, 0);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    summary(collector);
    back_to_back();
    benchmark::Shutdown();
    return 0;
}
