// Cost per loop iteration of the interpreter against the Lua 5.4 interpreter
// running the same loops (as a separate process: a large-N run minus a
// small-N run removes its start-up), the two measured in alternating rounds.
//
// counted: INC + NEXT                 for i = 1, N do x = x + 1 end
// mixed:   float ADD, integer MUL and ADD, LT, JUMP_IF_FALSE, GOSUB/RETURN,
//          NEXT                       the same body with a local function call
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "quorb_bytecode.h"
#include "quorb_vm.h"

namespace {

namespace op = quorb::op;
constexpr int32_t I = op::KIND_INT, F = op::KIND_FLOAT;
constexpr int32_t HOST_STOP = 2000;

// Integer variables: 0 counter, 1 x, 2 one, 3 limit, 4 t, 5 three, 6 c, 7 lim, 8 hits.
// Float variables: 0 acc, 1 y.
std::vector<int32_t> counted_loop() {
    return {op::MOVE, I, 0, I, 2,              // 0: counter <- 1
            op::INC, I, 1,                     // 5: x += 1
            op::NEXT, I, 0, I, 3, 5,           // 8: next counter to limit, back to 5
            HOST_STOP};                        // 14
}

std::vector<int32_t> mixed_loop() {
    return {op::MOVE, I, 0, I, 2,              // 0: counter <- 1
            op::ADD, F, 0, F, 0, F, 1,         // 5: acc = acc + y
            op::MUL, I, 4, I, 1, I, 5,         // 12: t = x * 3
            op::ADD, I, 1, I, 1, I, 2,         // 19: x = x + 1
            op::LT, I, 6, I, 4, I, 7,          // 26: c = t < lim
            op::JUMP_IF_FALSE, I, 6, 39,       // 33: if not c skip the call
            op::GOSUB, 46,                     // 37: call sub
            op::NEXT, I, 0, I, 3, 5,           // 39: next counter, back to 5
            HOST_STOP,                         // 45
            op::INC, I, 8,                     // 46 sub: hits += 1
            op::RETURN};
}

const char *kLuaCounted = "local x = 0 for i = 1, N do x = x + 1 end";
const char *kLuaMixed =
    "local acc, y, x, t, lim, hits = 0.0, 1.5, 0, 0, 0x7fffffff, 0 "
    "local function sub() hits = hits + 1 end "
    "for i = 1, N do acc = acc + y t = x * 3 x = x + 1 if t < lim then sub() end end";

double seconds_of(const std::string &command) {
    auto t0 = std::chrono::steady_clock::now();
    int rc = std::system(command.c_str());
    auto t1 = std::chrono::steady_clock::now();
    if (rc != 0) return -1.0;
    return std::chrono::duration<double>(t1 - t0).count();
}

// Seconds of one Lua run of the loop with N iterations; < 0 when lua5.4
// cannot be run.
double lua_seconds(const char *body, long n) {
    return seconds_of("lua5.4 -e 'local N = " + std::to_string(n) + " " + body + "' >/dev/null 2>&1");
}

struct Result {
    double vm_ns = 0, lua_ns = 0;
};
Result g_counted, g_mixed;

// Rounds of a Lua run of N iterations, one of N / 100 (their difference
// removes the start-up) and a few VM slices, one after another, so that
// both sides see the same neighbours on a shared machine; each side keeps
// its fastest: the mean mostly measures the neighbours.
void run_vm_loop(benchmark::State &state, const std::vector<int32_t> &code, Result &result,
                 const char *lua_body, long lua_big) {
    const int32_t n = 1000000;
    QuorbProgram *p = VM_AllocProgram(static_cast<int32_t>(code.size()), 16, 16, 16);
    for (size_t i = 0; i < code.size(); ++i) VM_PokeProgramMemory(p, static_cast<int32_t>(i), code[i]);
    VM_PokeIntVariable(p, 2, 1);
    VM_PokeIntVariable(p, 3, n);
    VM_PokeIntVariable(p, 5, 3);
    VM_PokeIntVariable(p, 7, 0x7fffffff);
    VM_PokeFloatVariable(p, 1, 1.5f);
    const long lua_small = lua_big / 100;
    double best_ns = 1e30, lua_big_s = 1e30, lua_small_s = 1e30;
    bool lua = true;
    for (auto _ : state) {
        if (lua) {
            double tb = lua_seconds(lua_body, lua_big), ts = lua_seconds(lua_body, lua_small);
            lua = tb >= 0 && ts >= 0;
            lua_big_s = std::min(lua_big_s, tb);
            lua_small_s = std::min(lua_small_s, ts);
        }
        for (int k = 0; k < 5; ++k) {
            VM_PokeIntVariable(p, 1, 0);
            auto t0 = std::chrono::steady_clock::now();
            int32_t stop = VM_Execute(p, 0, 0x7fffffff);
            auto t1 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(stop);
            if (VM_GetLastExecutionState(p) != 0 || VM_PeekIntVariable(p, 1) != n) {
                state.SkipWithError("the loop did not run to its end");
                break;
            }
            best_ns = std::min(best_ns, std::chrono::duration<double, std::nano>(t1 - t0).count());
        }
    }
    VM_DeleteProgram(p);
    result.vm_ns = best_ns / n;
    result.lua_ns = lua ? (lua_big_s - lua_small_s) * 1e9 / static_cast<double>(lua_big - lua_small) : -1.0;
    state.counters["vm_ns_per_iter"] = result.vm_ns;
    state.counters["lua_ns_per_iter"] = result.lua_ns;
    state.counters["vm_over_lua"] = result.lua_ns > 0 ? result.vm_ns / result.lua_ns : 0.0;
}

void BM_CountedLoop(benchmark::State &state) {
    run_vm_loop(state, counted_loop(), g_counted, kLuaCounted, 20000000);
}
void BM_MixedLoop(benchmark::State &state) { run_vm_loop(state, mixed_loop(), g_mixed, kLuaMixed, 3000000); }

BENCHMARK(BM_CountedLoop)->Unit(benchmark::kMillisecond)->Iterations(25);
BENCHMARK(BM_MixedLoop)->Unit(benchmark::kMillisecond)->Iterations(25);

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%-8s %14s %14s %10s %8s\n", "loop", "VM ns/iter", "Lua ns/iter", "VM/Lua", "target");
    auto row = [](const char *name, const Result &r, double target) {
        double ratio = r.lua_ns > 0 ? r.vm_ns / r.lua_ns : 0.0;
        std::printf("%-8s %14.3f %14.3f %10.3f %8s\n", name, r.vm_ns, r.lua_ns, ratio,
                    r.lua_ns <= 0 ? "no lua" : ratio <= target ? "met" : "missed");
    };
    row("counted", g_counted, 0.5);
    row("mixed", g_mixed, 0.45);
    return 0;
}
