// A loop that stores one value into an array runs as one FILL instruction;
// it must do exactly what the loop's own code does. The same loops with a
// body the compiler cannot take as a fill (v + 0) are the reference.
#include <gtest/gtest.h>

#include <random>

#include "harness.h"

namespace {

// half: the limit is a Float between two integers.
std::string program(int size, int64_t start, int64_t limit, int64_t step, bool with_step, bool plain, bool float_array,
                    bool half = false) {
    std::string a = float_array ? "a#" : "a";
    std::string s = "Dim " + a + "(" + std::to_string(size) + ")\nv = 7\n";
    s += "For i = " + std::to_string(start) + " To " + std::to_string(limit) + (half ? ".5" : "");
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
        bool float_array = pick(0, 3) == 0, half = pick(0, 3) == 0;
        std::string plain = program(size, start, limit, step, with_step, true, float_array, half);
        quorb::test::Outcome fast = quorb::test::compile_and_run(plain);
        quorb::test::Outcome slow = quorb::test::compile_and_run(program(size, start, limit, step, with_step, false, float_array, half));
        ASSERT_TRUE(fast.compiled && slow.compiled) << quorb::test::errors_of(fast);
        EXPECT_EQ(fast.output, slow.output) << plain;
        EXPECT_EQ(fast.error, slow.error) << plain;
    }
}

TEST(Fill, LimitsNearWhereSinglePrecisionStopsCountingByOne) {
    // Around 2^24 the loop's test sees rounded counters and limits; each fill
    // must store what its loop does and leave the same counter after it.
    std::string ranges[] = {"16777200 To 16777215 Step 5", "16777201 To 16777216 Step 5", "16777210 To 16777219 Step 3",
                            "16777000 To 16777215.5 Step 64", "1 To 16777215 Step 16777214", "3 To 9.75 Step 2"};
    auto program = [&](const char *value) {
        std::string s = "Dim a(16777222)\nv = 0\n";
        for (const std::string &r : ranges)
            s += "v = v + 1\nFor i = " + r + "\n a(i) = " + value + "\nNext\nPrint i; \" \";\n";
        s += "For k = 16777190 To 16777222: Print a(k);: Next\nPrint a(1); a(3); a(5); a(7); a(9); a(11)\n";
        return s;
    };
    quorb::test::Outcome direct = quorb::test::compile_and_run(program("v"));
    quorb::test::Outcome loop = quorb::test::compile_and_run(program("v + 0"));
    ASSERT_TRUE(direct.compiled && loop.compiled) << quorb::test::errors_of(direct);
    EXPECT_EQ(direct.error, "");
    EXPECT_EQ(direct.output, loop.output);
    EXPECT_EQ(direct.error, loop.error);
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
