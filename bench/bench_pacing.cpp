// The runner's frame pacing: the rate FRAME holds at 30, 60 and 120 frames a
// second, with no work in a frame and with 4 ms of it, against the plain
// way (sleeping one frame's time after each frame's work), measured in the
// same run. "held" is the rate got over the rate asked.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "pacing.h"

namespace {

using Clock = std::chrono::steady_clock;

// A frame's work: busy for ms milliseconds.
void work(int64_t ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
    }
}

void report(benchmark::State &state, int64_t rate, Clock::time_point start) {
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double got = static_cast<double>(state.iterations()) / seconds;
    state.counters["asked"] = static_cast<double>(rate);
    state.counters["got"] = got;
    state.counters["held"] = got / static_cast<double>(rate);
}

void BM_Pacer(benchmark::State &state) {
    const int64_t rate = state.range(0), ms = state.range(1);
    quorb::host::Pacer pacer;
    pacer.set_rate(static_cast<int32_t>(rate));
    const auto start = Clock::now();
    for (auto _ : state) {
        work(ms);
        pacer.wait();
    }
    report(state, rate, start);
    state.counters["measured"] = pacer.measured();  // what FPS() gives
}

void BM_SleepEachFrame(benchmark::State &state) {
    const int64_t rate = state.range(0), ms = state.range(1);
    const auto period = std::chrono::duration<double>(1.0 / static_cast<double>(rate));
    const auto start = Clock::now();
    for (auto _ : state) {
        work(ms);
        std::this_thread::sleep_for(period);
    }
    report(state, rate, start);
}

// Two seconds of frames at each rate.
#define QUORB_PACING(fn)                                           \
    BENCHMARK(fn)->Args({30, 0})->Args({30, 4})->Iterations(60)->UseRealTime();   \
    BENCHMARK(fn)->Args({60, 0})->Args({60, 4})->Iterations(120)->UseRealTime();  \
    BENCHMARK(fn)->Args({120, 0})->Args({120, 4})->Iterations(240)->UseRealTime();
QUORB_PACING(BM_Pacer)
QUORB_PACING(BM_SleepEachFrame)

}  // namespace

BENCHMARK_MAIN();
