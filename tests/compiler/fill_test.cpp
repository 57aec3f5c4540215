// A loop that stores one value into an array runs as one FILL instruction;
// it must do exactly what the loop's own code does. The same loops with a
// body the compiler cannot take as a fill (v + 0) are the reference.
#include <gtest/gtest.h>

#include <random>

#include "harness.h"

namespace {

std::string program(int size, int64_t start, int64_t limit, int64_t step, bool with_step, bool plain, bool float_array) {
    std::string a = float_array ? "a#" : "a";
    std::string s = "Dim " + a + "(" + std::to_string(size) + ")\nv = 7\n";
    s += "For i = " + std::to_string(start) + " To " + std::to_string(limit);
    if (with_step) s += " Step " + std::to_string(step);
    s += "\n " + a + "(i) = " + (plain ? "v" : "v + 0") + "\nNext\n";
    s += "Print i\nFor k = 0 To " + std::to_string(size) + ": Print " + a + "(k);: Next\nPrint\n";
    return s;
}

TEST(Fill, AgreesWithTheLoopItReplaces) {
    std::mt19937 rng(99);
    auto pick = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<uint32_t>(hi - lo + 1)); };
    for (int round = 0; round < 200; ++round) {
        int size = pick(0, 12);
        int64_t start = pick(-3, 14), limit = pick(-3, 14), step = pick(-4, 4);
        bool with_step = pick(0, 1) == 1 || step == 0;
        if (step == 0) step = 2;  // a zero step never ends: left to the loop itself
        bool float_array = pick(0, 3) == 0;
        quorb::test::Outcome fast = quorb::test::compile_and_run(program(size, start, limit, step, with_step, true, float_array));
        quorb::test::Outcome slow = quorb::test::compile_and_run(program(size, start, limit, step, with_step, false, float_array));
        ASSERT_TRUE(fast.compiled && slow.compiled) << quorb::test::errors_of(fast);
        EXPECT_EQ(fast.output, slow.output) << program(size, start, limit, step, with_step, true, float_array);
        EXPECT_EQ(fast.error, slow.error) << program(size, start, limit, step, with_step, true, float_array);
    }
}

TEST(Fill, CountersNearTheEndOfTheIntegersHandOver) {
    // The counter would wrap round: the fill hands over to the loop's own
    // code; each stops at its first bad index.
    for (const char *src : {"Dim a(3)\nFor i = 2147483646 To 2147483647\n a(i) = 1\nNext\n",
                            "Dim a(3)\nFor i = 2147483640 To 2147483647 Step 4\n a(i) = 1\nNext\n"}) {
        quorb::test::Outcome o = quorb::test::compile_and_run(src);
        ASSERT_TRUE(o.compiled);
        EXPECT_NE(o.error.find("test.bas:3: run-time error: index"), std::string::npos) << src << o.error;
    }
}

}  // namespace
