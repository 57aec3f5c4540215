// The language against Lua 5.4, both as separate processes: compiling a
// generated 20,000-line program (quorb check against luac5.4 -p on the same
// program in Lua), and four algorithms run by quorb (compiled once with
// quorb build, then run from the compiled file) and by lua5.4: a counted
// loop, recursive fib(27), a sieve of 10^6 on an integer array, building a
// long string.
//
// Every measure is a large run minus a small run of the same program (the
// difference removes each side's start-up: loading libraries, opening the
// runner's screen, Lua's own start), taken in rounds that run the four
// processes of a pair one after another, so that both sides see the same
// neighbours on a shared machine; each keeps its fastest. The ratio is
// quorb's net time over Lua's.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path g_dir;    // the generated programs
fs::path g_quorb;  // beside this program

double seconds_of(const std::string &command) {
    auto t0 = std::chrono::steady_clock::now();
    int rc = std::system((command + " >/dev/null 2>&1").c_str());
    auto t1 = std::chrono::steady_clock::now();
    if (rc != 0) return -1.0;
    return std::chrono::duration<double>(t1 - t0).count();
}

void write(const fs::path &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

std::string quoted(const fs::path &p) { return "'" + p.string() + "'"; }

// ---- the programs, in BASIC and in Lua, by size ---------------------------

struct Algorithm {
    const char *name;
    std::function<std::string(long)> basic, lua;
    long big, small;
    double target;  // at most this ratio
};

std::string basic_loop(long n) {
    return "Dim x As Integer\nx = 0\nFor i = 1 To " + std::to_string(n) + "\n  x = x + 1\nNext\nPrint x\n";
}
std::string lua_loop(long n) {
    return "local x = 0\nfor i = 1, " + std::to_string(n) + " do\n  x = x + 1\nend\nprint(x)\n";
}

std::string basic_fib(long n) {
    return "Function Fib(n As Integer) As Integer\n"
           "  If n < 2 Then Return n\n"
           "  Return Fib(n - 1) + Fib(n - 2)\n"
           "End Function\n"
           "Print Fib(" + std::to_string(n) + ")\n";
}
std::string lua_fib(long n) {
    return "local function fib(n)\n"
           "  if n < 2 then return n end\n"
           "  return fib(n - 1) + fib(n - 2)\n"
           "end\n"
           "print(fib(" + std::to_string(n) + "))\n";
}

// The count of primes up to n: a flag per number in an integer array.
std::string basic_sieve(long n) {
    const std::string N = std::to_string(n);
    return "Dim flags(" + N + ") As Integer\n"
           "Dim count As Integer\n"
           "count = 0\n"
           "For i = 2 To " + N + "\n"
           "  If flags(i) = 0 Then\n"
           "    count = count + 1\n"
           "    For j = i + i To " + N + " Step i\n"
           "      flags(j) = 1\n"
           "    Next\n"
           "  EndIf\n"
           "Next\n"
           "Print count\n";
}
std::string lua_sieve(long n) {
    const std::string N = std::to_string(n);
    return "local flags = {}\n"
           "for i = 0, " + N + " do flags[i] = 0 end\n"
           "local count = 0\n"
           "for i = 2, " + N + " do\n"
           "  if flags[i] == 0 then\n"
           "    count = count + 1\n"
           "    for j = i + i, " + N + ", i do\n"
           "      flags[j] = 1\n"
           "    end\n"
           "  end\n"
           "end\n"
           "print(count)\n";
}

// A string grown one piece at a time.
std::string basic_string(long n) {
    return "Dim s As String\ns = \"\"\nFor i = 1 To " + std::to_string(n) + "\n  s = s + \"ab\"\nNext\nPrint Len(s)\n";
}
std::string lua_string(long n) {
    return "local s = \"\"\nfor i = 1, " + std::to_string(n) + " do\n  s = s .. \"ab\"\nend\nprint(#s)\n";
}

// ---- the compile measure: a generated program of about `lines` lines -----

// Procedures of 13 lines each, then a main program of a line per procedure
// that calls it (every procedure is used: no warnings).
std::string basic_big(long lines) {
    std::string s;
    long n = lines / 14;
    for (long k = 0; k < n; ++k) {
        const std::string f = "F" + std::to_string(k);
        s += "Function " + f + "(a As Integer, b As Integer) As Integer\n"
             "  Dim t As Integer\n"
             "  t = a * 3 + b - " + std::to_string(k % 89) + "\n"
             "  If t > 100 Then\n"
             "    t = t Mod 97\n"
             "  Else\n"
             "    t = t + a * b\n"
             "  EndIf\n"
             "  For i = 1 To 10\n"
             "    t = t + i\n"
             "  Next\n"
             "  Return t\n"
             "End Function\n";
    }
    s += "Dim total As Integer\n";
    for (long k = 0; k < n; ++k) s += "total = total + F" + std::to_string(k) + "(" + std::to_string(k) + ", 2)\n";
    s += "Print total\n";
    return s;
}
std::string lua_big(long lines) {
    std::string s;
    long n = lines / 14;
    for (long k = 0; k < n; ++k) {
        const std::string f = "F" + std::to_string(k);
        s += "function " + f + "(a, b)\n"
             "  local t\n"
             "  t = a * 3 + b - " + std::to_string(k % 89) + "\n"
             "  if t > 100 then\n"
             "    t = t % 97\n"
             "  else\n"
             "    t = t + a * b\n"
             "  end\n"
             "  for i = 1, 10 do\n"
             "    t = t + i\n"
             "  end\n"
             "  return t\n"
             "end\n";
    }
    s += "local total = 0\n";
    for (long k = 0; k < n; ++k) s += "total = total + F" + std::to_string(k) + "(" + std::to_string(k) + ", 2)\n";
    s += "print(total)\n";
    return s;
}

// ---- measuring -------------------------------------------------------------

struct Pair {
    std::string quorb_big, quorb_small, lua_big, lua_small;  // the four commands
};

struct Result {
    bool ran = false;  // every command of the pair ran
    double quorb_s = -1, lua_s = -1;
    // A net time under the start-up noise (big minus small below 0) counts
    // as none.
    double ratio() const { return ran && lua_s > 0 ? std::max(quorb_s, 0.0) / lua_s : 0.0; }
};

void measure(benchmark::State &state, const Pair &p, Result &r) {
    double qb = 1e30, qs = 1e30, lb = 1e30, ls = 1e30;
    int round = 0;
    for (auto _ : state) {
        // The order turns each round: no side always runs after the other.
        double t[4];
        const std::string *commands[4] = {&p.quorb_big, &p.lua_big, &p.quorb_small, &p.lua_small};
        for (int k = 0; k < 4; ++k) {
            int i = (k + round) % 4;
            t[i] = seconds_of(*commands[i]);
        }
        ++round;
        if (t[0] < 0 || t[1] < 0 || t[2] < 0 || t[3] < 0) {
            state.SkipWithError("a program failed to run (is lua5.4 installed? did the program compile?)");
            return;
        }
        qb = std::min(qb, t[0]), lb = std::min(lb, t[1]), qs = std::min(qs, t[2]), ls = std::min(ls, t[3]);
    }
    r.ran = true;
    r.quorb_s = qb - qs;
    r.lua_s = lb - ls;
    state.counters["quorb_ms"] = r.quorb_s * 1e3;
    state.counters["lua_ms"] = r.lua_s * 1e3;
    state.counters["quorb_over_lua"] = r.ratio();
}

Result g_compile;
constexpr long kCompileLines = 20000;

void BM_Compile(benchmark::State &state) {
    Pair p{quoted(g_quorb) + " check " + quoted(g_dir / "big.bas"),
           quoted(g_quorb) + " check " + quoted(g_dir / "tiny.bas"),
           "luac5.4 -p " + quoted(g_dir / "big.lua"), "luac5.4 -p " + quoted(g_dir / "tiny.lua")};
    measure(state, p, g_compile);
}

std::vector<Algorithm> &algorithms() {
    static std::vector<Algorithm> list = {
        {"loop", basic_loop, lua_loop, 20000000, 200000, 0.5},
        {"fib", basic_fib, lua_fib, 27, 12, 1.0},
        {"sieve", basic_sieve, lua_sieve, 1000000, 10000, 1.0},
        {"string", basic_string, lua_string, 40000, 400, 1.0},
    };
    return list;
}
std::vector<Result> g_results(4);

void BM_Run(benchmark::State &state) {
    const size_t k = static_cast<size_t>(state.range(0));
    const std::string name = algorithms()[k].name;
    auto q = [&](const char *size) { return quoted(g_quorb) + " run " + quoted(g_dir / (name + "_" + size + ".qrb")); };
    auto l = [&](const char *size) { return "lua5.4 " + quoted(g_dir / (name + "_" + size + ".lua")); };
    Pair p{q("big"), q("small"), l("big"), l("small")};
    state.SetLabel(name);
    measure(state, p, g_results[k]);
}

// Writes the programs and compiles the BASIC ones; false when quorb cannot.
bool prepare() {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return false;
    exe[n] = 0;
    g_quorb = fs::path(exe).parent_path() / "quorb";
    g_dir = fs::temp_directory_path() / ("quorb_bench_language_" + std::to_string(getpid()));
    fs::create_directories(g_dir);
    write(g_dir / "big.bas", basic_big(kCompileLines));
    write(g_dir / "big.lua", lua_big(kCompileLines));
    write(g_dir / "tiny.bas", basic_big(14));
    write(g_dir / "tiny.lua", lua_big(14));
    bool ok = true;
    for (const Algorithm &a : algorithms()) {
        for (auto [size, n] : {std::pair<const char *, long>{"big", a.big}, {"small", a.small}}) {
            const std::string stem = std::string(a.name) + "_" + size;
            write(g_dir / (stem + ".bas"), a.basic(n));
            write(g_dir / (stem + ".lua"), a.lua(n));
            if (seconds_of(quoted(g_quorb) + " build " + quoted(g_dir / (stem + ".bas")) + " -o " +
                           quoted(g_dir / (stem + ".qrb"))) < 0) {
                std::fprintf(stderr, "quorb build %s.bas failed\n", stem.c_str());
                ok = false;
            }
        }
    }
    return ok;
}

}  // namespace

BENCHMARK(BM_Compile)->Unit(benchmark::kMillisecond)->Iterations(7)->UseRealTime();
BENCHMARK(BM_Run)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!prepare()) std::fprintf(stderr, "some programs did not compile; their rows fail\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%-10s %12s %12s %10s %8s\n", "measure", "quorb ms", "Lua ms", "ratio", "target");
    auto row = [](const char *name, const Result &r, double target) {
        std::printf("%-10s %12.2f %12.2f %10.3f %8s\n", name, r.quorb_s * 1e3, r.lua_s * 1e3, r.ratio(),
                    !r.ran || r.lua_s <= 0 ? "no run" : r.ratio() <= target ? "met" : "missed");
    };
    row("compile", g_compile, 2.0);
    for (size_t k = 0; k < algorithms().size(); ++k) row(algorithms()[k].name, g_results[k], algorithms()[k].target);
    std::error_code ec;
    fs::remove_all(g_dir, ec);
    return 0;
}
