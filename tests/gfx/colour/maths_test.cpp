// Degree trigonometry, logarithms, power, angle wrapping and the cycle counters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "quorb_olvane.h"

namespace {

// 3.1415926535 / 180.
constexpr double kDegree = 0.017453292519444445;
// The inputs are float because every function tested here takes float, while the results come back
// as double; hence the separate double constants further down for expected values.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

using Unary = double(QUORB_CALL *)(float);

// One call of a one-argument function with the exact double it must return. A NaN in expected
// stands for any NaN, and a zero there is matched together with its sign.
struct Exact {
    const char *name;
    Unary f;
    float x;
    double expected;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter, so a
// failing row reads as Sin(270) rather than as a dump of the struct's bytes.
void PrintTo(const Exact &c, std::ostream *os) { *os << c.name << "(" << c.x << ")"; }

class MathsExact : public ::testing::TestWithParam<Exact> {};

TEST_P(MathsExact, GivesExactly) {
    // The name is only for messages; the call goes through the stored function pointer, so one
    // test body serves every function with this signature.
    const double v = GetParam().f(GetParam().x);
    // NaN compares unequal even to itself, so EXPECT_EQ could not pass for those rows and they
    // need a branch of their own.
    if (std::isnan(GetParam().expected)) {
        EXPECT_TRUE(std::isnan(v)) << v;
    } else {
        EXPECT_EQ(v, GetParam().expected);
        // 0.0 == -0.0 holds, so equality alone would miss a lost sign. WrapAngle(-360) has to give
        // -0.0, while WrapAngle(720) has to give +0.0.
        EXPECT_EQ(std::signbit(v), std::signbit(GetParam().expected)) << v;
    }
}

constexpr double kNaND = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfD = std::numeric_limits<double>::infinity();

// Exact results are possible although the degree factor is slightly short of pi / 180: near a peak
// the error enters squared. At 90 degrees the argument is off by 4.5e-11, which lowers the sine by
// about 1e-21, far below what a double near 1 can show. Zero crossings shift by the full error, so
// Sin(180) belongs to the tolerance table instead.
INSTANTIATE_TEST_SUITE_P(
    Trigonometry, MathsExact,
    ::testing::Values(Exact{"Sin", Quorb_Sin, 0.0f, 0.0}, Exact{"Sin", Quorb_Sin, 90.0f, 1.0},
                      Exact{"Sin", Quorb_Sin, -90.0f, -1.0}, Exact{"Sin", Quorb_Sin, 270.0f, -1.0},
                      Exact{"Cos", Quorb_Cos, 0.0f, 1.0}, Exact{"Cos", Quorb_Cos, 180.0f, -1.0},
                      Exact{"Cos", Quorb_Cos, -180.0f, -1.0}, Exact{"Tan", Quorb_Tan, 0.0f, 0.0},
                      Exact{"Sin", Quorb_Sin, kInf, kNaND}, Exact{"Cos", Quorb_Cos, kNaN, kNaND}));

// Zero gives minus infinity and negative input gives NaN; both are ordinary return values here.
// EXPECT_EQ handles the infinities, since equal infinities compare equal.
INSTANTIATE_TEST_SUITE_P(
    Logarithms, MathsExact,
    ::testing::Values(Exact{"Log", Quorb_Log, 1.0f, 0.0}, Exact{"Log", Quorb_Log, 0.0f, -kInfD},
                      Exact{"Log", Quorb_Log, -1.0f, kNaND}, Exact{"Log", Quorb_Log, kInf, kInfD},
                      Exact{"Log10", Quorb_Log10, 1000.0f, 3.0}, Exact{"Log10", Quorb_Log10, 1.0f, 0.0},
                      Exact{"Log10", Quorb_Log10, 0.0f, -kInfD}, Exact{"Log10", Quorb_Log10, -5.0f, kNaND}));

// fmod(angle, 360), plus 360 when negative; fmod is exact, so are these.
INSTANTIATE_TEST_SUITE_P(
    Wrapping, MathsExact,
    ::testing::Values(Exact{"WrapAngle", WrapAngle, 370.0f, 10.0}, Exact{"WrapAngle", WrapAngle, -30.0f, 330.0},
                      Exact{"WrapAngle", WrapAngle, 720.0f, 0.0}, Exact{"WrapAngle", WrapAngle, -360.0f, -0.0},
                      Exact{"WrapAngle", WrapAngle, 0.0f, 0.0}, Exact{"WrapAngle", WrapAngle, 370.25f, 10.25},
                      Exact{"WrapAngle", WrapAngle, -0.5f, 359.5}, Exact{"WrapAngle", WrapAngle, -725.5f, 354.5},
                      // The result is a double: 360 - 0.00001f is not rounded to 360.
                      Exact{"WrapAngle", WrapAngle, -1e-5f, 360.0 - 0.00000999999974737875163555145263671875},
                      // 1e20f is 100000002004087734272, which is 272 mod 360.
                      Exact{"WrapAngle", WrapAngle, 1e20f, 272.0}, Exact{"WrapAngle", WrapAngle, -1e20f, 88.0},
                      Exact{"WrapAngle", WrapAngle, kInf, kNaND}, Exact{"WrapAngle", WrapAngle, kNaN, kNaND}));

// Same shape as Exact, but expected is met within a tolerance. It is a type of its own so that it
// can feed a separate fixture.
struct Near {
    const char *name;
    Unary f;
    float x;
    double expected;
};

void PrintTo(const Near &c, std::ostream *os) { *os << c.name << "(" << c.x << ")"; }

class MathsNear : public ::testing::TestWithParam<Near> {};

// The processor's instructions agree with a correctly rounded library to
// well within 1e-15 on these arguments.
TEST_P(MathsNear, GivesTheDegreeFactorsValue) {
    // The tolerance is absolute, yet tight enough to tell the degree factors apart: with pi / 180
    // Tan(45) would be 1, which is 4.5e-11 away from the expected value, some 45000 times the
    // tolerance.
    EXPECT_NEAR(GetParam().f(GetParam().x), GetParam().expected, 1e-15);
}

// In the computed rows the float is widened before scaling, so the reference starts from the value
// the function receives: 123.456f is not exactly 123.456. The number -1000000 needs no such care,
// as a float holds it exactly.
INSTANTIATE_TEST_SUITE_P(
    Trigonometry, MathsNear,
    ::testing::Values(
        // The degree factor is 3.1415926535 / 180: the results are not those of pi / 180.
        Near{"Tan", Quorb_Tan, 45.0f, 0.9999999999551034}, Near{"Sin", Quorb_Sin, 180.0f, 8.979318433952318e-11},
        Near{"Cos", Quorb_Cos, 90.0f, 4.489659216976159e-11}, Near{"Sin", Quorb_Sin, 30.0f, 0.4999999999870395},
        Near{"Cos", Quorb_Cos, 30.0f, 0.8660254037919214}, Near{"Tan", Quorb_Tan, 30.0f, 0.5773502691696717},
        Near{"Sin", Quorb_Sin, -30.0f, -0.4999999999870395}, Near{"Tan", Quorb_Tan, -45.0f, -0.9999999999551034},
        Near{"Sin", Quorb_Sin, 123.456f, std::sin(static_cast<double>(123.456f) * kDegree)},
        Near{"Cos", Quorb_Cos, -1000000.0f, std::cos(-1000000.0 * kDegree)},
        Near{"Log", Quorb_Log, 2.7182817f, std::log(static_cast<double>(2.7182817f))},
        Near{"Log10", Quorb_Log10, 0.001f, std::log10(static_cast<double>(0.001f))}));

// Dividing by the expected value makes the tolerance relative. The result is about 1 / 4.49e-11,
// so a change of one unit in the last place of the radians (2.2e-16) already moves the quotient by
// about 5e-6 and fails the test.
TEST(MathsTrigonometry, TanNearNinetyIsLargeButFinite) {
    // 90 degrees is 4.49e-11 short of pi / 2 in the language's units.
    EXPECT_NEAR(Quorb_Tan(90.0f) / 22273405433.95435, 1.0, 1e-9);
}

// Beyond 2^63 radians the instructions refuse their operand; the library
// reduces it first, so the results are still a consistent sine and cosine.
TEST(MathsTrigonometry, HugeAnglesAreReduced) {
    // The smallest angle, 6e20, is about 1.05e19 radians, just above 2^63 (9.22e18); the last one
    // is the largest finite float.
    for (float angle : {1e30f, -3e38f, 6e20f, 3.4028235e38f}) {
        const double s = Quorb_Sin(angle), c = Quorb_Cos(angle), t = Quorb_Tan(angle);
        ASSERT_TRUE(std::isfinite(s) && std::isfinite(c) && std::isfinite(t)) << angle;
        EXPECT_LE(std::fabs(s), 1.0) << angle;
        EXPECT_LE(std::fabs(c), 1.0) << angle;
        // No reference values are used for these angles. The identities between the three results
        // are tested instead, which hold only if all three functions reduce the angle in the same
        // way.
        EXPECT_NEAR(s * s + c * c, 1.0, 1e-15) << angle;
        // The allowance grows with the tangent once that exceeds 1, because its absolute error
        // does too: for a tangent of 50 it is 5e-11.
        EXPECT_NEAR(t * c, s, 1e-12 * std::fmax(1.0, std::fabs(t))) << angle;
    }
}

struct PowerCase {
    float base, exponent;
    double expected;
};

class MathsPower : public ::testing::TestWithParam<PowerCase> {};

// EXPECT_DOUBLE_EQ accepts a distance of up to four units in the last place, so rows such as 10 to
// the power -2 need not match to the last bit. NaN again needs its own branch.
TEST_P(MathsPower, IsTheStandardPower) {
    const double v = Quorb_Power(GetParam().base, GetParam().exponent);
    if (std::isnan(GetParam().expected))
        EXPECT_TRUE(std::isnan(v)) << v;
    else
        EXPECT_DOUBLE_EQ(v, GetParam().expected);
}

// The special rows follow the C library's pow: anything to the power 0 is 1, even NaN, and 0 to
// the power -1 is infinity. 1.0f / 3.0f is not an integer, so -8 raised to it is NaN and not the
// cube root -2.
INSTANTIATE_TEST_SUITE_P(Values, MathsPower,
                         ::testing::Values(PowerCase{2.0f, 10.0f, 1024.0}, PowerCase{-2.0f, 3.0f, -8.0},
                                           PowerCase{2.0f, 0.5f, 1.4142135623730951},
                                           PowerCase{10.0f, -2.0f, 0.01}, PowerCase{0.0f, -1.0f, kInfD},
                                           PowerCase{kNaN, 0.0f, 1.0}, PowerCase{-8.0f, 1.0f / 3.0f, kNaND},
                                           // The arguments are floats: 0.1f is 0.100000001490116...
                                           PowerCase{0.1f, 2.0f, 0.010000000298023226}));

TEST(CycleCounters, CountCyclesSinceTheStart) {
    ASSERT_EQ(Olvane_StartCC(0), 1);
    const uint32_t first = Olvane_GetCCTP(0);
    EXPECT_GT(first, 0u);
    // The count is unsigned, so a small negative difference would wrap to a value near 2^32;
    // staying below 2^31 rules that out.
    EXPECT_LT(first, 0x80000000u);
    // A later reading of the same start counts more cycles.
    EXPECT_GT(Olvane_GetCCTP(0), first);
}

// The two intervals are nested: slot 127 is started before slot 5 and read after it, so its count
// must be the larger one. The order of these four calls is what makes the comparison valid.
TEST(CycleCounters, SlotsAreIndependent) {
    ASSERT_EQ(Olvane_StartCC(127), 1);
    ASSERT_EQ(Olvane_StartCC(5), 1);
    const uint32_t later = Olvane_GetCCTP(5);
    const uint32_t earlier = Olvane_GetCCTP(127);
    EXPECT_GT(earlier, later);
}

TEST(CycleCounters, SlotsOutsideTheTableAreRefused) {
    // 128 and -1 lie directly beside the accepted range of 0 to 127, and the two extremes would
    // overflow if they were scaled to a byte offset in 32 bits.
    for (int32_t slot : {128, -1, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(Olvane_StartCC(slot), 0) << slot;
        EXPECT_EQ(Olvane_GetCCTP(slot), 0u) << slot;
    }
}

}  // namespace
