// The fast calculator: worked programs, every code group, single-precision
// rounding of the accumulator and the skipping of unknown codes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "quorb_olvane.h"

namespace {

// Runs small programs through Quorb_FastCalc and compares the returned accumulator with values
// worked out by hand or recomputed here. A program opens with the index of the variable that loads
// the accumulator; its steps follow as a code and a variable index. One table drives most codes,
// while the separate tests look at variables written back, trigonometry in degrees and random
// draws. The random test depends on the generator's shared state and so seeds it twice with the
// same number.
struct Case {
    const char *what;
    std::vector<float> vars;
    std::vector<int32_t> program;
    int32_t steps;
    float result;
    float tolerance;  // 0: exact
};

const double kDeg = 0.017453292519444445;

TEST(FastCalc, Programs) {
    const float inf = std::numeric_limits<float>::infinity();
    // With {2, 3}, the program {0, 1, 1, 3, 1} loads 2, adds variable 1 to reach 5, then
    // multiplies by it for 15. An unknown code uses up a step but only one word: in {0, 7, 1, 1}
    // the 7 is passed over and the next 1 is the add. In the last case 16777216 + 1 rounds back to
    // 16777216 as a float, where a double accumulator would end at 16777218.
    const Case cases[] = {
        {"add then multiply", {2, 3}, {0, 1, 1, 3, 1}, 2, 15, 0},
        {"one step of two", {2, 3}, {0, 1, 1, 3, 1}, 1, 5, 0},
        {"no steps", {2, 3}, {1, 1, 1}, 0, 3, 0},
        {"negative steps", {2, 3}, {1, 1, 1}, -4, 3, 0},
        {"subtract, divide", {9, 2}, {0, 2, 1, 4, 1}, 2, 3.5f, 0},
        {"load", {9, 2}, {0, 10, 1, 1, 0}, 2, 11, 0},
        {"power", {2, 10}, {0, 6, 1}, 1, 1024, 0},
        {"plus cosine", {60, 1}, {1, 21, 0}, 1, 1.5f, 1e-6f},
        {"minus cosine", {0, 2}, {1, 22, 0}, 1, 1, 0},
        {"times cosine", {180, 3}, {1, 23, 0}, 1, -3, 1e-6f},
        {"over cosine", {60, 3}, {1, 24, 0}, 1, 6, 1e-5f},
        {"plus sine", {30, 1}, {1, 31, 0}, 1, 1.5f, 1e-6f},
        {"minus sine", {90, 1}, {1, 32, 0}, 1, 0, 1e-6f},
        {"times sine", {-90, 4}, {1, 33, 0}, 1, -4, 1e-6f},
        {"over sine", {30, 2}, {1, 34, 0}, 1, 4, 1e-5f},
        {"plus tangent", {45, 1}, {1, 41, 0}, 1, 2, 1e-6f},
        {"minus tangent", {45, 1}, {1, 42, 0}, 1, 0, 1e-6f},
        {"times tangent", {135, 5}, {1, 43, 0}, 1, -5, 1e-5f},
        {"over tangent", {45, 7}, {1, 44, 0}, 1, 7, 1e-5f},
        {"plus root", {9, 1}, {1, 61, 0}, 1, 4, 0},
        {"minus root", {16, 1}, {1, 62, 0}, 1, -3, 0},
        {"times root", {2, 3}, {1, 63, 0}, 1, float(3 * std::sqrt(2.0)), 0},
        {"over root", {4, 5}, {1, 64, 0}, 1, 2.5f, 0},
        {"over a root of 0", {5, 0}, {0, 64, 1}, 1, 0, 0},
        {"over a random value of 0", {5, 0}, {0, 54, 1}, 1, 0, 0},
        {"plain division by 0", {5, 0}, {0, 4, 1}, 1, inf, 0},
        {"unknown code skipped", {2, 3}, {0, 7, 1, 1}, 2, 5, 0},
        {"several unknown codes", {2, 3}, {0, 0, 11, 25, -3, 70, 3, 1}, 6, 6, 0},
        {"rounded after every step", {16777216, 1}, {0, 1, 1, 1, 1}, 2, 16777216, 0},
    };
    for (const Case &c : cases) {
        // Code 5 writes to the variables, so the call needs a writable array and the const row is
        // copied.
        std::vector<float> vars = c.vars;
        const float r = Quorb_FastCalc(vars.data(), c.program.data(), c.steps);
        if (c.tolerance == 0)
            EXPECT_EQ(r, c.result) << c.what;
        else
            EXPECT_NEAR(r, c.result, c.tolerance) << c.what;
    }
}

TEST(FastCalc, StoreWritesTheVariable) {
    float vars[3] = {7, 0, -1};
    const int32_t store[] = {0, 5, 1};
    EXPECT_EQ(Quorb_FastCalc(vars, store, 1), 7);
    EXPECT_EQ(vars[1], 7);
    EXPECT_EQ(vars[2], -1);
    // A stored value is read back by later steps.
    float w[3] = {1.5f, 0, 4};
    const int32_t chain[] = {0, 3, 2, 5, 1, 1, 1};  // acc = 6, v1 = 6, acc = 12
    EXPECT_EQ(Quorb_FastCalc(w, chain, 3), 12);
    EXPECT_EQ(w[1], 6);
}

// Trigonometry uses the language's degree factor; the sum is rounded to a float.
TEST(FastCalc, TrigonometryOfTheDegreeFactor) {
    float vars[2] = {0.1f, 37.25f};
    const int32_t program[] = {0, 31, 1, 21, 1, 41, 1};
    float expected = 0.1f;
    expected = float(double(expected) + std::sin(37.25f * kDeg));
    expected = float(double(expected) + std::cos(37.25f * kDeg));
    expected = float(double(expected) + std::tan(37.25f * kDeg));
    // The sum ends near 2.26, where neighbouring floats lie about 2.4e-7 apart, so this tolerance
    // lets only the same float pass.
    EXPECT_NEAR(Quorb_FastCalc(vars, program, 3), expected, 2e-7f);
}

// Random operations draw from the library's generator, once per operation.
TEST(FastCalc, RandomOperationsDrawOnce) {
    float vars[2] = {10, 50};
    const int32_t program[] = {0, 51, 1, 53, 1, 52, 1, 54, 1};
    Quorb_Randomize(4242);
    // Declarators are evaluated left to right, so r1 to r4 hold the draws in the order the program
    // uses them: add, multiply, subtract, divide.
    const double r1 = Quorb_Rnd(50), r2 = Quorb_Rnd(50), r3 = Quorb_Rnd(50), r4 = Quorb_Rnd(50);
    const double r5 = Quorb_Rnd(50);
    float expected = float(10 + r1);
    expected = float(expected * r2);
    expected = float(expected - r3);
    // A draw of 0 makes code 54 give 0, not infinity.
    expected = r4 == 0 ? 0.0f : float(expected / r4);
    Quorb_Randomize(4242);
    EXPECT_EQ(Quorb_FastCalc(vars, program, 4), expected);
    EXPECT_EQ(Quorb_Rnd(50), r5);  // exactly four draws were taken
}

}  // namespace
