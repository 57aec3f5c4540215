// Shared by the benchmark programs that set this library beside a reference
// in the same run and print the ratios at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Console output as usual, and the time of each run kept for the ratios.
// With cpu_time, the time kept is the processor time of the run: on a
// machine with more work than cores, a single-threaded run's wall time also
// counts the time it was not running at all.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(bool cpu_time = false) : cpu_time_(cpu_time) {}
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &r : runs)
            if (!r.error_occurred && r.iterations > 0)
                seconds[r.benchmark_name()] =
                    (cpu_time_ ? r.cpu_accumulated_time : r.real_accumulated_time) / static_cast<double>(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
    // The median of repeated runs where there is one, else the single run.
    double time_of(const std::string &name) const {
        for (const std::string &n : {name + "_median", name}) {
            auto it = seconds.find(n);
            if (it != seconds.end()) return it->second;
        }
        return 0;
    }

private:
    bool cpu_time_;
};

struct RatioPair {
    const char *first, *second;
};

// Prints the title, then "first / second  ratio" (time of the first over the
// second) for each pair of which both runs were kept; names padded to width.
inline void print_ratios(const RatioReporter &reporter, const char *title, std::initializer_list<RatioPair> pairs,
                         int width) {
    std::printf("\n%s\n", title);
    for (const RatioPair &p : pairs) {
        const auto a = reporter.seconds.find(p.first), b = reporter.seconds.find(p.second);
        if (a != reporter.seconds.end() && b != reporter.seconds.end() && b->second > 0)
            std::printf("  %-*s / %-*s %6.2f\n", width, p.first, width, p.second, a->second / b->second);
    }
}

// Flags for a shared machine: runs in random order and, with repetitions,
// only their aggregates reported, so that ratios come from medians of mixed
// runs. Flags on the command line come later and win.
inline void initialize_interleaved(int argc, char **argv, int repetitions,
                                   std::initializer_list<const char *> extra = {}) {
    static std::vector<std::string> flags;
    static std::vector<char *> args;
    flags = {"--benchmark_enable_random_interleaving=true"};
    if (repetitions > 0) {
        flags.push_back("--benchmark_repetitions=" + std::to_string(repetitions));
        flags.push_back("--benchmark_report_aggregates_only=true");
    }
    flags.insert(flags.end(), extra.begin(), extra.end());
    args = {argv[0]};
    for (std::string &f : flags) args.push_back(f.data());
    args.insert(args.end(), argv + 1, argv + argc);
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
}

}  // namespace bench
