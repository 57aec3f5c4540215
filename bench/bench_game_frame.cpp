// A whole frame of the sample game, drawn headless through the runner as the
// host runs it: the game is run for a few frames and for many more, and the
// difference over the extra frames is the time per frame (start-up, picture
// loading and the final picture of the screen cancel out). No reference: it
// is the figure a player feels, tracked from one change to the next.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "assembler.h"
#include "bench_support.h"
#include "runner.h"

namespace {

constexpr int kFew = 5, kMany = 65;

quorb::host::Assembly &game() {
    static quorb::host::Assembly program = [] {
        quorb::host::Assembly a;
        std::ifstream file(std::string(QUORB_GAME_DIR) + "/game.qasm", std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        std::string error;
        if (!quorb::host::assemble(text.str(), a, error)) std::fprintf(stderr, "game.qasm: %s\n", error.c_str());
        return a;
    }();
    return program;
}

void bm_game(benchmark::State &state) {
    const int frames = int(state.range(0));
    quorb::host::RunOptions options;
    options.frames = frames;
    options.windowed = false;
    std::ostringstream out;
    int64_t drawn = 0;
    for (auto _ : state) {
        out.str({});
        quorb::host::RunReport rep = quorb::host::run(game(), out, options);
        if (!rep.error.empty() || rep.frames != frames) {
            state.SkipWithError(("the game stopped: " + rep.error).c_str());
            return;
        }
        drawn += rep.frames;
    }
    state.counters["frames"] = benchmark::Counter(double(drawn), benchmark::Counter::kIsRate);
}

}  // namespace

int main(int argc, char **argv) {
    // The pictures and the level are read beside the program.
    std::filesystem::current_path(QUORB_GAME_DIR);
    benchmark::RegisterBenchmark("game/frames", bm_game)->Arg(kFew)->Arg(kMany)->Unit(benchmark::kMillisecond);
    bench::initialize_interleaved(argc, argv, 7);
    bench::RatioReporter reporter(true);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double few = reporter.time_of("game/frames/" + std::to_string(kFew)),
                 many = reporter.time_of("game/frames/" + std::to_string(kMany));
    if (few > 0 && many > 0)
        std::printf("\nA frame of the sample game, headless: %.1f us (processor time, medians; %d frames less %d, over the difference)\n",
                    (many - few) / (kMany - kFew) * 1e6, kMany, kFew);
    benchmark::Shutdown();
    return 0;
}
