// Whole programs of the kind the old books printed, in host/samples/classic/:
// each runs from its scripted answers (NAME.in) to its end, and the
// transcript, with the lines read echoed, is exactly NAME.out.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "run_classic.h"

namespace {

// Runs each listed sample program on its stored input and compares what it prints with a stored
// transcript. slurp loads each file whole, and one test loops over the table, building three paths
// from each name. A file that cannot be opened reads as an empty string, which the test turns into
// a failure for the source and the transcript.
std::string slurp(const std::string &path) {
    // Binary mode keeps line endings as stored, which matters because the transcript is compared
    // exactly.
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

struct Program {
    const char *name;
    const char *what;
};

const Program kPrograms[] = {
    {"guess", "a number-guessing game: a seed from the player, two rounds, both endings"},
    {"nim", "twenty-one matches against the machine: On Goto checks the move, a Gosub draws the heap"},
    {"lander", "a landing game: floats in zones each turn, a refused burn, a crash"},
    {"temps", "a temperature table and a bar chart: negative numbers, Step, Tab"},
    {"primes", "a sieve on an integer array: Dim, nested loops, zones that wrap"},
    {"words", "words backwards: Data and Read, Mid$, Restore to a line, Asc"},
    {"wave", "a sine wave plotted with Tab: a float Step adding up in single precision"},
    {"quiz", "a quiz from Data into string arrays: Gosub to mark, On Gosub to judge, Extra ignored"},
};

TEST(ClassicPrograms, RunToTheirEnd) {
    for (const Program &p : kPrograms) {
        std::string base = std::string(QUORB_SOURCE_DIR) + "/host/samples/classic/" + p.name;
        std::string source = slurp(base + ".bas"), input = slurp(base + ".in"), transcript = slurp(base + ".out");
        ASSERT_FALSE(source.empty()) << base;
        ASSERT_FALSE(transcript.empty()) << base;
        classic_test::Outcome o = classic_test::run(source, input);
        // An ASSERT leaves the whole test, so later programs do not run; the EXPECT lines below
        // report a mismatch and carry on.
        ASSERT_TRUE(o.compiled) << p.name;
        EXPECT_TRUE(o.diagnostics.empty()) << p.name;
        EXPECT_EQ(o.error, "") << p.name;
        EXPECT_TRUE(o.ended) << p.name;
        EXPECT_EQ(o.output, transcript) << p.name << ": " << p.what;
    }
}

}  // namespace
