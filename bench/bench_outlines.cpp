// Circle and ellipse outlines that cross a 640 x 480 viewport: the time of a
// huge radius against that of a radius of 1000 crossing it the same way, in
// the same run. A crossing outline should cost what the viewport can show.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench_support.h"
#include "quorb_olvane.h"

namespace {

constexpr int32_t W = 640, H = 480;

std::vector<uint32_t> &screen() {
    static std::vector<uint32_t> s(size_t(W) * H);
    return s;
}

// The outline's top passes through the middle of the viewport; mode 1 is a
// solid outline, 64 | 1 the same under ADD.
void outline(benchmark::State &state, int32_t r, bool ellipse, int32_t mode) {
    Olvane_SetBuffer(screen().data(), W * 4, 4);
    Olvane_SetBufferViewPort(0, 0, W, H);
    const int32_t cx = W / 2, cy = H / 2 + r;
    for (auto _ : state) {
        if (ellipse) Olvane_Ellipse(cx, cy, 2 * r, r, 0x102030, mode);
        else Olvane_Circle(cx, cy, r, 0x102030, mode);
        benchmark::ClobberMemory();
    }
}

}  // namespace

int main(int argc, char **argv) {
    Olvane_Init_Lib();
    bench::initialize_interleaved(argc, argv, 5);
    for (auto [shape, ellipse] : {std::pair{"circle", false}, std::pair{"ellipse", true}})
        for (auto [mode_name, mode] : {std::pair{"solid", 1}, std::pair{"add", 64 | 1}})
            for (int32_t r : {1000, 1000000})
                benchmark::RegisterBenchmark(
                    (std::string("BM_Outline_") + shape + "_" + mode_name + "/" + std::to_string(r)).c_str(),
                    [=](benchmark::State &s) { outline(s, r, ellipse, mode); });
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::vector<std::string> names;
    for (const char *shape : {"circle", "ellipse"})
        for (const char *mode : {"solid", "add"}) {
            std::string base = std::string("BM_Outline_") + shape + "_" + mode;
            names.push_back(base + "/1000000_median");
            names.push_back(base + "/1000_median");
        }
    bench::print_ratios(reporter, "Radius 10^6 over radius 1000, both crossing the viewport (about 1 is the aim):",
                        {{names[0].c_str(), names[1].c_str()},
                         {names[2].c_str(), names[3].c_str()},
                         {names[4].c_str(), names[5].c_str()},
                         {names[6].c_str(), names[7].c_str()}},
                        40);
    benchmark::Shutdown();
    return 0;
}
