// String replacement, splitting and line reading, each beside the standard
// library doing the same work in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "quorb_vm.h"
#include "bench_support.h"

namespace {

// Copies s into a new VM string and returns its handle, which the caller must release with
// VM_Free. The size is passed explicitly both times, so the copy does not look for a terminator.
int32_t vm_string(const std::string &s) {
    const int32_t h = VM_NewQuorbStr(static_cast<int32_t>(s.size()));
    VM_PeekMemToStr(h, s.data(), static_cast<int32_t>(s.size()));
    return h;
}

// ---- Replace: 1 MB of text, 10^4 matches --------------------------------

const std::string &replace_text() {
    // Built on the first call and then shared. The fixed seed gives both replace benchmarks the
    // same bytes on every run.
    static const std::string text = [] {
        std::mt19937 rng(5);
        std::string t(1 << 20, ' ');
        for (char &c : t) c = static_cast<char>('a' + rng() % 20);  // never 'x', 'y' or 'z'
        // Matches start 100 bytes apart, so none overlap; the last covers bytes 999907 to 999909,
        // well inside the 1048576 of the text.
        for (int i = 0; i < 10000; ++i) std::memcpy(&t[static_cast<size_t>(i) * 100 + 7], "xyz", 3);
        return t;
    }();
    return text;
}

void BM_Replace_VM(benchmark::State &state) {
    const int32_t src = vm_string(replace_text()), find = vm_string("xyz"), repl = vm_string("REPLACED");
    // One destination serves all iterations, as out does in the std version.
    const int32_t dest = VM_NewQuorbStr(0);
    for (auto _ : state) {
        VM_StrReplace(src, find, repl, 1, 0, 0, dest);
        benchmark::DoNotOptimize(VM_StrFirstChrPtr(dest));
    }
    // Each match grows from 3 to 8 bytes, so the result must be 1048576 + 50000 = 1098576 long.
    // The test stands outside the timed loop; a failed run is marked as an error, and the reporter
    // then keeps no time for it.
    if (VM_StrLen(dest) != static_cast<int32_t>(replace_text().size()) + 10000 * 5) state.SkipWithError("wrong length");
    VM_Free(src), VM_Free(find), VM_Free(repl), VM_Free(dest);
}

void BM_Replace_std(benchmark::State &state) {
    const std::string &src = replace_text();
    const std::string find = "xyz", repl = "REPLACED";
    std::string out;
    for (auto _ : state) {
        // clear() leaves the capacity in place, so later iterations mostly measure searching and
        // copying, not allocation.
        out.clear();
        size_t from = 0;
        // Each pass copies the text before a match and then the replacement, and resumes the
        // search just behind the match, so replaced text is never searched again.
        for (size_t p; (p = src.find(find, from)) != std::string::npos; from = p + find.size())
            out.append(src, from, p - from).append(repl);
        // The tail behind the last match, or the whole text if there was none.
        out.append(src, from, std::string::npos);
        benchmark::DoNotOptimize(out.data());
    }
}

// ---- Split: one line of 10^5 fields -------------------------------------

const std::string &split_line() {
    static const std::string line = [] {
        std::string s;
        // Gives "0, 37, 74, ...": the blank after each comma makes the trimming do real work. The
        // largest product, 99999 * 37 = 3699963, fits an int.
        for (int i = 0; i < 100000; ++i) s += (i ? ", " : "") + std::to_string(i * 37 % 100003);
        return s;
    }();
    return line;
}

void BM_Split_VM(benchmark::State &state) {
    const int32_t src = vm_string(split_line()), comma = vm_string(","), dest = VM_NewQuorbStr(64);
    int64_t bytes = 0;
    for (auto _ : state) {
        // The split returns the number of fragments, which are then fetched by index alone, so no
        // other split may come between this call and the loop below.
        const int32_t n = VM_StrSplit(src, comma);
        for (int32_t k = 0; k < n; ++k) {
            VM_StrSplit_FragStr(k, dest);
            bytes += VM_StrLen(dest);
        }
    }
    // Using the sum keeps the compiler from dropping the copies that feed it.
    benchmark::DoNotOptimize(bytes);
    VM_Free(src), VM_Free(comma), VM_Free(dest);
}

// The same work: at most 65536 delimiters, trimmed non-empty fields, each
// copied out.
void BM_Split_std(benchmark::State &state) {
    // The view refers to the static string behind split_line(), which outlives the benchmark.
    const std::string_view line = split_line();
    std::vector<size_t> cuts;
    std::vector<std::string_view> fields;
    std::string dest;
    int64_t bytes = 0;
    for (auto _ : state) {
        cuts.clear();
        fields.clear();
        for (size_t p = line.find(','); p != std::string_view::npos && cuts.size() < 65536; p = line.find(',', p + 1))
            cuts.push_back(p);
        // The end of the line acts as a last delimiter. With 99999 commas the search stops at
        // 65536, giving 65537 cuts, and the last field holds the remaining 34464 numbers unsplit.
        cuts.push_back(line.size());
        size_t first = 0;
        for (size_t cut : cuts) {
            std::string_view f = line.substr(first, cut - first);
            // Steps over the comma. Behind a comma that ends the line, first would equal the size,
            // which substr still accepts and answers with an empty view.
            first = cut + 1;
            while (!f.empty() && (f.front() == ' ' || f.front() == '\t')) f.remove_prefix(1);
            while (!f.empty() && (f.back() == ' ' || f.back() == '\t')) f.remove_suffix(1);
            if (!f.empty()) fields.push_back(f);
        }
        for (std::string_view f : fields) {
            dest.assign(f);
            bytes += static_cast<int64_t>(dest.size());
        }
    }
    benchmark::DoNotOptimize(bytes);
}

// ---- Lines of a 10 MB text file -----------------------------------------

const std::string &text_file() {
    // Writes the file on the first call and afterwards only hands out its name, so both line
    // benchmarks read the same contents.
    static const std::string name = [] {
        const char *tmp = std::getenv("TMPDIR");
        std::string n = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorb_bench_lines.txt";
        std::FILE *f = std::fopen(n.c_str(), "wb");
        std::mt19937 rng(9);
        std::string line;
        // The step runs after the body and so adds the line just written, ending included. Writing
        // stops with the first line that brings the total to 10485760 bytes or more.
        for (size_t written = 0; written < (10u << 20); written += line.size()) {
            line.assign(rng() % 100, 'a');
            for (char &c : line) c = static_cast<char>('a' + rng() % 26);
            line += "\r\n";
            std::fwrite(line.data(), 1, line.size(), f);
        }
        std::fclose(f);
        return n;
    }();
    return name;
}

void BM_Lines_VM(benchmark::State &state) {
    const int32_t name = vm_string(text_file()), h = VM_NewQuorbStr(256);
    int64_t lines = 0;
    for (auto _ : state) {
        const int32_t ch = VM_FileRead(name);
        while (!VM_FileEOF(ch)) {
            VM_FileReadStr(ch, -1, h);
            ++lines;
        }
        VM_FileClose(ch);
    }
    benchmark::DoNotOptimize(lines);
    VM_Free(name), VM_Free(h);
}

void BM_Lines_fgets(benchmark::State &state) {
    // The longest line is 99 letters plus CR and LF, 101 bytes, so each fgets call returns exactly
    // one whole line.
    char buf[512];
    int64_t lines = 0;
    for (auto _ : state) {
        std::FILE *f = std::fopen(text_file().c_str(), "rb");
        while (std::fgets(buf, sizeof buf, f)) ++lines;
        std::fclose(f);
    }
    benchmark::DoNotOptimize(lines);
}

BENCHMARK(BM_Replace_VM)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Replace_std)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Split_VM)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Split_std)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Lines_VM)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lines_fgets)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    // Must come before the benchmarks run, since they create their strings in the VM.
    VM_OpenMemoryManager(100000);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the registered function names exactly; a pair with a missing time is
    // left out. The display units above do not affect the ratios.
    bench::print_ratios(reporter, "Ratios (time of the first over the second, same run; target below 2):",
                        {
                            {"BM_Replace_VM", "BM_Replace_std"},
                            {"BM_Split_VM", "BM_Split_std"},
                            {"BM_Lines_VM", "BM_Lines_fgets"},
                        },
                        16);
    // Removed only here, after the runs, because each iteration of the line benchmarks opens the
    // file again.
    std::remove(text_file().c_str());
    VM_FreeALLBanks();
    VM_CloseMemoryManager();
    benchmark::Shutdown();
    return 0;
}
