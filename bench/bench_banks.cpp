// Bank allocation, string appends and the array sorts, each beside the
// standard library doing the same work in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "quorb_vm.h"
#include "bench_support.h"

namespace {

// ---- Allocation ---------------------------------------------------------

void BM_Alloc_VM(benchmark::State &state) {
    // Each bank is freed in the iteration that made it, so this loop holds at most one live bank
    // and the time covers one allocate and free pair.
    for (auto _ : state) {
        const int32_t h = VM_Alloc(64);
        benchmark::DoNotOptimize(h);
        VM_Free(h);
    }
}

void BM_Alloc_malloc(benchmark::State &state) {
    for (auto _ : state) {
        void *p = std::malloc(64);
        // The pointer has to escape here, because a compiler may drop a malloc and free pair whose
        // block nobody looks at.
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}

// Banks are zero-filled, as calloc blocks are.
void BM_Alloc_calloc(benchmark::State &state) {
    for (auto _ : state) {
        void *p = std::calloc(64, 1);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}

// A mixed pattern: 4096 slots, each step frees a live slot or fills an empty
// one with 16 to 271 bytes, in an order fixed once for both sides.
struct Pattern {
    // Parallel arrays: step i works on slot[i], and size[i] counts only if that step finds the
    // slot empty. A step that frees ignores its size.
    std::vector<uint16_t> slot;
    std::vector<uint16_t> size;
    Pattern() {
        std::mt19937 rng(11);
        // 65536 steps over 4096 slots visit a slot 16 times on average. The fixed seed and the
        // draw order, slot before size, make the sequence the same in every run.
        for (int i = 0; i < 1 << 16; ++i) {
            slot.push_back(static_cast<uint16_t>(rng() % 4096));
            size.push_back(static_cast<uint16_t>(16 + rng() % 256));
        }
    }
};
// Built on the first call and shared afterwards. The callers fetch it before their timed loops, so
// building it is not measured.
const Pattern &pattern() {
    static const Pattern p;
    return p;
}

void BM_Mixed_VM(benchmark::State &state) {
    const Pattern &p = pattern();
    // A handle of 0 marks an empty slot. The table lives across iterations, so a slot visited an
    // odd number of times ends a pass in the opposite state. With 3 visits, one pass allocates,
    // frees and allocates, and the next frees, allocates and frees.
    std::vector<int32_t> live(4096, 0);
    for (auto _ : state) {
        for (size_t i = 0; i < p.slot.size(); ++i) {
            int32_t &h = live[p.slot[i]];
            if (h) {
                VM_Free(h);
                h = 0;
            } else {
                h = VM_Alloc(p.size[i]);
            }
        }
    }
    // Releases what the last pass left live, outside the timing. Slots that ended empty are passed
    // as 0.
    for (int32_t h : live) VM_Free(h);
    // An item is one step, either an allocation or a free, not a pair of them.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(p.slot.size()));
}

// The flag is a template parameter, so the choice between calloc and malloc is constant in each
// instantiation and adds no test that depends on data.
template <bool zeroed>
void mixed_heap(benchmark::State &state) {
    const Pattern &p = pattern();
    std::vector<void *> live(4096, nullptr);
    for (auto _ : state) {
        for (size_t i = 0; i < p.slot.size(); ++i) {
            void *&m = live[p.slot[i]];
            if (m) {
                std::free(m);
                m = nullptr;
            } else {
                m = zeroed ? std::calloc(p.size[i], 1) : std::malloc(p.size[i]);
                benchmark::DoNotOptimize(m);
            }
        }
    }
    // free accepts a null pointer, so empty slots need no check.
    for (void *m : live) std::free(m);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(p.slot.size()));
}

void BM_Mixed_malloc(benchmark::State &state) { mixed_heap<false>(state); }
void BM_Mixed_calloc(benchmark::State &state) { mixed_heap<true>(state); }

// ---- String appends -----------------------------------------------------

// 10 characters an append: 10^5 appends build a string of 1 MB.
void BM_Append_VM(benchmark::State &state) {
    const auto n = static_cast<int32_t>(state.range(0));
    // Made once outside the timing and only read by the appends, so the loop measures growth of
    // the target string alone.
    const int32_t piece = VM_NewStrFromPtr("0123456789");
    for (auto _ : state) {
        const int32_t s = VM_NewQuorbStr(0);
        // The target is also the first operand, so each call extends s by the piece. With n = 1000
        // the string ends at 10000 characters.
        for (int32_t i = 0; i < n; ++i) VM_AddStrings(s, s, piece);
        benchmark::DoNotOptimize(VM_StrLen(s));
        VM_Free(s);
    }
    VM_Free(piece);
    // The rate flag gives n times iterations over elapsed time, and kInvert turns that into
    // seconds per append. An iteration of 20 microseconds with n = 1000 shows as 20 ns.
    state.counters["per_append"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void BM_Append_std(benchmark::State &state) {
    const auto n = static_cast<int32_t>(state.range(0));
    const std::string piece = "0123456789";
    for (auto _ : state) {
        // Starts without reserved space in each iteration, so the cost of regrowing the buffer is
        // part of the measurement, as is its release.
        std::string s;
        for (int32_t i = 0; i < n; ++i) s += piece;
        benchmark::DoNotOptimize(s.data());
    }
    state.counters["per_append"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

// ---- Sorts --------------------------------------------------------------

constexpr int kSortCount = 1000000;

template <typename T>
const std::vector<T> &random_values() {
    // One vector per element type, filled on first use from a fixed seed, so both sorts of a type
    // get identical input. Floats lie between -1e6 and 1e6; integers use all 32 bits, so about
    // half are negative.
    static const std::vector<T> v = [] {
        std::mt19937 rng(5);
        std::vector<T> out(kSortCount);
        for (T &x : out) {
            if constexpr (std::is_same_v<T, float>)
                x = std::uniform_real_distribution<float>(-1e6f, 1e6f)(rng);
            else
                x = static_cast<int32_t>(rng());
        }
        return out;
    }();
    return v;
}

// Each iteration sorts a fresh copy; both sides pay the same copy.
template <typename T>
void BM_Sort_VM(benchmark::State &state) {
    const std::vector<T> &in = random_values<T>();
    std::vector<T> v(in.size());
    for (auto _ : state) {
        // Without this copy, iterations after the first would sort data that is already in order.
        std::copy(in.begin(), in.end(), v.begin());
        // The bounds are first and last index, both inclusive, hence kSortCount - 1 and not the
        // count.
        if constexpr (std::is_same_v<T, float>)
            VM_SortArrayF(v.data(), 0, kSortCount - 1);
        else
            VM_SortArrayI(v.data(), 0, kSortCount - 1);
        benchmark::DoNotOptimize(v.data());
    }
    // Checks the result of the last iteration only, after timing has ended, so the check costs the
    // measurement nothing.
    if (!std::is_sorted(v.begin(), v.end())) state.SkipWithError("not sorted");
}

template <typename T>
void BM_Sort_std(benchmark::State &state) {
    const std::vector<T> &in = random_values<T>();
    std::vector<T> v(in.size());
    for (auto _ : state) {
        std::copy(in.begin(), in.end(), v.begin());
        std::sort(v.begin(), v.end());
        benchmark::DoNotOptimize(v.data());
    }
}

BENCHMARK(BM_Alloc_VM);
BENCHMARK(BM_Alloc_malloc);
BENCHMARK(BM_Alloc_calloc);
BENCHMARK(BM_Mixed_VM)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mixed_malloc)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mixed_calloc)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Append_VM)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Append_std)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
// The given name replaces the template spelling and is the key that main uses for its ratios, so
// change both together.
BENCHMARK(BM_Sort_VM<int32_t>)->Name("BM_SortI_VM")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort_std<int32_t>)->Name("BM_SortI_std")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort_VM<float>)->Name("BM_SortF_VM")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort_std<float>)->Name("BM_SortF_std")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    // The manager must be open before a benchmark asks for a bank, and it stays open until all
    // runs are done.
    VM_OpenMemoryManager(100000);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Names must match the registered ones exactly, including the suffix that Arg adds, such as
    // /1000.
    bench::print_ratios(reporter, "Ratios (time of the first over the second, same run):",
                        {
                            {"BM_Alloc_VM", "BM_Alloc_malloc"},
                            {"BM_Alloc_VM", "BM_Alloc_calloc"},
                            {"BM_Mixed_VM", "BM_Mixed_malloc"},
                            {"BM_Mixed_VM", "BM_Mixed_calloc"},
                            {"BM_Append_VM/1000", "BM_Append_std/1000"},
                            {"BM_Append_VM/10000", "BM_Append_std/10000"},
                            {"BM_Append_VM/100000", "BM_Append_std/100000"},
                            {"BM_SortI_VM", "BM_SortI_std"},
                            {"BM_SortF_VM", "BM_SortF_std"},
                        },
                        22);
    // Linear growth: time per append at 10^4 and 10^5 over that at 10^3.
    const auto base = reporter.seconds.find("BM_Append_VM/1000");
    // A command line filter can leave out the 1000 run or a longer one; the lines that need it are
    // then not printed.
    if (base != reporter.seconds.end())
        for (const char *n : {"10000", "100000"}) {
            const auto r = reporter.seconds.find(std::string("BM_Append_VM/") + n);
            // Dividing by the append count makes runs of different length comparable. If 1000
            // appends take 20 microseconds and 10000 take 200, the result is 1.00; quadratic
            // growth would show about 10.
            if (r != reporter.seconds.end())
                std::printf("  per-append time at %-6s appends / at 1000: %6.2f\n", n,
                            (r->second / std::atof(n)) / (base->second / 1000.0));
        }
    // Banks go first and the manager after them, once no benchmark can run any more.
    VM_FreeALLBanks();
    VM_CloseMemoryManager();
    benchmark::Shutdown();
    return 0;
}
